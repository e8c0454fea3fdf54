#pragma once
// The first prompt of a BUILD or TEST close-out, kept as the session's pinned
// "__prompt__" record; its text is the prompt as composed.

#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"

#include <QLatin1String>
#include <QString>

#include <optional>

namespace qm {

// The "__prompt__" records, for ReservedRecords. Every one reads, blank ones
// too: readers decide what a blank prompt counts as.
struct PromptCodec {
    using Value = QString;
    using Written = QString;
    static constexpr QLatin1String marker = ReservedInsight::promptMarker;
    static std::optional<QString> decode(const Insight& insight) { return insight.text(); }
    static QString encode(const QString& prompt) { return prompt; }
    static bool pinned(const QString&) { return true; }
};

} // namespace qm
