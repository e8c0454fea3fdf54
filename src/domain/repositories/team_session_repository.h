#pragma once
// The team server's sessions: starting, reading, phases, cards, answers,
// reactions, votes, pinned insights, the shared timer, the reactions switch,
// the team canvas and the finish; the group norms beside them: the room's
// roles, the team notes, dissent and minority notes and the forced vote.

#include "domain/models/canvas_snapshot.h"
#include "domain/models/decision.h"
#include "domain/models/game_session.h"
#include "domain/models/opportunity.h"
#include "domain/models/reaction.h"
#include "domain/models/session_card.h"
#include "domain/models/session_phase.h"
#include "domain/models/shared_clock.h"
#include "domain/models/team_answer.h"
#include "domain/models/team_notes.h"
#include "domain/models/team_role_map.h"
#include "domain/models/team_session_state.h"
#include "domain/models/vote_type.h"
#include "domain/repositories/card_repository.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace qm {

class TeamSessionRepository {
public:
    virtual ~TeamSessionRepository() = default;

    // The recipe goes out deck by deck in deck order.
    virtual QCoro::Task<GameSession> startSession(QString roomId, Recipe recipe) = 0;
    // None when the session is gone (404) or not the caller's to see (403).
    virtual QCoro::Task<std::optional<GameSession>> byId(QString sessionId) = 0;
    virtual QCoro::Task<std::optional<TeamSessionState>> sessionState(QString sessionId) = 0;
    virtual QCoro::Task<> advancePhase(QString sessionId, SessionPhase phase) = 0;
    virtual QCoro::Task<SessionCard> drawNextCard(QString sessionId) = 0;
    virtual QCoro::Task<SessionCard> redrawCard(QString sessionId) = 0;
    virtual QCoro::Task<Opportunity> finishSession(QString sessionId) = 0;
    virtual QCoro::Task<> updateCanvasField(QString sessionId, QString field, QString value) = 0;
    // None when there is no canvas to see (404, 403).
    virtual QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString sessionId) = 0;

    virtual QCoro::Task<QList<TeamAnswer>> answers(QString sessionCardId) = 0;
    virtual QCoro::Task<> submitAnswer(QString sessionCardId, QString content) = 0;
    virtual QCoro::Task<> lockAnswers(QString sessionCardId) = 0;
    virtual QCoro::Task<> revealAnswers(QString sessionCardId) = 0;
    virtual QCoro::Task<QList<Reaction>> reactions(QString sessionCardId) = 0;
    virtual QCoro::Task<> react(QString answerId, QString reaction) = 0;

    virtual QCoro::Task<> submitVote(QString sessionId, QString sessionCardId, QString targetId, VoteType type) = 0;
    virtual QCoro::Task<> submitFinalVote(QString sessionId, Decision decision) = 0;
    // Target id to count.
    virtual QCoro::Task<std::map<QString, int>> voteTally(QString sessionId, std::optional<QString> sessionCardId,
                                                          VoteType type) = 0;
    virtual QCoro::Task<> pinInsight(QString sessionId, QString answerId) = 0;

    virtual QCoro::Task<SharedClock> startTimer(QString sessionId, int seconds) = 0;
    virtual QCoro::Task<SharedClock> addTime(QString sessionId, int seconds) = 0;
    virtual QCoro::Task<SharedClock> pauseTimer(QString sessionId) = 0;
    virtual QCoro::Task<SharedClock> resumeTimer(QString sessionId) = 0;
    // True only when the reply's "reactions_muted" is JSON true.
    virtual QCoro::Task<bool> setReactionsMuted(QString sessionId, bool muted) = 0;

    // The explicit roles; empty when the room has none (404). A 403 fails.
    virtual QCoro::Task<TeamRoleMap> roomRoles(QString roomId) = 0;
    // Sends only the given roles (none takes a role away); the roles as the
    // server now holds them.
    virtual QCoro::Task<TeamRoleMap> setRoomRoles(QString roomId, TeamRoleAssignments roles) = 0;
    // Empty notes when the session has none (404).
    virtual QCoro::Task<TeamNotes> teamNotes(QString sessionId) = 0;
    virtual QCoro::Task<> postDissent(QString sessionCardId, QString body, std::optional<QString> targetAnswerId) = 0;
    virtual QCoro::Task<> postMinorityReason(QString sessionId, QString body) = 0;
    // Opens the vote whatever the server's own rule for the phase says.
    virtual QCoro::Task<> forceOpenVoting(QString sessionId) = 0;
};

} // namespace qm
