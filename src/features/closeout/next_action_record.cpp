#include "features/closeout/next_action_record.h"

#include "domain/models/reserved_insight.h"

namespace qm {

Insight nextActionInsight(const QString& sessionId, const NextAction& action, const qm::Instant& savedAt)
{
    return Insight({
        .id = ReservedInsight::nextActionId(sessionId),
        .sessionId = sessionId,
        .cardId = ReservedInsight::nextActionMarker,
        .text = action.encode(),
        .pinned = true,
        .createdAt = savedAt,
    });
}

NextAction nextActionFrom(const QList<Insight>& insights)
{
    for (const Insight& insight : insights) {
        if (insight.cardId() == ReservedInsight::nextActionMarker)
            return NextAction::decode(insight.text());
    }
    return NextAction::empty();
}

} // namespace qm
