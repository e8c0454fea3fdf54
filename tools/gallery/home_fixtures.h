#pragma once
// Sessions of the other kinds the home tab shows beside the close-out ones:
// an active quick flip without a problem (the session to continue), an
// active deep session, a finished daily card with answers, and ideas of every
// decision with canvases filled to different lengths.

#include "domain/repositories/session_repository.h"
#include "qm/time.h"

#include <QCoroTask>

namespace gallery {

QCoro::Task<> seedHomeSessions(qm::SessionRepository& sessions, const qm::Clock& clock);

} // namespace gallery
