/*
 * Routes a team check-in to one of two store calls and awaits it, so that a failure reaches the
 * caller.
 */
#include "features/multiplayer/flows/team_check_in.h"

#include "features/multiplayer/data/experiment_store.h"

#include "qm/errors.h"

namespace qm {

QCoro::Task<> saveTeamCheckIn(qm::ProviderAccess access, TeamCheckInAnswer answer)
{
    const std::shared_ptr<ExperimentStore> store = access.read(experimentStoreProvider);
    if (answer.park) {
        co_await store->postReopen(answer.experimentId, answer.note, answer.counter);
        co_return;
    }
    // Checked only once the park branch has returned; it also guards the dereference below.
    if (!answer.outcome)
        throw ArgumentError(QStringLiteral("a team check-in needs an outcome"));
    co_await store->postOutcome(answer.experimentId, *answer.outcome, answer.note, answer.preMortem);
}

} // namespace qm
