#pragma once
// The finished sessions the gallery's summary locations show, one per state
// of the close-out: "/summary/gallery-fresh" (undecided), "gallery-decided"
// (TEST chosen on an earlier visit), "gallery-test"
// (TEST on its first question), "gallery-confidence" (only the confidence
// left), "gallery-review" (everything filled: the review page),
// "gallery-park" (the counter-argument page), "gallery-reopen" (the reopen
// date) and "gallery-kill" (the killed-by chips); past the next action,
// "gallery-bridge" (the bridge line), "gallery-summary-kill" (a KILL's
// summary), "gallery-summary-gate" (TEST asking its missing prompt inputs)
// and "gallery-summary-prompt" (TEST with the first prompt). The store named
// "plan" holds "gallery-plan" alone: BUILD with its whole action in an open
// draft, resumed on the review, whose save opens the plan step with its
// reveal; five decks answered.

#include "domain/repositories/session_repository.h"
#include "qm/time.h"

#include <QCoroTask>

namespace gallery {

QCoro::Task<> seedCloseOutSessions(qm::SessionRepository& sessions, const qm::Clock& clock);
QCoro::Task<> seedPlanSession(qm::SessionRepository& sessions, const qm::Clock& clock);

} // namespace gallery
