#pragma once
// The finished sessions the gallery's summary locations show, one per state
// of the close-out: "/summary/gallery-fresh" (undecided), "gallery-decided"
// (TEST chosen on an earlier visit), "gallery-test"
// (TEST on its first question), "gallery-confidence" (only the confidence
// left), "gallery-review" (everything filled: the review page),
// "gallery-park" (the counter-argument page), "gallery-reopen" (the reopen
// date) and "gallery-kill" (the killed-by chips).

#include "domain/repositories/session_repository.h"
#include "qm/time.h"

#include <QCoroTask>

namespace gallery {

QCoro::Task<> seedCloseOutSessions(qm::SessionRepository& sessions, const qm::Clock& clock);

} // namespace gallery
