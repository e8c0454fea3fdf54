#pragma once
// Stand-ins for the realtime tests: a socket and its
// connector, the two repositories the watches fetch through, and the
// development server on a free port.

#include "data/remote/realtime_socket.h"
#include "domain/repositories/room_repository.h"
#include "domain/repositories/team_session_repository.h"

#include "support/fake_token_store.h"

#include "devserver/dev_server.h"

#include "qm/json.h"
#include "qm/streams.h"
#include "qm/time.h"

#include <QStringList>

#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace qm::test {

// Runs every event already posted, and those they post in turn.
void drain();

// What happened to one socket; outlives the socket.
struct SocketTrace {
    QStringList sent;
    bool closed = false;
};

class FakeSocket final : public RealtimeSocket {
public:
    FakeSocket() { ++s_alive; }
    ~FakeSocket() override { --s_alive; }

    qm::Stream<QString> stream() override { return m_frames.stream(); }
    void send(const QString& frame) override;
    QCoro::Task<> close() override;

    // The server's side.
    void serverSends(const QString& frame);
    void serverSends(const qm::Json& frame) { serverSends(qm::toJsonText(frame)); }
    void drop();
    void fail();

    std::shared_ptr<SocketTrace> trace = std::make_shared<SocketTrace>();
    static int alive() { return s_alive; }

private:
    static inline int s_alive = 0;
    qm::StreamController<QString> m_frames{qm::StreamMode::SingleListener};
};

// Opens a FakeSocket per attempt unless told otherwise.
class FakeConnector {
public:
    enum class Outcome { Open, Refuse, Hold };

    SocketConnector connector();
    // Outcomes of the next attempts, in order; Open after they run out.
    void plan(std::initializer_list<Outcome> outcomes) { m_plan.insert(m_plan.end(), outcomes); }
    // Lets the attempt on hold go on (opening its socket) or fail.
    void release(bool open = true);

    QStringList urls;
    // One per socket opened, in order.
    std::vector<std::shared_ptr<SocketTrace>> traces;
    // The newest socket, while it is alive.
    std::shared_ptr<FakeSocket> last() const { return m_last.lock(); }

private:
    QCoro::Task<std::shared_ptr<RealtimeSocket>> open(QString url);

    std::deque<Outcome> m_plan;
    std::unique_ptr<qm::StreamController<bool>> m_gate;
    std::weak_ptr<FakeSocket> m_last;
};

// The next reply of a fetch: a value, or a failure.
template <typename T>
struct Scripted {
    T value{};
    std::exception_ptr failure;
    int calls = 0;

    T next()
    {
        ++calls;
        if (failure)
            std::rethrow_exception(failure);
        return value;
    }
};

class FakeRooms final : public RoomRepository {
public:
    Scripted<std::optional<Room>> roomReply;
    Scripted<QList<RoomMember>> memberReply;

    QCoro::Task<Room> createRoom(int, QString, QString, QString) override;
    QCoro::Task<Room> joinRoom(QString, QString) override;
    QCoro::Task<std::optional<Room>> byId(QString roomId) override;
    QCoro::Task<QList<RoomMember>> members(QString roomId) override;
    QCoro::Task<> leaveRoom(QString) override;
    QCoro::Task<> setReady(QString, bool) override;
    QCoro::Task<> lockRoom(QString, bool) override;
    QCoro::Task<> kickPlayer(QString, QString) override;
    QCoro::Task<std::optional<QString>> activeSessionId(QString) override;
    QCoro::Task<> updateProblem(QString, QString) override;
};

class FakeSessions final : public TeamSessionRepository {
public:
    Scripted<std::optional<GameSession>> sessionReply;
    Scripted<std::optional<TeamSessionState>> stateReply;
    Scripted<QList<TeamAnswer>> answerReply;
    Scripted<QList<Reaction>> reactionReply;

    QCoro::Task<GameSession> startSession(QString, Recipe) override;
    QCoro::Task<std::optional<GameSession>> byId(QString sessionId) override;
    QCoro::Task<std::optional<TeamSessionState>> sessionState(QString sessionId) override;
    QCoro::Task<> advancePhase(QString, SessionPhase) override;
    QCoro::Task<SessionCard> drawNextCard(QString) override;
    QCoro::Task<SessionCard> redrawCard(QString) override;
    QCoro::Task<Opportunity> finishSession(QString) override;
    QCoro::Task<> updateCanvasField(QString, QString, QString) override;
    QCoro::Task<QList<TeamAnswer>> answers(QString sessionCardId) override;
    QCoro::Task<> submitAnswer(QString, QString) override;
    QCoro::Task<> lockAnswers(QString) override;
    QCoro::Task<> revealAnswers(QString) override;
    QCoro::Task<QList<Reaction>> reactions(QString sessionCardId) override;
    QCoro::Task<> react(QString, QString) override;
    QCoro::Task<> submitVote(QString, QString, QString, VoteType) override;
    QCoro::Task<> submitFinalVote(QString, Decision) override;
    QCoro::Task<std::map<QString, int>> voteTally(QString, std::optional<QString>, VoteType) override;
    QCoro::Task<> pinInsight(QString, QString) override;
    QCoro::Task<SharedClock> startTimer(QString, int) override;
    QCoro::Task<SharedClock> addTime(QString, int) override;
    QCoro::Task<SharedClock> pauseTimer(QString) override;
    QCoro::Task<SharedClock> resumeTimer(QString) override;
    QCoro::Task<bool> setReactionsMuted(QString, bool) override;
    QCoro::Task<std::optional<CanvasSnapshot>> opportunity(QString) override;
    QCoro::Task<TeamRoleMap> roomRoles(QString) override;
    QCoro::Task<TeamRoleMap> setRoomRoles(QString, TeamRoleAssignments) override;
    QCoro::Task<TeamNotes> teamNotes(QString) override;
    QCoro::Task<> postDissent(QString, QString, std::optional<QString>) override;
    QCoro::Task<> postMinorityReason(QString, QString) override;
    QCoro::Task<> forceOpenVoting(QString) override;
};

// Small records for the fakes' replies.
Room roomNamed(const QString& id, const QString& problem = {});
RoomMember memberOf(const QString& roomId, const QString& userId, bool ready = false);
GameSession sessionOf(const QString& id, const QString& roomId = QStringLiteral("r1"));
TeamAnswer answerOf(const QString& id, const QString& sessionId, const QString& cardId, bool revealed);
Vote voteOf(const QString& id, const QString& sessionId);
Reaction reactionOf(const QString& id, const QString& answerId);

// An event frame as the server sends it.
qm::Json eventFrame(const QString& channel, const char* table, qm::Json extra = qm::Json::object());

// The development server on a free port, on a fake clock, with a small deck set.
struct LiveServer {
    LiveServer();
    QString baseUrl() const { return server->baseUrl(); }
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    std::unique_ptr<devserver::DevServer> server;
};

} // namespace qm::test
