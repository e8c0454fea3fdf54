/*
 * Builds the follow-up records and writes them through the repository, awaiting each write before
 * the next begins. An exception from an awaited call ends the coroutine there, so the later writes
 * are not made.
 */
#include "features/summary/check_in_store.h"

#include "features/closeout/next_action_record.h"
#include "features/summary/check_in_record.h"

namespace qm {

// The verdicts and check-in are taken by value because a coroutine can outlive the caller's
// temporaries. The repository and clock are references and must stay alive until the task
// finishes.
QCoro::Task<> saveOutcome(SessionRepository& repository, AssumptionVerdicts verdicts, CheckIn checkIn,
                          Outcome outcome, std::optional<PreMortemVerdict> preMortem, const qm::Clock& clock)
{
    const Insight record = outcomeInsight(verdicts, checkIn, outcome, preMortem, clock.now());
    co_await repository.saveInsight(record);
}

QCoro::Task<> saveParkReview(SessionRepository& repository, AssumptionVerdicts verdicts, CheckIn checkIn,
                             ParkChoice choice, std::optional<AssumptionVerdict> counterVerdict,
                             QList<Answer> taggedAssumptions, const qm::Clock& clock)
{
    // One moment for the review's id, its time, the new reopen date and the canvas.
    const qm::Instant now = clock.now();
    const QString sessionId = checkIn.session().id();

    // The check-in itself is not changed, so the review record built at the end still sees the due
    // date from before the review.
    const Insight action = nextActionInsight(
        sessionId, parkReviewedAction(checkIn.action(), choice, verdicts, taggedAssumptions, now), now);
    co_await repository.saveInsight(action);

    const std::optional<Opportunity> canvas = co_await repository.opportunityForSession(sessionId);
    // A session without a canvas skips this step and still gets its review record.
    if (canvas) {
        const Opportunity decided = canvas->copyWith({.decision = parkReviewedDecision(choice), .updatedAt = now});
        co_await repository.saveOpportunity(decided);
    }

    const Insight review = parkReviewInsight(verdicts, checkIn, choice, counterVerdict, now);
    co_await repository.saveInsight(review);
}

} // namespace qm
