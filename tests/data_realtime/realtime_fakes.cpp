/*
 * Plays the far side of the realtime code so that tests can script it. A test queues outcomes on
 * the connector, each attempt takes the front one, and an opened socket delivers whatever frames
 * the test pushes into its stream. The socket and the connector share the trace, so a test can
 * still read what was sent after the socket is gone. The repository fakes answer the fetches from
 * scripted replies and throw from the remaining calls, which makes an unexpected call fail loudly.
 * The builders make records and frames for those replies, and the live server is already listening
 * once constructed.
 */
#include "realtime_fakes.h"

#include "qm/errors.h"

#include <QCoreApplication>

#include <stdexcept>

namespace qm::test {

namespace {

// Being noreturn, this can be the whole body of a fake that has a result type. Such bodies contain
// no co_return or co_await, so they are ordinary functions and the error leaves the call itself
// rather than the later await.
[[noreturn]] void unused(const char* what)
{
    throw qm::StateError(QStringLiteral("not used by the realtime tests: ") + QLatin1String(what));
}

// Builds five decks of three cards, fifteen in all, numbered from 1 within each deck.
devserver::CardCatalog smallCatalog()
{
    std::vector<devserver::CatalogCard> cards;
    for (const char* deck : {"see", "think", "imagine", "build", "prove"}) {
        for (int number = 1; number <= 3; ++number) {
            // The number is padded to two digits: deck "think" with number 2 gives "think_02".
            const QString id = QStringLiteral("%1_%2").arg(QLatin1String(deck)).arg(number, 2, 10, QLatin1Char('0'));
            cards.push_back({id, QLatin1String(deck), number, true});
        }
    }
    return devserver::CardCatalog(cards);
}

} // namespace

void drain()
{
    // The passes do not wait for anything, so a timer that is not yet due or a network reply still
    // under way may be left over.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

void FakeSocket::send(const QString& frame)
{
    // The flag is set by close() and drop() but not by fail(). A refused frame is not added to the
    // sent list.
    if (trace->closed)
        throw qm::IoError(QStringLiteral("fake socket cannot send"));
    trace->sent.append(frame);
}

QCoro::Task<> FakeSocket::close()
{
    // QCoro tasks start at once, so the trace shows the close even before the returned task is
    // awaited. The check below allows a second close, or one after drop().
    trace->closed = true;
    if (!m_frames.isClosed())
        m_frames.close();
    co_return;
}

void FakeSocket::serverSends(const QString& frame)
{
    // There is no check for a closed stream here, so call this while the socket is still open.
    m_frames.add(frame);
}

void FakeSocket::drop()
{
    // Ends the stream without an error, as an orderly end by the server; fail() is the variant in
    // which the listener gets an IoError.
    trace->closed = true;
    if (!m_frames.isClosed())
        m_frames.close();
}

void FakeSocket::fail()
{
    if (!m_frames.isClosed())
        m_frames.addError(std::make_exception_ptr(qm::IoError(QStringLiteral("connection reset"))));
}

SocketConnector FakeConnector::connector()
{
    // The function captures this object, so the connector must outlive whatever holds it.
    return [this](QString url) { return open(std::move(url)); };
}

QCoro::Task<std::shared_ptr<RealtimeSocket>> FakeConnector::open(QString url)
{
    // Recorded before the outcome is known, so refused and held attempts count as well.
    urls.append(url);
    Outcome outcome = Outcome::Open;
    if (!m_plan.empty()) {
        outcome = m_plan.front();
        m_plan.pop_front();
    }
    if (outcome == Outcome::Hold) {
        // Each held attempt gets a new gate, because the stream takes a single listener. It
        // replaces the earlier one, so hold one attempt at a time. The coroutine sleeps here until
        // release() adds a value: true opens the socket, false refuses.
        m_gate = std::make_unique<qm::StreamController<bool>>(qm::StreamMode::SingleListener);
        const bool open = co_await qm::firstOf(m_gate->stream());
        outcome = open ? Outcome::Open : Outcome::Refuse;
    }
    if (outcome == Outcome::Refuse)
        throw qm::IoError(QStringLiteral("connection refused"));
    auto socket = std::make_shared<FakeSocket>();
    // Held weakly so that the connector does not keep the socket alive; the trace on the next line
    // is held strongly and survives it.
    m_last = socket;
    traces.push_back(socket->trace);
    co_return socket;
}

void FakeConnector::release(bool open)
{
    // Throws if no attempt has reached its hold yet, so let the attempt start before releasing it.
    if (!m_gate)
        throw std::logic_error("no attempt is on hold");
    m_gate->add(open);
}

// --- repositories ---------------------------------------------------------------------

QCoro::Task<Room> FakeRooms::createRoom(int, QString, QString, QString) { unused("createRoom"); }
QCoro::Task<Room> FakeRooms::joinRoom(QString, QString) { unused("joinRoom"); }
QCoro::Task<std::optional<Room>> FakeRooms::byId(QString)
{
    // The id is ignored. A scripted failure is thrown inside the coroutine, so it surfaces where
    // the task is awaited, and the call is counted either way.
    co_return roomReply.next();
}
QCoro::Task<QList<RoomMember>> FakeRooms::members(QString)
{
    co_return memberReply.next();
}
QCoro::Task<> FakeRooms::leaveRoom(QString) { unused("leaveRoom"); }
QCoro::Task<> FakeRooms::setReady(QString, bool) { unused("setReady"); }
QCoro::Task<> FakeRooms::lockRoom(QString, bool) { unused("lockRoom"); }
QCoro::Task<> FakeRooms::kickPlayer(QString, QString) { unused("kickPlayer"); }
QCoro::Task<std::optional<QString>> FakeRooms::activeSessionId(QString) { unused("activeSessionId"); }
QCoro::Task<> FakeRooms::updateProblem(QString, QString) { unused("updateProblem"); }

QCoro::Task<GameSession> FakeSessions::startSession(QString, Recipe) { unused("startSession"); }
QCoro::Task<std::optional<GameSession>> FakeSessions::byId(QString)
{
    co_return sessionReply.next();
}
QCoro::Task<std::optional<TeamSessionState>> FakeSessions::sessionState(QString)
{
    co_return stateReply.next();
}
QCoro::Task<> FakeSessions::advancePhase(QString, SessionPhase) { unused("advancePhase"); }
QCoro::Task<SessionCard> FakeSessions::drawNextCard(QString) { unused("drawNextCard"); }
QCoro::Task<SessionCard> FakeSessions::redrawCard(QString) { unused("redrawCard"); }
QCoro::Task<Opportunity> FakeSessions::finishSession(QString) { unused("finishSession"); }
QCoro::Task<> FakeSessions::updateCanvasField(QString, QString, QString) { unused("updateCanvasField"); }
QCoro::Task<QList<TeamAnswer>> FakeSessions::answers(QString)
{
    co_return answerReply.next();
}
QCoro::Task<> FakeSessions::submitAnswer(QString, QString) { unused("submitAnswer"); }
QCoro::Task<> FakeSessions::lockAnswers(QString) { unused("lockAnswers"); }
QCoro::Task<> FakeSessions::revealAnswers(QString) { unused("revealAnswers"); }
QCoro::Task<QList<Reaction>> FakeSessions::reactions(QString)
{
    co_return reactionReply.next();
}
QCoro::Task<> FakeSessions::react(QString, QString) { unused("react"); }
QCoro::Task<> FakeSessions::submitVote(QString, QString, QString, VoteType) { unused("submitVote"); }
QCoro::Task<> FakeSessions::submitFinalVote(QString, Decision) { unused("submitFinalVote"); }
QCoro::Task<std::map<QString, int>> FakeSessions::voteTally(QString, std::optional<QString>, VoteType)
{
    unused("voteTally");
}
QCoro::Task<> FakeSessions::pinInsight(QString, QString) { unused("pinInsight"); }
QCoro::Task<SharedClock> FakeSessions::startTimer(QString, int) { unused("startTimer"); }
QCoro::Task<SharedClock> FakeSessions::addTime(QString, int) { unused("addTime"); }
QCoro::Task<SharedClock> FakeSessions::pauseTimer(QString) { unused("pauseTimer"); }
QCoro::Task<SharedClock> FakeSessions::resumeTimer(QString) { unused("resumeTimer"); }
QCoro::Task<bool> FakeSessions::setReactionsMuted(QString, bool) { unused("setReactionsMuted"); }
QCoro::Task<std::optional<CanvasSnapshot>> FakeSessions::opportunity(QString) { unused("opportunity"); }
QCoro::Task<TeamRoleMap> FakeSessions::roomRoles(QString) { unused("roomRoles"); }
QCoro::Task<TeamRoleMap> FakeSessions::setRoomRoles(QString, TeamRoleAssignments) { unused("setRoomRoles"); }
QCoro::Task<TeamNotes> FakeSessions::teamNotes(QString) { unused("teamNotes"); }
QCoro::Task<> FakeSessions::postDissent(QString, QString, std::optional<QString>) { unused("postDissent"); }
QCoro::Task<> FakeSessions::postMinorityReason(QString, QString) { unused("postMinorityReason"); }
QCoro::Task<> FakeSessions::forceOpenVoting(QString) { unused("forceOpenVoting"); }

// --- records ----------------------------------------------------------------------------

Room roomNamed(const QString& id, const QString& problem)
{
    // Code and host are the same for every room made here; tell rooms apart by id.
    Room::Fields fields;
    fields.id = id;
    fields.code = QStringLiteral("QM-1234");
    fields.hostId = QStringLiteral("u1");
    fields.problem = problem;
    return Room(fields);
}

RoomMember memberOf(const QString& roomId, const QString& userId, bool ready)
{
    RoomMember::Fields fields;
    fields.roomId = roomId;
    fields.userId = userId;
    fields.isReady = ready;
    return RoomMember(fields);
}

GameSession sessionOf(const QString& id, const QString& roomId)
{
    GameSession::Fields fields;
    fields.id = id;
    fields.roomId = roomId;
    return GameSession(fields);
}

TeamAnswer answerOf(const QString& id, const QString& sessionId, const QString& cardId, bool revealed)
{
    TeamAnswer::Fields fields;
    fields.id = id;
    fields.sessionId = sessionId;
    fields.sessionCardId = cardId;
    fields.isRevealed = revealed;
    return TeamAnswer(fields);
}

Vote voteOf(const QString& id, const QString& sessionId)
{
    Vote::Fields fields;
    fields.id = id;
    fields.sessionId = sessionId;
    return Vote(fields);
}

Reaction reactionOf(const QString& id, const QString& answerId)
{
    Reaction::Fields fields;
    fields.id = id;
    fields.answerId = answerId;
    fields.reaction = QStringLiteral("fire");
    return Reaction(fields);
}

qm::Json eventFrame(const QString& channel, const char* table, qm::Json extra)
{
    qm::Json payload = qm::Json::object();
    payload["table"] = table;
    payload["action"] = "update";
    // Copied after the defaults, so an extra "action" of "insert" replaces "update".
    for (auto& [key, value] : extra.items())
        payload[key] = value;
    qm::Json frame = qm::Json::object();
    frame["type"] = "event";
    frame["channel"] = channel.toStdString();
    frame["payload"] = payload;
    return frame;
}

LiveServer::LiveServer()
{
    devserver::DevServerOptions options;
    options.cards = smallCatalog();
    options.seed = 5;
    options.passwordIterations = 1000;
    options.throttles = devserver::Throttles::none();
    // The clock is declared before the server, so it exists when passed here and is destroyed
    // after the server.
    server = std::make_unique<devserver::DevServer>(std::move(options), clock);
    // Port 0 asks the system for a free port, so runs side by side do not collide. A failure
    // throws, so no LiveServer exists without listening.
    if (!server->listen(0))
        throw std::runtime_error("development server cannot listen");
}

} // namespace qm::test
