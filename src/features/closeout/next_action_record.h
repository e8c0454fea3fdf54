#pragma once
// The stored form of a next action: one reserved "__next_action__" insight per
// session, pinned, replaced by every save.

#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/next_action.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The "__next_action__" records, for ReservedRecords. Every one reads: text
// that is not a JSON object as the empty action.
struct NextActionCodec {
    using Value = NextAction;
    using Written = NextAction;
    static constexpr QLatin1String marker = ReservedInsight::nextActionMarker;
    static std::optional<NextAction> decode(const Insight& insight) { return NextAction::decode(insight.text()); }
    static QString encode(const NextAction& action) { return action.encode(); }
    static bool pinned(const NextAction&) { return true; }
};

// The record of an action saved at the given moment.
Insight nextActionInsight(const QString& sessionId, const NextAction& action, const qm::Instant& savedAt);

// The decoded action of the first "__next_action__" insight in the given
// order, else the empty action.
NextAction nextActionFrom(const QList<Insight>& insights);

} // namespace qm
