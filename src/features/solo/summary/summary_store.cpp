/*
 * Turns a session's close-out values into insights stamped with the clock's current time and
 * awaits the repository's save, with one coroutine per kind of record.
 */
#include "features/solo/summary/summary_store.h"

#include "features/solo/summary/growth_plan_record.h"
#include "features/solo/summary/next_action_record.h"

namespace quill {

// The id and the action are taken by value so that the coroutine frame holds them across the
// await. The repository and the clock are references and must outlive the task.
QCoro::Task<> saveNextAction(SessionRepository& repository, QString sessionId, NextAction action,
                             const qm::Clock& clock)
{
    co_await repository.saveInsight(nextActionInsight(sessionId, action, clock.now()));
}

QCoro::Task<> saveCloseDraft(SessionRepository& repository, QString sessionId, CloseDraft draft,
                             const qm::Clock& clock)
{
    co_await repository.saveInsight(closeDraftInsight(sessionId, draft, clock.now()));
}

QCoro::Task<> saveGrowthPlan(SessionRepository& repository, QString sessionId, GrowthPlan plan,
                             const qm::Clock& clock)
{
    co_await repository.saveInsight(growthPlanInsight(sessionId, plan, clock.now()));
}

} // namespace quill
