#include "features/closeout/next_action_store.h"

#include "features/closeout/next_action_record.h"

namespace qm {

// Awaited calls take named values only: a temporary in an awaited call may be
// gone by the time the coroutine resumes.

QCoro::Task<> saveNextAction(SessionRepository& repository, QString sessionId, NextAction action,
                             const qm::Clock& clock)
{
    const Insight record = nextActionInsight(sessionId, action, clock.now());
    co_await repository.saveInsight(record);
}

} // namespace qm
