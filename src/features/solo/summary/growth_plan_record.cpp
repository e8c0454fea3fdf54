/*
 * Converts a growth plan to and from the reserved insight that stores it, with the encoded plan as
 * the insight's text.
 */
#include "features/solo/summary/growth_plan_record.h"

#include "domain/models/reserved_insight.h"

namespace qm {

QString growthPlanId(const QString& sessionId)
{
    return ReservedInsight::growthId(sessionId);
}

// The id depends on the session alone, so two saves of one session yield records with the same id.
Insight growthPlanInsight(const QString& sessionId, const GrowthPlan& plan, const qm::Instant& savedAt)
{
    return Insight({
        .id = growthPlanId(sessionId),
        .sessionId = sessionId,
        .cardId = ReservedInsight::growthMarker,
        .text = plan.encode(),
        .pinned = !plan.pinned().isEmpty(),
        .createdAt = savedAt,
    });
}

GrowthPlan growthPlanFrom(const QList<Insight>& insights)
{
    for (const Insight& insight : insights) {
        // The search ends at the first marker whatever its text decodes to; later ones are not
        // tried.
        if (insight.cardId() == ReservedInsight::growthMarker)
            return GrowthPlan::tryDecode(insight.text());
    }
    return {};
}

} // namespace qm
