#pragma once
// Everything one reload of a team session brings, and the shared canvas with
// its last edit.

#include "domain/models/game_session.h"
#include "domain/models/opportunity.h"
#include "domain/models/room_member.h"
#include "domain/models/session_card.h"
#include "domain/models/shared_clock.h"
#include "domain/models/team_answer.h"
#include "domain/models/team_session_state.h"
#include "domain/models/vote.h"

#include "qm/json.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace qm {

struct SessionRestore {
    GameSession session;
    QList<SessionCard> sessionCards;
    QList<RoomMember> members;
    // Every card's answers, in the server's order.
    QList<TeamAnswer> answers;
    QList<Vote> votes;
    int submittedCount = 0;
    int expectedCount = 0;
    SharedClock timer;
    bool reactionsMuted = false;

    static SessionRestore fromState(TeamSessionState state);

    // The session card the session names as current; none when it names none
    // or names a card that is not among the session cards.
    std::optional<SessionCard> currentCard() const;

    friend bool operator==(const SessionRestore&, const SessionRestore&) = default;
};

struct CanvasSnapshot {
    Opportunity opportunity;
    std::optional<QString> lastEditedBy;
    std::optional<QString> lastEditedField;

    // The opportunity from the reply, with "last_edited_by" and
    // "last_edited_field": text, or missing. Null reads as missing; any other
    // kind of value throws qm::TypeError naming the field.
    static CanvasSnapshot fromJson(const qm::Json& reply);

    // {field: editor} when both are there and not empty, else empty.
    std::map<QString, QString> attribution() const;

    friend bool operator==(const CanvasSnapshot&, const CanvasSnapshot&) = default;
};

} // namespace qm
