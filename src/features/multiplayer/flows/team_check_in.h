#pragma once
// A member's check-in of a team experiment whose day has come, as the
// outcome sheet sends it: for a parked idea whether its case against
// reopening still holds, else how it went and whether the pre-mortem came
// true; a note either way. The sheet only gathers the answer and shows what
// the save said.

#include "features/closeout/outcome.h"
#include "features/multiplayer/model/team_experiment.h"

#include "qm/state.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace qm {

struct TeamCheckInAnswer {
    QString experimentId;
    // A parked idea is looked at again; any other experiment reports its outcome.
    bool park = false;
    QString note;
    // Required unless park.
    std::optional<TeamOutcome> outcome;
    std::optional<PreMortemVerdict> preMortem;
    std::optional<CounterVerdict> counter;
};

// Posts the answer through the container's experiment store; throws what
// the server said, and ArgumentError for an outcome check-in without an outcome.
QCoro::Task<> saveTeamCheckIn(qm::ProviderAccess access, TeamCheckInAnswer answer);

} // namespace qm
