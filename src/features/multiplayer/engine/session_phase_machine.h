#pragma once
// Which phase a team session may move to from the phase it is in. The server
// owns the phase; the host's client asks for a move only when this allows it.
//
// A host may skip ahead within a card (to the canvas, the next card or the
// final vote), reveal early from thinking or answering, step back from
// problemSetup to the lobby and end the session from anywhere but completed;
// no phase moves back to an earlier card phase or to itself.

#include "domain/models/session_phase.h"

#include <vector>

namespace qm {

struct SessionPhaseMachine {
    // The phases that may follow, the ordinary successor first, without
    // repeats. moreCards decides nextCard's successor (cardIntro, else
    // finalVote); both are allowed either way.
    static std::vector<SessionPhase> allowedFrom(SessionPhase from, bool moreCards);
    static bool canAdvanceTo(SessionPhase from, SessionPhase target, bool moreCards);
    // The eight phases in which a session card is in play, cardIntro to canvasUpdate.
    static bool hasCard(SessionPhase phase);
};

} // namespace qm
