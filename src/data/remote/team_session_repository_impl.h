/*
 * Declares the team session operations as coroutines behind the TeamSessionRepository interface,
 * covering session flow, answers, votes, the timer, roles and notes. Awaiting a task gives the
 * decoded result or rethrows the exception that ended it. Some tasks read the clock member after
 * their reply arrives, so the repository must stay alive until its pending tasks are done.
 */
#pragma once
// TeamSessionRepository over the transport; one request per operation, no
// state. The clock is the device's, for the skew of the shared timer.

#include "data/remote/api_transport.h"
#include "domain/repositories/team_session_repository.h"

#include "qm/time.h"

#include <memory>

namespace qm {

class TeamSessionRepositoryImpl final : public TeamSessionRepository {
public:
    // The clock must outlive the repository.
    TeamSessionRepositoryImpl(std::shared_ptr<ApiTransport> transport, const qm::Clock& clock);

    QCoro::Task<GameSession> startSession(QString roomId, Recipe recipe) override;
    // An empty optional stands for a session that is hidden or gone, here and in sessionState and
    // opportunity; other failures throw.
    QCoro::Task<std::optional<GameSession>> byId(QString sessionId) override;
    QCoro::Task<std::optional<TeamSessionState>> sessionState(QString sessionId) override;
    QCoro::Task<> advancePhase(QString sessionId, SessionPhase phase) override;
    QCoro::Task<SessionCard> drawNextCard(QString sessionId) override;
    QCoro::Task<SessionCard> redrawCard(QString sessionId) override;
    QCoro::Task<Opportunity> finishSession(QString sessionId) override;
    QCoro::Task<> updateCanvasField(QString sessionId, QString field, QString value) override;
    QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString sessionId) override;

    // This group is addressed by session card id, or by answer id for react. All ids are plain
    // QString, so the compiler does not catch a mix-up with a session id.
    QCoro::Task<QList<TeamAnswer>> answers(QString sessionCardId) override;
    QCoro::Task<> submitAnswer(QString sessionCardId, QString content) override;
    QCoro::Task<> lockAnswers(QString sessionCardId) override;
    QCoro::Task<> revealAnswers(QString sessionCardId) override;
    QCoro::Task<QList<Reaction>> reactions(QString sessionCardId) override;
    QCoro::Task<> react(QString answerId, QString reaction) override;

    QCoro::Task<> submitVote(QString sessionId, QString sessionCardId, QString targetId, VoteType type) override;
    QCoro::Task<> submitFinalVote(QString sessionId, Decision decision) override;
    // Pass nullopt to ask for the tally without naming a card.
    QCoro::Task<std::map<QString, int>> voteTally(QString sessionId, std::optional<QString> sessionCardId,
                                                  VoteType type) override;
    QCoro::Task<> pinInsight(QString sessionId, QString answerId) override;

    QCoro::Task<SharedClock> startTimer(QString sessionId, int seconds) override;
    QCoro::Task<SharedClock> addTime(QString sessionId, int seconds) override;
    QCoro::Task<SharedClock> pauseTimer(QString sessionId) override;
    QCoro::Task<SharedClock> resumeTimer(QString sessionId) override;
    QCoro::Task<bool> setReactionsMuted(QString sessionId, bool muted) override;

    // Roles are addressed by room id, unlike the notes below, which take a session id.
    QCoro::Task<TeamRoleMap> roomRoles(QString roomId) override;
    QCoro::Task<TeamRoleMap> setRoomRoles(QString roomId, TeamRoleAssignments roles) override;
    QCoro::Task<TeamNotes> teamNotes(QString sessionId) override;
    QCoro::Task<> postDissent(QString sessionCardId, QString body, std::optional<QString> targetAnswerId) override;
    QCoro::Task<> postMinorityReason(QString sessionId, QString body) override;
    QCoro::Task<> forceOpenVoting(QString sessionId) override;

private:
    // Shared ownership keeps the transport alive for at least as long as this object.
    std::shared_ptr<ApiTransport> m_transport;
    const qm::Clock& m_clock;
};

} // namespace qm
