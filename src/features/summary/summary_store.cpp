#include "features/summary/summary_store.h"

#include "features/summary/growth_plan_record.h"

namespace qm {

// Awaited calls take named values only: a temporary in an awaited call may be
// gone by the time the coroutine resumes.

QCoro::Task<> saveCloseDraft(SessionRepository& repository, QString sessionId, CloseDraft draft,
                             const qm::Clock& clock)
{
    const Insight record = closeDraftInsight(sessionId, draft, clock.now());
    co_await repository.saveInsight(record);
}

QCoro::Task<> saveGrowthPlan(SessionRepository& repository, QString sessionId, GrowthPlan plan,
                             const qm::Clock& clock)
{
    const Insight record = growthPlanInsight(sessionId, plan, clock.now());
    co_await repository.saveInsight(record);
}

} // namespace qm
