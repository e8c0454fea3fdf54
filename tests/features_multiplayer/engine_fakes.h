#pragma once
// Stand-ins for one team engine on fake time: a session gateway whose
// restores the test scripts (and can hold), the team-session repository's
// requests recorded, and a signed-in user.

#include "domain/repositories/auth_repository.h"
#include "domain/repositories/team_session_repository.h"
#include "features/multiplayer/realtime/session_gateway.h"

#include "qm/streams.h"

#include <QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qm::test {

class FakeGateway final : public SessionGateway {
public:
    // The next restore; none reads as a 403 or 404.
    std::optional<SessionRestore> restore;
    // Thrown by sessionState while set.
    std::exception_ptr stateFailure;
    // While set, sessionState waits for release() before it reads the restore.
    bool hold = false;
    // While set, sessionState reads the restore at once and answers with it
    // at release(): a reply that left the server before a later change.
    bool holdAnswer = false;
    int stateCalls = 0;
    // The team notes read, and the failure they answer with while set.
    int notesCalls = 0;
    std::exception_ptr notesFailure;
    std::vector<int> startedSeconds;
    // Thrown by startTimer (after it was counted) while set.
    std::exception_ptr timerFailure;
    TeamNotes notes;
    QList<Reaction> cardReactions;

    void release();
    // Requests still waiting in sessionState.
    int waiting() const { return m_waiting; }

    QCoro::Task<std::optional<SessionRestore>> sessionState(QString sessionId) override;
    QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<Reaction>> reactions(QString) override { co_return QList<Reaction>(cardReactions); } // a copy: co_return moves from lvalues
    QCoro::Task<TeamRoleMap> roomRoles(QString) override { co_return TeamRoleMap(); }
    QCoro::Task<TeamRoleMap> setRoomRoles(QString, TeamRoleAssignments) override { co_return TeamRoleMap(); }
    void registerCard(QString sessionCardId, QString) override { registered.append(sessionCardId); }
    QCoro::Task<SharedClock> startTimer(QString, int seconds) override;
    QCoro::Task<SharedClock> addTime(QString, int) override { co_return SharedClock::idle(); }
    QCoro::Task<SharedClock> pauseTimer(QString) override { co_return SharedClock::idle(); }
    QCoro::Task<SharedClock> resumeTimer(QString) override { co_return SharedClock::idle(); }
    // Changes the restore, as the server would, and records the request.
    QCoro::Task<bool> setReactionsMuted(QString, bool muted) override;
    QCoro::Task<TeamNotes> teamNotes(QString) override;
    QCoro::Task<> postDissent(QString, QString, std::optional<QString>) override { co_return; }
    QCoro::Task<> postMinorityReason(QString, QString) override { co_return; }
    QCoro::Task<> forceOpenVoting(QString) override { co_return; }
    qm::Stream<qm::Json> sessionTableEvents(QString, QString table) override;

    // The raw events of a table, as the server would publish them.
    void publish(const QString& table);
    // The events of a table end with an error, as a lost subscription does.
    void failTable(const QString& table);

    QStringList registered;
    std::vector<bool> mutedRequests;

private:
    int m_waiting = 0;
    std::unique_ptr<qm::StreamController<bool>> m_gate = std::make_unique<qm::StreamController<bool>>(qm::StreamMode::Broadcast);
    std::map<QString, std::unique_ptr<qm::StreamController<qm::Json>>> m_tables;
};

// Records what the engine asks of the team-session repository.
class FakeTeamSessions final : public TeamSessionRepository {
public:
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
    QCoro::Task<std::optional<TeamSessionState>> sessionState(QString) override { co_return std::nullopt; }
    QCoro::Task<> advancePhase(QString, SessionPhase phase) override;
    QCoro::Task<SessionCard> drawNextCard(QString) override;
    QCoro::Task<SessionCard> redrawCard(QString) override;
    QCoro::Task<Opportunity> finishSession(QString) override { co_return Opportunity(); }
    QCoro::Task<> updateCanvasField(QString, QString, QString) override { co_return; }
    QCoro::Task<QList<TeamAnswer>> answers(QString) override { co_return QList<TeamAnswer>(); }
    QCoro::Task<> submitAnswer(QString, QString content) override;
    QCoro::Task<> lockAnswers(QString) override { co_return; }
    QCoro::Task<> revealAnswers(QString) override;
    QCoro::Task<QList<Reaction>> reactions(QString) override { co_return QList<Reaction>(); }
    QCoro::Task<> react(QString, QString) override;
    QCoro::Task<> submitVote(QString, QString, QString, VoteType) override { co_return; }
    QCoro::Task<> submitFinalVote(QString, Decision) override { co_return; }
    QCoro::Task<std::map<QString, int>> voteTally(QString, std::optional<QString>, VoteType type) override;
    QCoro::Task<> pinInsight(QString, QString answerId) override;
    QCoro::Task<SharedClock> startTimer(QString, int) override { co_return SharedClock::idle(); }
    QCoro::Task<SharedClock> addTime(QString, int) override { co_return SharedClock::idle(); }
    QCoro::Task<SharedClock> pauseTimer(QString) override { co_return SharedClock::idle(); }
    QCoro::Task<SharedClock> resumeTimer(QString) override { co_return SharedClock::idle(); }
    QCoro::Task<bool> setReactionsMuted(QString, bool muted) override { co_return muted; }

private:
    void record(const QString& call);
    int m_waiting = 0;
    std::unique_ptr<qm::StreamController<bool>> m_gate = std::make_unique<qm::StreamController<bool>>(qm::StreamMode::Broadcast);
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
