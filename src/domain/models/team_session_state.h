#pragma once
// The whole state of a team session, as GET /sessions/<id>/state sends it.

#include "domain/models/game_session.h"
#include "domain/models/room_member.h"
#include "domain/models/session_card.h"
#include "domain/models/shared_clock.h"
#include "domain/models/team_answer.h"
#include "domain/models/vote.h"

#include "qm/json.h"
#include "qm/time.h"

#include <QList>

#include <optional>

namespace qm {

struct TeamSessionState {
    GameSession session;
    QList<SessionCard> sessionCards;
    QList<RoomMember> members;
    QList<TeamAnswer> answers;
    QList<Vote> votes;
    int submittedCount = 0;
    int expectedCount = 0;
    SharedClock timer;
    bool reactionsMuted = false;

    // "session" must be an object. A list that is absent or not a list reads
    // as empty; an element that does not decode fails the whole state. A
    // "timer" that is not an object gives the idle clock.
    static TeamSessionState fromJson(const qm::Json& json, const qm::Clock& clock);

    // The session card the session names as current; none when it names none
    // or names a card that is not among the session cards.
    std::optional<SessionCard> currentCard() const;

    friend bool operator==(const TeamSessionState&, const TeamSessionState&) = default;
};

} // namespace qm
