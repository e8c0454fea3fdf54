/*
 * Decodes a canvas reply whose opportunity and last-edit marks share one flat object, and turns
 * those marks into a map of at most one entry.
 */
#include "domain/models/canvas_snapshot.h"

namespace qm {

CanvasSnapshot CanvasSnapshot::fromJson(const qm::Json& reply)
{
    return CanvasSnapshot{
        .opportunity = Opportunity::fromJson(reply),
        .lastEditedBy = qm::json::nullableText(reply, "last_edited_by"),
        .lastEditedField = qm::json::nullableText(reply, "last_edited_field"),
    };
}

std::map<QString, QString> CanvasSnapshot::attribution() const
{
    // Presence is tested first because the later checks dereference the optionals.
    if (!lastEditedBy || !lastEditedField || lastEditedBy->isEmpty() || lastEditedField->isEmpty())
        return {};
    return {{*lastEditedField, *lastEditedBy}};
}

} // namespace qm
