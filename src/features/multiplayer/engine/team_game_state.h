#pragma once
// The immutable picture of one team session as one member's client sees it.
// TeamGameEngine holds exactly one and replaces it on every reload, timer
// tick, connection change and action; the game binding turns it into the
// view the team screens read. It knows nothing of requests: it holds values
// and derives the group norms from them on every read.

#include "domain/models/decision.h"
#include "domain/models/game_session.h"
#include "domain/models/opportunity.h"
#include "domain/models/reaction.h"
#include "domain/models/session_card.h"
#include "domain/models/team_answer.h"
#include "domain/repositories/realtime_repository.h"
#include "features/multiplayer/engine/session_member.h"
#include "features/multiplayer/engine/team_game_error.h"
#include "domain/models/team_notes.h"
#include "domain/models/team_role_map.h"
#include "features/multiplayer/engine/vote_outcome.h"
#include "qm/hashing.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

namespace qm {

class TeamGameState {
public:
    struct Fields {
        QString sessionId;  // fixed for the life of the engine
        std::optional<GameSession> session;
        QList<SessionMember> members;  // in the server's order
        QList<SessionCard> sessionCards;  // in the server's order
        // The entry of sessionCards that the session names as current.
        std::optional<SessionCard> card;
        QString myUserId;  // "" when nobody is signed in
        std::optional<TeamAnswer> myAnswer;
        QString draftAnswer;  // local only
        // Sent and not yet seen back from the server.
        std::optional<QString> pendingAnswer;
        QList<TeamAnswer> revealedAnswers;  // in reveal order
        QList<Reaction> reactions;
        int submittedCount = 0;
        int expectedCount = 0;
        VoteOutcome insightVote;
        VoteOutcome finalVote;
        std::optional<QString> myVoteTargetId;
        std::optional<Decision> myFinalDecision;
        QSet<QString> pinnedAnswerIds;  // local only, never reloaded
        ConnState connection = ConnState::disconnected;
        std::optional<std::chrono::milliseconds> timerRemaining;
        std::optional<std::chrono::milliseconds> timerTotal;  // the card's answer window
        bool isTimerPaused = false;
        bool reactionsMuted = false;
        std::optional<Opportunity> opportunity;  // what finishing the session returned
        std::optional<TeamGameError> error;
        bool isBusy = false;
        TeamNotes teamNotes;
        // The answer window has run out; advisory only, the phase stays.
        bool timerAdvisoryExpired = false;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // A value left out keeps its field, so only the clear flags can make a
    // field absent; a flag wins over a value given for the same field.
    struct Changes {
        std::optional<GameSession> session;
        std::optional<QList<SessionMember>> members;
        std::optional<QList<SessionCard>> sessionCards;
        std::optional<SessionCard> card;
        std::optional<QString> myUserId;
        std::optional<TeamAnswer> myAnswer;
        std::optional<QString> draftAnswer;
        std::optional<QString> pendingAnswer;
        std::optional<QList<TeamAnswer>> revealedAnswers;
        std::optional<QList<Reaction>> reactions;
        std::optional<int> submittedCount;
        std::optional<int> expectedCount;
        std::optional<VoteOutcome> insightVote;
        std::optional<VoteOutcome> finalVote;
        std::optional<QString> myVoteTargetId;
        std::optional<Decision> myFinalDecision;
        std::optional<QSet<QString>> pinnedAnswerIds;
        std::optional<ConnState> connection;
        std::optional<std::chrono::milliseconds> timerRemaining;
        std::optional<std::chrono::milliseconds> timerTotal;
        std::optional<bool> isTimerPaused;
        std::optional<bool> reactionsMuted;
        std::optional<Opportunity> opportunity;
        std::optional<TeamGameError> error;
        std::optional<bool> isBusy;
        std::optional<TeamNotes> teamNotes;
        std::optional<bool> timerAdvisoryExpired;

        bool clearCard = false;
        bool clearMyAnswer = false;
        bool clearPendingAnswer = false;
        bool clearMyVote = false;  // myVoteTargetId and myFinalDecision
        bool clearTimer = false;   // timerRemaining and timerTotal
        bool clearError = false;
    };

    // The start state of an engine: nothing loaded yet.
    TeamGameState(QString sessionId, QString myUserId);
    explicit TeamGameState(Fields fields) : m_fields(std::move(fields)) {}

    TeamGameState copyWith(Changes changes) const;

    const QString& sessionId() const { return m_fields.sessionId; }
    const std::optional<GameSession>& session() const { return m_fields.session; }
    const QList<SessionMember>& members() const { return m_fields.members; }
    const QList<SessionCard>& sessionCards() const { return m_fields.sessionCards; }
    const std::optional<SessionCard>& card() const { return m_fields.card; }
    const QString& myUserId() const { return m_fields.myUserId; }
    const std::optional<TeamAnswer>& myAnswer() const { return m_fields.myAnswer; }
    const QString& draftAnswer() const { return m_fields.draftAnswer; }
    const std::optional<QString>& pendingAnswer() const { return m_fields.pendingAnswer; }
    const QList<TeamAnswer>& revealedAnswers() const { return m_fields.revealedAnswers; }
    const QList<Reaction>& reactions() const { return m_fields.reactions; }
    int submittedCount() const { return m_fields.submittedCount; }
    int expectedCount() const { return m_fields.expectedCount; }
    const VoteOutcome& insightVote() const { return m_fields.insightVote; }
    const VoteOutcome& finalVote() const { return m_fields.finalVote; }
    const std::optional<QString>& myVoteTargetId() const { return m_fields.myVoteTargetId; }
    const std::optional<Decision>& myFinalDecision() const { return m_fields.myFinalDecision; }
    const QSet<QString>& pinnedAnswerIds() const { return m_fields.pinnedAnswerIds; }
    ConnState connection() const { return m_fields.connection; }
    const std::optional<std::chrono::milliseconds>& timerRemaining() const { return m_fields.timerRemaining; }
    const std::optional<std::chrono::milliseconds>& timerTotal() const { return m_fields.timerTotal; }
    bool isTimerPaused() const { return m_fields.isTimerPaused; }
    bool reactionsMuted() const { return m_fields.reactionsMuted; }
    const std::optional<Opportunity>& opportunity() const { return m_fields.opportunity; }
    const std::optional<TeamGameError>& error() const { return m_fields.error; }
    bool isBusy() const { return m_fields.isBusy; }
    const TeamNotes& teamNotes() const { return m_fields.teamNotes; }
    bool timerAdvisoryExpired() const { return m_fields.timerAdvisoryExpired; }
    const Fields& fields() const { return m_fields; }

    // Derived on every read.

    // The session's host is this client's user.
    bool isHost() const;
    // The session's card ids; 0 without a session.
    int cardCount() const;
    // The current round is at or past the last card; false without cards.
    bool isLastCard() const;
    // My answer is locked, else the current card is revealed; false without a card.
    bool isLocked() const;
    // The revealed answer the team favours (TeamNorms' leadingAnswer).
    std::optional<TeamAnswer> leadingIdea() const;
    // The current card's first dissent note; none without a card.
    std::optional<TeamNote> dissent() const;
    // The author of the dissent, else the round's designated dissenter; none
    // without a card.
    std::optional<QString> dissenterId() const;
    bool amDissenter() const;
    // Who holds each role: the explicit roles of the notes, completed by the
    // rotation seeded with the session's room id (the session id until a
    // session with a room is loaded).
    TeamRoleMap roles() const;

    std::size_t hash() const;
    friend bool operator==(const TeamGameState&, const TeamGameState&) = default;

private:
    QList<RoomMember> roomMembers() const;

    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::TeamGameState)
