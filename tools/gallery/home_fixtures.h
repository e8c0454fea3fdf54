#pragma once
// Sessions of the other kinds the home tab shows beside the close-out ones:
// an active quick flip without a problem (the session to continue), an
// active deep session, a finished daily card with answers, and ideas of every
// decision with canvases filled to different lengths, and waiting work.

#include "domain/repositories/session_repository.h"
#include "qm/time.h"

#include <QCoroTask>

namespace gallery {

QCoro::Task<> seedHomeSessions(qm::SessionRepository& sessions, const qm::Clock& clock);

// What the home's waiting-work sections show: a TEST whose check-in is due
// (with a pre-mortem and a tagged assumption), an undecided daily card and a
// parked daily idea whose reopen date has come.
QCoro::Task<> seedWaitingWork(qm::SessionRepository& sessions, const qm::Clock& clock);

} // namespace gallery
