#pragma once
// The shared canvas of a team session with its last edit, as
// GET /sessions/<id>/opportunity sends it.

#include "domain/models/opportunity.h"

#include "qm/json.h"

#include <QString>

#include <map>
#include <optional>

namespace qm {

struct CanvasSnapshot {
    Opportunity opportunity;
    std::optional<QString> lastEditedBy;
    std::optional<QString> lastEditedField;

    // The opportunity from the reply, with "last_edited_by" and
    // "last_edited_field": text, or missing. Null reads as missing; any other
    // kind of value throws qm::TypeError naming the field.
    static CanvasSnapshot fromJson(const qm::Json& reply);

    // {field: editor} when both are there and not empty, else empty.
    std::map<QString, QString> attribution() const;

    friend bool operator==(const CanvasSnapshot&, const CanvasSnapshot&) = default;
};

} // namespace qm
