/*
 * Maps the user's answer onto answerReopen's optional arguments and leaves the storing to it.
 */
#include "features/retrieval/reopen_answer.h"

namespace qm {

QCoro::Task<> saveReopenAnswer(SessionRepository& sessions, DueReopen reopen, ReopenAnswer answer,
                               const qm::Clock& clock)
{
    std::optional<qm::Instant> newDate;
    // Counted from now, not the old reopenDate, so a late answer still gets the full snooze.
    if (answer.snooze)
        newDate = clock.now().toLocal() + kReopenSnooze;
    std::optional<QString> verdict;
    if (answer.counterVerdict)
        verdict = valueName(*answer.counterVerdict);
    co_await answerReopen(sessions, std::move(reopen), std::move(verdict), std::move(newDate), clock);
}

} // namespace qm
