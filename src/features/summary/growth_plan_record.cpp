/*
 * Turns a growth plan into its reserved insight and back by handing GrowthPlanCodec to
 * ReservedRecords; the id comes from the session id alone, so each save of a session carries the
 * same one.
 */
#include "features/summary/growth_plan_record.h"

#include "data/local/reserved_records.h"

namespace qm {

QString growthPlanId(const QString& sessionId)
{
    return ReservedInsight::growthId(sessionId);
}

Insight growthPlanInsight(const QString& sessionId, const GrowthPlan& plan, const qm::Instant& savedAt)
{
    return ReservedRecords::record<GrowthPlanCodec>(growthPlanId(sessionId), sessionId, plan, savedAt);
}

GrowthPlan growthPlanFrom(const QList<Insight>& insights)
{
    const auto first = ReservedRecords::first<GrowthPlanCodec>(insights);
    return first ? first->value : GrowthPlan();
}

} // namespace qm
