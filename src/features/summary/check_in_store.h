#pragma once
// Saving the answers of a follow-up. Store failures reach the caller.

#include "domain/repositories/session_repository.h"
#include "features/closeout/check_in.h"
#include "features/closeout/outcome.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QList>

#include <optional>

namespace qm {

// Writes the outcome record of the check-in's round; the next action and the
// canvas stay as they are.
QCoro::Task<> saveOutcome(SessionRepository& repository, AssumptionVerdicts verdicts, CheckIn checkIn,
                          Outcome outcome, std::optional<PreMortemVerdict> preMortem, const qm::Clock& clock);

// Applies a reopen review: the changed next action first, then the canvas
// decision, and the review record last. A review record is what takes the
// review off the due list, so it is written only once the player's choice is
// stored; a failure before it leaves the review due, to be answered again.
QCoro::Task<> saveParkReview(SessionRepository& repository, AssumptionVerdicts verdicts, CheckIn checkIn,
                             ParkChoice choice, std::optional<AssumptionVerdict> counterVerdict,
                             QList<Answer> taggedAssumptions, const qm::Clock& clock);

} // namespace qm
