#pragma once
// The sessions in play that the gallery's "/play/<id>" locations show; the
// phases after card intro come from pressing through them ("#play_flip",
// "#play_flip#play_write", ...):
//   gallery-play      a deep session on its first THINK card: the deck's
//                     entrance with the hand-off from SEE, an answer ready
//                     (thinking, answering, and the insight with its example);
//   gallery-wild      a later wild card of IMAGINE (BREAK THE RULES);
//   gallery-build     a BUILD card with an answer (the basis tag, its summary);
//   gallery-nudge     a THINK answer that names a tool (the evidence nudge);
//   gallery-finished  a completed session (the finished view);
//   gallery-sprint    a guided sprint without a problem, its first answer
//                     ready (the anchor offer, the fill of PROBLEM);
//   gallery-sprint-anchor   the same with a problem (both anchor choices);
//   gallery-sprint-lens     on its third card (the lens line);
//   gallery-sprint-connect  on its fourth card, two decks answered (SKIP
//                           opens the connect stage);
//   gallery-sprint-reframe  on its last card (SKIP opens the reframe).
// Any other id shows the error view.

#include "domain/repositories/session_repository.h"
#include "qm/time.h"

#include <QCoroTask>

namespace gallery {

QCoro::Task<> seedPlaySessions(qm::SessionRepository& sessions, const qm::Clock& clock);

} // namespace gallery
