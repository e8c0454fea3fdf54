#pragma once
// Stand-ins for one team engine on fake time: a team-session repository
// whose session state the test scripts (and can hold) and whose requests it
// records, and a signed-in user.

#include "domain/repositories/auth_repository.h"
#include "domain/repositories/team_session_repository.h"

#include "qm/streams.h"

#include <QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qm::test {

// Serves the scripted session and records what the engine asks of it.
class FakeTeamSessions final : public TeamSessionRepository {
public:
    // The next session state; none reads as a 403 or 404.
    std::optional<TeamSessionState> state;
    // Thrown by sessionState while set.
    std::exception_ptr stateFailure;
    // While set, sessionState waits for releaseState() before it reads the state.
    bool holdState = false;
    // While set, sessionState reads the state at once and answers with it
    // at releaseState(): a reply that left the server before a later change.
    bool holdStateAnswer = false;
    int stateCalls = 0;
    void releaseState();
    // Requests still waiting in sessionState.
    int waitingStates() const { return m_waitingStates; }
    // The team notes read, and the failure they answer with while set.
    int notesCalls = 0;
    std::exception_ptr notesFailure;
    TeamNotes notes;
    QList<Reaction> cardReactions;
    std::vector<int> startedSeconds;
    // Thrown by startTimer (after it was counted) while set.
    std::exception_ptr timerFailure;
    std::vector<bool> mutedRequests;

    // The requests that change something, in order.
    QStringList calls;
    // The id of the card each draw deals.
    QString drawnCardId = QStringLiteral("drawn");
    // The vote types of the tallies read.
    QStringList tallies;
    std::map<QString, int> tally;
    std::exception_ptr tallyFailure;
    std::exception_ptr requestFailure;
    // When set, only this call fails with requestFailure.
    QString failingCall;
    // Told of every call as the server takes it, before it answers (where
    // the server publishes the change's events).
    std::function<void(const QString&)> onCall;
    // While set, advancePhase waits for release() before the server takes it.
    bool hold = false;
    void release();
    int waiting() const { return m_waiting; }

    QCoro::Task<GameSession> startSession(QString, Recipe) override { co_return GameSession(); }
    QCoro::Task<std::optional<GameSession>> byId(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<TeamSessionState>> sessionState(QString) override;
    QCoro::Task<> advancePhase(QString, SessionPhase phase) override;
    QCoro::Task<SessionCard> drawNextCard(QString) override;
    QCoro::Task<SessionCard> redrawCard(QString) override;
    QCoro::Task<Opportunity> finishSession(QString) override { co_return Opportunity(); }
    QCoro::Task<> updateCanvasField(QString, QString, QString) override { co_return; }
    QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<TeamAnswer>> answers(QString) override { co_return QList<TeamAnswer>(); }
    QCoro::Task<> submitAnswer(QString, QString content) override;
    QCoro::Task<> lockAnswers(QString) override { co_return; }
    QCoro::Task<> revealAnswers(QString) override;
    QCoro::Task<QList<Reaction>> reactions(QString) override { co_return QList<Reaction>(cardReactions); } // a copy: co_return moves from lvalues
    QCoro::Task<> react(QString, QString) override;
    QCoro::Task<> submitVote(QString, QString, QString, VoteType) override { co_return; }
    QCoro::Task<> submitFinalVote(QString, Decision) override { co_return; }
    QCoro::Task<std::map<QString, int>> voteTally(QString, std::optional<QString>, VoteType type) override;
    QCoro::Task<> pinInsight(QString, QString answerId) override;
    QCoro::Task<SharedClock> startTimer(QString, int seconds) override;
    QCoro::Task<SharedClock> addTime(QString, int) override { co_return SharedClock::idle(); }
    QCoro::Task<SharedClock> pauseTimer(QString) override { co_return SharedClock::idle(); }
    QCoro::Task<SharedClock> resumeTimer(QString) override { co_return SharedClock::idle(); }
    // Changes the state, as the server would, and records the request.
    QCoro::Task<bool> setReactionsMuted(QString, bool muted) override;
    QCoro::Task<TeamRoleMap> roomRoles(QString) override { co_return TeamRoleMap(); }
    QCoro::Task<TeamRoleMap> setRoomRoles(QString, TeamRoleAssignments) override { co_return TeamRoleMap(); }
    QCoro::Task<TeamNotes> teamNotes(QString) override;
    QCoro::Task<> postDissent(QString, QString, std::optional<QString>) override { co_return; }
    QCoro::Task<> postMinorityReason(QString, QString) override { co_return; }
    QCoro::Task<> forceOpenVoting(QString) override { co_return; }

private:
    void record(const QString& call);
    int m_waiting = 0;
    std::unique_ptr<qm::StreamController<bool>> m_gate = std::make_unique<qm::StreamController<bool>>(qm::StreamMode::Broadcast);
    int m_waitingStates = 0;
    std::unique_ptr<qm::StreamController<bool>> m_stateGate =
        std::make_unique<qm::StreamController<bool>>(qm::StreamMode::Broadcast);
};

class FakeAuth final : public AuthRepository {
public:
    explicit FakeAuth(std::optional<AuthUser> user) : m_user(std::move(user)) {}
    qm::Stream<std::optional<AuthUser>> authStateChanges() override;
    std::optional<AuthUser> currentUser() const override { return m_user; }
    QCoro::Task<AuthUser> login(QString, QString) override { co_return *m_user; }
    QCoro::Task<AuthUser> registerAccount(QString, QString, QString) override { co_return *m_user; }
    QCoro::Task<AuthUser> signInAsGuest(QString) override { co_return *m_user; }
    QCoro::Task<> signOut() override { co_return; }

private:
    std::optional<AuthUser> m_user;
    std::vector<std::unique_ptr<qm::StreamController<std::optional<AuthUser>>>> m_streams;
};

} // namespace qm::test
