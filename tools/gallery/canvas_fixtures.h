#pragma once
// The sessions the gallery's canvas locations show: "/canvas/gallery-canvas"
// (an active session, five fields filled, answers to offer as snippets),
// "/canvas/gallery-canvas-full" (a finished session with all twelve
// filled), "/opportunity-canvas/gallery-opp" (a TEST decision with its next
// action and a growth plan listed, one path pinned) and
// "/opportunity-canvas/gallery-opp-blank" (a blank canvas without a next
// action: the growth line is asked for).

#include "domain/repositories/session_repository.h"
#include "qm/time.h"

#include <QCoroTask>

namespace gallery {

QCoro::Task<> seedCanvasSessions(qm::SessionRepository& sessions, const qm::Clock& clock);

} // namespace gallery
