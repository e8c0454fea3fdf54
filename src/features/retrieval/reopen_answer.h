#pragma once
// What the user answers when a parked daily idea's reopen date has come:
// whether its park counter-argument still holds, and whether to close the
// idea for good or park it again.

#include "features/closeout/outcome.h"
#include "features/retrieval/daily_decision.h"

#include "qm/time.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace qm {

struct ReopenAnswer {
    std::optional<AssumptionVerdict> counterVerdict;
    bool snooze = false;

    friend bool operator==(const ReopenAnswer&, const ReopenAnswer&) = default;
};

// How long a snoozed idea stays parked: 30 days.
inline constexpr std::chrono::seconds kReopenSnooze{2'592'000};

// Stores the answer through answerReopen: the verdict by its name, and a
// snooze parks the idea until 30 days from now (local time), after which it
// is due again; without a snooze it is closed for good. The store's failure
// reaches the caller.
QCoro::Task<> saveReopenAnswer(SessionRepository& sessions, DueReopen reopen, ReopenAnswer answer,
                               const qm::Clock& clock);

} // namespace qm
