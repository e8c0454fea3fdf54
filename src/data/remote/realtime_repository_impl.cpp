/*
 * Keeps one socket to the server and turns its frames into streams: connection state, channel
 * events, events of one table, and watches. A watch uses events only as a signal and fetches its
 * data from the repositories. connect() reads the token, opens the socket, authenticates and
 * subscribes the names in m_subscribed; a drop leads to onDisconnected(), which schedules the next
 * attempt. Listening drives the rest: a channel's first listener subscribes or starts connecting,
 * its last one unsubscribes. disconnect() and dispose() raise m_epoch, by which a connect() still
 * waiting sees that it is outdated.
 */
#include "data/remote/realtime_repository_impl.h"

#include "data/remote/api_error.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <utility>

namespace qm {

namespace {

// Six doublings of 500 ms give 32000 ms, already past the longest cap, so more would change
// nothing; the limit also keeps the shift in reconnectCap() small.
constexpr int kMaxDoublings = 6;
constexpr std::chrono::milliseconds kFirstCap{500};
constexpr std::chrono::milliseconds kLongestCap{30000};

QString roomChannel(const QString& roomId)
{
    return QStringLiteral("room:") + roomId;
}

QString sessionChannel(const QString& sessionId)
{
    return QStringLiteral("session:") + sessionId;
}

// "type" always comes first.
qm::Json frameOf(const char* type)
{
    qm::Json frame = qm::Json::object();
    frame["type"] = type;
    return frame;
}

qm::Json channelFrame(const char* type, const QString& channel)
{
    qm::Json frame = frameOf(type);
    frame["channel"] = channel.toStdString();
    return frame;
}

// The payload's text under the key, or none.
std::optional<QString> textAt(const qm::Json& payload, const char* key)
{
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string())
        return std::nullopt;
    return qm::textOf(*found);
}

// A payload whose "table" is missing or not a text matches no table.
bool hasTable(const qm::Json& payload, std::initializer_list<const char*> tables)
{
    const auto table = textAt(payload, "table");
    if (!table)
        return false;
    return std::any_of(tables.begin(), tables.end(), [&](const char* name) { return *table == QLatin1String(name); });
}

// Rethrowing is how the type behind an exception_ptr is found out; the catch by reference also
// takes types derived from ApiError.
bool isApiError(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// bounded() excludes its upper limit, hence the added 1: a bound of 250 gives 0 to 250, both
// included.
int systemRandom(int bound)
{
    // A fresh draw for every wait; the global generator is seeded by the system.
    return static_cast<int>(QRandomGenerator::global()->bounded(static_cast<quint32>(bound) + 1u));
}

// Holds the socket by value, so it lives until the close ends even though m_socket has let go of
// it. A failure ends in the log, since onSilent() does not await this and could not catch it.
QCoro::Task<> closeQuietly(std::shared_ptr<RealtimeSocket> socket)
{
    try {
        co_await socket->close();
    } catch (...) {
        qDebug().noquote() << "realtime: closing the socket failed:" << qm::errorText(std::current_exception());
    }
}

// The fetches are coroutines of their own with their arguments by value, so
// that nothing they use lives in a lambda that may be gone when they resume.
QCoro::Task<std::optional<Room>> fetchRoom(std::shared_ptr<RoomRepository> rooms, QString roomId)
{
    co_return co_await rooms->byId(roomId);
}

QCoro::Task<std::optional<QList<RoomMember>>> fetchMembers(std::shared_ptr<RoomRepository> rooms, QString roomId)
{
    co_return co_await rooms->members(roomId);
}

QCoro::Task<std::optional<GameSession>> fetchSession(std::shared_ptr<TeamSessionRepository> sessions, QString sessionId)
{
    co_return co_await sessions->byId(sessionId);
}

// A session without a state gives an empty list, not "none", so the watch still delivers a value.
QCoro::Task<std::optional<QList<Vote>>> fetchVotes(std::shared_ptr<TeamSessionRepository> sessions, QString sessionId)
{
    const std::optional<TeamSessionState> state = co_await sessions->sessionState(sessionId);
    co_return state ? state->votes : QList<Vote>();
}

// The filter keeps answers that are not yet revealed out of the watch's list, whatever the
// repository returns.
QCoro::Task<std::optional<QList<TeamAnswer>>> fetchRevealedAnswers(std::shared_ptr<TeamSessionRepository> sessions,
                                                                    QString sessionCardId)
{
    const QList<TeamAnswer> answers = co_await sessions->answers(sessionCardId);
    QList<TeamAnswer> revealed;
    for (const TeamAnswer& answer : answers) {
        if (answer.isRevealed())
            revealed.append(answer);
    }
    co_return revealed;
}

QCoro::Task<std::optional<QList<Reaction>>> fetchReactions(std::shared_ptr<TeamSessionRepository> sessions,
                                                           QString sessionCardId)
{
    co_return co_await sessions->reactions(sessionCardId);
}

} // namespace

// --- the pieces made for callers' streams ------------------------------------------

template <typename T>
struct RealtimeRepositoryImpl::Watch final : Piece {
    // Called by refetchWatches() after a reconnect. Before the stream is listened to there is
    // nothing to repeat, and after a cancel nobody to repeat it for.
    void refetch() override
    {
        if (again && !cancelled)
            again();
    }
    qm::StreamController<T> out{qm::StreamMode::SingleListener};
    // Holding this keeps the channel listened to; cancelling it may make the channel lose its last
    // listener and unsubscribe.
    qm::Subscription channel;
    // Set once listened to.
    std::function<void()> again;
    // Tells a fetch still under way to drop its result, while `finished` lets adopt() remove the
    // piece.
    bool cancelled = false;
};

// The outer stream of a watch that knows its card but not yet the session. followCard() fills
// `inner` once the session is found. The inner watch is adopted as a piece of its own, so it is
// the one that fetches again after a reconnect.
template <typename T>
struct RealtimeRepositoryImpl::CardWatch final : Piece {
    qm::StreamController<T> out{qm::StreamMode::SingleListener};
    qm::Subscription inner;
    bool cancelled = false;
};

// One caller's view of the connection state: the state at the time of listening, then the changes
// from m_states.
struct RealtimeRepositoryImpl::StateRelay final : Piece {
    qm::StreamController<ConnState> out{qm::StreamMode::SingleListener};
    qm::Subscription upstream;
};

// The events of one table on one channel, shared by all who ask for that pair, hence a broadcast
// stream.
struct RealtimeRepositoryImpl::TableFilter {
    qm::StreamController<qm::Json> out{qm::StreamMode::Broadcast};
    // Declared after `out`: cancelled first when the filter goes.
    qm::Subscription upstream;
};

namespace {

// Runs one fetch and hands its result to the watch's listener. Both arguments are held by value,
// so the piece and whatever the fetch captured outlive the wait. An error that means hidden or
// gone reaches the listener; any other is logged, the listener keeps its last value, and the next
// matching event or reconnect fetches again.
template <typename T, typename W>
QCoro::Task<> runFetch(std::shared_ptr<W> watch, std::function<QCoro::Task<std::optional<T>>()> fetch)
{
    if (watch->cancelled)
        co_return;
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        value = co_await fetch();
    } catch (...) {
        failure = std::current_exception();
    }
    // Asked a second time because the listener may have left, or the stream ended, while the fetch
    // was out.
    if (watch->cancelled || watch->out.isClosed())
        co_return;
    if (!failure) {
        // A fetch that succeeds with none delivers nothing and leaves the stream open.
        if (value)
            watch->out.add(std::move(*value));
        co_return;
    }
    if (isHiddenOrGone(failure))
        watch->out.addError(failure);
    else
        qDebug().noquote() << "realtime: watch fetch failed:" << qm::errorText(failure);
}

} // namespace

// --- creation ------------------------------------------------------------------------

std::shared_ptr<RealtimeRepositoryImpl> RealtimeRepositoryImpl::create(ApiConfig config,
                                                                       std::shared_ptr<TokenStore> tokens,
                                                                       std::shared_ptr<RoomRepository> rooms,
                                                                       std::shared_ptr<TeamSessionRepository> sessions,
                                                                       RealtimeOptions options)
{
    // The object must be owned by a shared_ptr: connect(), disconnect(), dispose() and the card
    // watches call shared_from_this(), which throws otherwise.
    return std::make_shared<RealtimeRepositoryImpl>(Passkey{}, std::move(config), std::move(tokens), std::move(rooms),
                                                    std::move(sessions), std::move(options));
}

// Options left empty get the real socket, a Qt timer and the system's random source. A scheduler
// passed in is borrowed and must outlive the repository. m_scheduler reads m_ownScheduler here, so
// the class must declare m_ownScheduler first.
RealtimeRepositoryImpl::RealtimeRepositoryImpl(Passkey, ApiConfig config, std::shared_ptr<TokenStore> tokens,
                                               std::shared_ptr<RoomRepository> rooms,
                                               std::shared_ptr<TeamSessionRepository> sessions, RealtimeOptions options)
    : m_config(std::move(config)),
      m_tokens(std::move(tokens)),
      m_rooms(std::move(rooms)),
      m_sessions(std::move(sessions)),
      m_connector(options.connector ? std::move(options.connector) : SocketConnector(&WebSocketRealtimeSocket::connect)),
      m_ownScheduler(options.scheduler ? nullptr : std::make_unique<qm::QtScheduler>()),
      m_scheduler(options.scheduler ? options.scheduler : m_ownScheduler.get()),
      m_random(options.random ? std::move(options.random) : RandomSource(&systemRandom)),
      m_silenceBound(options.silence)
{
}

RealtimeRepositoryImpl::~RealtimeRepositoryImpl()
{
    // Nothing may go out on the socket while the rest is taken apart.
    m_reconnect.cancel();
    // The timers and the frame subscription call back through a plain `this`, so they end before
    // any member goes.
    m_silence.cancel();
    m_frames.cancel();
    m_socket.reset();
    // Dropping listeners can run onLastListener(), which sends nothing now that m_socket is empty.
    // Pieces and table filters go before the channels they listen to.
    m_pieces.clear();
    m_tables.clear();
    m_channels.clear();
}

// The longest wait before the next attempt: 500 ms for attempt 0, 1000 for 1, 16000 for 5, and
// 30000 from 6 on. A negative attempt counts as 0.
std::chrono::milliseconds RealtimeRepositoryImpl::reconnectCap(int attempt)
{
    const int doublings = std::clamp(attempt, 0, kMaxDoublings);
    return std::min(kFirstCap * (1 << doublings), kLongestCap);
}

// --- connection -------------------------------------------------------------------------

QCoro::Task<> RealtimeRepositoryImpl::connect()
{
    // Keeps the repository alive across the waits below, even if its last outside owner lets go
    // meanwhile.
    const auto keep = shared_from_this();
    if (m_disposed || m_connecting || m_socket)
        co_return;
    // Raised before the token is read: a second connect during the read must
    // not open a second socket.
    m_connecting = true;
    // Compared after each wait that can be overtaken: a different m_epoch means that this attempt
    // no longer counts and must leave the shared state alone.
    const std::uint64_t epoch = m_epoch;

    std::optional<QString> token;
    std::exception_ptr failure;
    try {
        token = co_await m_tokens->read();
    } catch (...) {
        failure = std::current_exception();
    }
    if (epoch != m_epoch)
        co_return; // a disconnect or dispose came first and lowered the flag
    if (failure || !token) {
        if (failure)
            qDebug().noquote() << "realtime: reading the token failed:" << qm::errorText(failure);
        // Without a token there is no attempt: the state stays as it is and no retry is scheduled,
        // so a later connect() has to start again.
        m_connecting = false;
        co_return;
    }

    setState(m_attempt > 0 ? ConnState::reconnecting : ConnState::connecting);
    std::shared_ptr<RealtimeSocket> socket;
    try {
        socket = co_await m_connector(m_config.wsUrl());
        // A null socket is turned into an exception so that it takes the same retry path as a
        // failed connection.
        if (!socket)
            throw qm::StateError(QStringLiteral("the socket connector gave no socket"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (epoch != m_epoch) {
        // Signed out while the socket opened: it must not carry the old token.
        if (socket)
            co_await closeQuietly(socket);
        // m_connecting is left as it is: a newer connect() may have raised it again for itself.
        co_return;
    }

    if (!failure) {
        try {
            // Set before listening, because isCurrent() compares with m_socket and would discard
            // frames that arrive at once.
            m_socket = socket;
            listenToFrames(socket);
            qm::Json auth = frameOf("auth");
            auth["token"] = token->toStdString();
            // The token goes out before the subscriptions, which the server then gets on a
            // connection that has already named its user.
            socket->send(qm::toJsonText(auth));
            // The silence clock starts here, so a server that accepts the socket but sends nothing
            // is noticed as well.
            armSilence();
            setState(ConnState::connected);
            co_await resubscribe();
            // After the subscribe frames, so that a change made between fetch and subscription is
            // not asked for too early. The flag is set by a drop or a disconnect() and used up
            // here, so one gap causes one round of fetches.
            if (std::exchange(m_missedEvents, false))
                refetchWatches();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure && epoch == m_epoch) {
        qDebug().noquote() << "realtime: connection attempt failed:" << qm::errorText(failure);
        // Also taken when the socket never opened: it releases what there is and schedules the
        // next attempt.
        onDisconnected();
    }
    // An outdated attempt must not lower the flag of the one that replaced it.
    if (epoch == m_epoch)
        m_connecting = false;
}

// Starts connect() without waiting for it. The repository is passed as an argument, which lives in
// the coroutine's frame; a capture would be gone with the lambda when this function returns.
// Errors are logged because nobody awaits the task.
void RealtimeRepositoryImpl::startConnect()
{
    const auto run = [](std::shared_ptr<RealtimeRepositoryImpl> self) -> QCoro::Task<> {
        try {
            co_await self->connect();
        } catch (...) {
            qDebug().noquote() << "realtime: connect failed:" << qm::errorText(std::current_exception());
        }
    };
    run(shared_from_this());
}

void RealtimeRepositoryImpl::listenToFrames(const std::shared_ptr<RealtimeSocket>& socket)
{
    // Weak, so that the callbacks on the socket's stream do not keep the socket itself alive.
    const std::weak_ptr<RealtimeSocket> weak = socket;
    m_frames = socket->stream().listen(
        [this, weak](const QString& text) {
            if (!isCurrent(weak))
                return;
            // Comes before parsing: a frame that cannot be read still shows that the peer is
            // alive.
            armSilence();
            onFrame(text);
        },
        [this, weak](std::exception_ptr error) {
            if (!isCurrent(weak))
                return;
            qDebug().noquote() << "realtime: socket failed:" << qm::errorText(error);
            onDisconnected();
        },
        [this, weak] {
            if (isCurrent(weak))
                onDisconnected();
        });
}

// Tells whether a callback belongs to the socket in use, so that a late event of a replaced one
// cannot end the new connection. The test of `locked` matters: a destroyed socket and an empty
// m_socket are both null and would compare equal.
bool RealtimeRepositoryImpl::isCurrent(const std::weak_ptr<RealtimeSocket>& socket) const
{
    const auto locked = socket.lock();
    return locked && locked == m_socket;
}

// Handles one text frame. Anything that is not an object with a known "type" is dropped without an
// error. For example {"type": "event", "channel": "session:7", "payload": {"table": "votes"}}
// passes the inner payload to the stream of channel "session:7", if someone has asked for that
// channel.
void RealtimeRepositoryImpl::onFrame(const QString& text)
{
    qm::Json frame;
    try {
        frame = qm::parseJson(text);
    } catch (const qm::DecodeError&) {
        return;
    }
    if (!frame.is_object())
        return;
    const auto type = textAt(frame, "type");
    if (!type)
        return;
    if (*type == QLatin1String("ping")) {
        if (m_socket)
            send(frameOf("pong"));
    } else if (*type == QLatin1String("ready")) {
        // The server has taken the token: only now is the series of failures over.
        m_attempt = 0;
    } else if (*type == QLatin1String("event")) {
        const auto channelName = textAt(frame, "channel");
        const auto payload = frame.find("payload");
        if (!channelName || payload == frame.end() || !payload->is_object())
            return;
        const auto found = m_channels.find(*channelName);
        if (found != m_channels.end() && !found->second->isClosed())
            found->second->add(*payload);
    }
}

// Restarts the wait for the next frame; called at the start of a connection and on each frame.
// Without a bound in the options no timer runs, and silence is not checked.
void RealtimeRepositoryImpl::armSilence()
{
    if (!m_silenceBound)
        return;
    m_silence.cancel();
    m_silence = m_scheduler->after(*m_silenceBound, [this] { onSilent(); });
}

void RealtimeRepositoryImpl::onSilent()
{
    if (!m_socket || m_disposed)
        return;
    qDebug().noquote() << "realtime: no frame for" << m_silenceBound->count() << "ms; the connection counts as lost";
    // Kept aside because onDisconnected() empties m_socket. Closing comes after it, when the
    // socket is no longer current, so its own end cannot schedule a second reconnect.
    const std::shared_ptr<RealtimeSocket> silent = m_socket;
    onDisconnected();
    // Not awaited: a peer that has stopped may never finish the close.
    closeQuietly(silent);
}

// The one path for a lost or failed connection: lets go of the socket, announces the state and
// schedules the next attempt.
void RealtimeRepositoryImpl::onDisconnected()
{
    m_missedEvents = true;
    m_silence.cancel();
    m_frames.cancel();
    // Released here: endless reconnects must not pile up dead sockets.
    m_socket.reset();
    if (m_disposed)
        return;
    setState(ConnState::disconnected);

    // Half of the cap is fixed and half is random, so that many clients do not return at the same
    // moment. Attempt 0 waits 250 to 500 ms, attempt 6 and later 15000 to 30000 ms. The clamp
    // holds a random source from the options to that range.
    const int half = static_cast<int>(reconnectCap(m_attempt).count()) / 2;
    const int extra = std::clamp(m_random(half), 0, half);
    const std::chrono::milliseconds delay(half + extra);
    // Stops at INT_MAX to avoid overflow; the delay has stopped growing long before.
    if (m_attempt < INT_MAX)
        ++m_attempt;
    // At most one reconnect is pending.
    m_reconnect.cancel();
    m_reconnect = m_scheduler->after(delay, [this] { onReconnectDue(); });
}

void RealtimeRepositoryImpl::refetchWatches()
{
    // A copy: a fetch that completes at once may add or drop pieces.
    const std::vector<std::shared_ptr<Piece>> pieces = m_pieces;
    for (const std::shared_ptr<Piece>& piece : pieces) {
        // A piece whose listener has left may stay in the list until the next adopt(), so it is
        // skipped here.
        if (!piece->finished)
            piece->refetch();
    }
}

// Ends the wait set up by onDisconnected(). An attempt already under way is not visible in
// m_socket; connect() turns the second one away through m_connecting.
void RealtimeRepositoryImpl::onReconnectDue()
{
    // A watch or a sign-in may have connected during the wait.
    if (m_socket || m_disposed)
        return;
    setState(ConnState::reconnecting);
    startConnect();
}

// Sends on the current socket, or drops the frame without one. A dropped subscription is not lost,
// since connect() sends all of m_subscribed again.
void RealtimeRepositoryImpl::send(const qm::Json& frame)
{
    const auto socket = m_socket;
    if (!socket)
        return;
    try {
        socket->send(qm::toJsonText(frame));
    } catch (...) {
        // The drop that follows a failing socket starts the reconnect.
        qDebug().noquote() << "realtime: sending a frame failed:" << qm::errorText(std::current_exception());
    }
}

void RealtimeRepositoryImpl::setState(ConnState next)
{
    // Repeating the same state announces nothing, so listeners see changes only.
    if (next == m_state)
        return;
    m_state = next;
    if (!m_states.isClosed())
        m_states.add(next);
}

QCoro::Task<> RealtimeRepositoryImpl::resubscribe()
{
    // Sends on the socket directly and not through send(), which swallows errors: here a failure
    // has to reach connect() and count as a failed attempt.
    const auto socket = m_socket;
    if (!socket)
        co_return;
    // A copy, so that a listener coming or going during the loop cannot disturb it.
    const QStringList names = m_subscribed;
    for (const QString& name : names)
        socket->send(qm::toJsonText(channelFrame("subscribe", name)));
}

// Ends the connection but not the streams: m_subscribed, channels and watches stay, and a later
// connect() subscribes them again. Unlike a drop, it schedules no reconnect.
QCoro::Task<> RealtimeRepositoryImpl::disconnect()
{
    const auto keep = shared_from_this();
    if (m_disposed)
        co_return;
    // Makes a connect() that is still waiting give up, and close its socket if it gets one.
    ++m_epoch;
    m_connecting = false;
    m_reconnect.cancel();
    m_silence.cancel();
    m_frames.cancel();
    const auto socket = std::exchange(m_socket, nullptr);
    // The next connect() starts a new series and announces "connecting", not "reconnecting".
    m_attempt = 0;
    // The next connection makes the watches fetch again, as its user or the data may have changed.
    m_missedEvents = true;
    // Before the close is awaited, so that a sign-in meanwhile can connect anew.
    setState(ConnState::disconnected);
    if (socket)
        co_await closeQuietly(socket);
}

// The final end: connect() returns at once from here on, and the streams of channels, tables and
// connection state are closed. A second call does nothing.
QCoro::Task<> RealtimeRepositoryImpl::dispose()
{
    const auto keep = shared_from_this();
    if (m_disposed)
        co_return;
    m_disposed = true;
    ++m_epoch;
    m_connecting = false;
    m_reconnect.cancel();
    m_silence.cancel();
    m_frames.cancel();
    const auto socket = std::exchange(m_socket, nullptr);
    // Moved to locals so that the members are already empty while the close is awaited; clear()
    // follows because a moved-from map has no guaranteed content. The table filters are declared
    // after the channels and so destroyed before them, while the channels they listen to still
    // exist.
    auto channels = std::move(m_channels);
    m_channels.clear();
    auto tables = std::move(m_tables);
    m_tables.clear();
    if (socket)
        co_await closeQuietly(socket);
    for (auto& [name, controller] : channels) {
        // Closing a channel can end the table filters that listen to it, hence the test for closed
        // ones in the next loop.
        if (!controller->isClosed())
            controller->close();
    }
    for (auto& [key, filter] : tables) {
        if (!filter->out.isClosed())
            filter->out.close();
    }
    if (!m_states.isClosed())
        m_states.close();
}

// Gives the caller a stream that begins with the present state, which the broadcast m_states alone
// would not repeat to a late listener.
qm::Stream<ConnState> RealtimeRepositoryImpl::connectionState()
{
    auto relay = std::make_shared<StateRelay>();
    adopt(relay);
    const std::weak_ptr<StateRelay> weak = relay;
    // The hook is stored inside the relay's own controller; a strong pointer here would keep the
    // relay alive through itself.
    relay->out.setOnListen([this, weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        self->out.add(m_state);
        // After dispose() the listener gets the last state and then the end of the stream.
        if (m_states.isClosed()) {
            self->out.close();
            return;
        }
        self->upstream = m_states.stream().listen(
            [weak](const ConnState& state) {
                if (const auto r = weak.lock(); r && !r->out.isClosed())
                    r->out.add(state);
            },
            {},
            [weak] {
                if (const auto r = weak.lock(); r && !r->out.isClosed())
                    r->out.close();
            });
    });
    relay->out.setOnCancel([weak] {
        if (const auto self = weak.lock()) {
            self->finished = true;
            self->upstream.cancel();
        }
    });
    return relay->out.stream();
}

// --- channels ------------------------------------------------------------------------------

qm::Stream<qm::Json> RealtimeRepositoryImpl::channel(const QString& name)
{
    // One controller serves all listeners of a name. It stays in m_channels after the last one
    // leaves and is used again for the next.
    if (const auto found = m_channels.find(name); found != m_channels.end())
        return found->second->stream();
    auto controller = std::make_unique<qm::StreamController<qm::Json>>(qm::StreamMode::Broadcast);
    // The hooks go with the controller, which this repository owns.
    controller->setOnListen([this, name] { onFirstListener(name); });
    controller->setOnCancel([this, name] { onLastListener(name); });
    qm::Stream<qm::Json> stream = controller->stream();
    m_channels.emplace(name, std::move(controller));
    return stream;
}

// Records the name whether or not there is a connection, because connect() subscribes from this
// list. The test prevents a name from being sent twice after a reconnect.
void RealtimeRepositoryImpl::onFirstListener(const QString& name)
{
    if (!m_subscribed.contains(name))
        m_subscribed.append(name);
    if (m_socket)
        send(channelFrame("subscribe", name));
    else
        startConnect(); // subscribes everything once it has opened
}

// Without a socket, removing the name is enough: the next connection does not subscribe it.
void RealtimeRepositoryImpl::onLastListener(const QString& name)
{
    m_subscribed.removeAll(name);
    if (m_socket)
        send(channelFrame("unsubscribe", name));
}

qm::Stream<qm::Json> RealtimeRepositoryImpl::sessionTableEvents(QString sessionId, QString table)
{
    return tableEvents(sessionChannel(sessionId), std::move(table));
}

qm::Stream<qm::Json> RealtimeRepositoryImpl::roomTableEvents(QString roomId, QString table)
{
    return tableEvents(roomChannel(roomId), std::move(table));
}

qm::Stream<qm::Json> RealtimeRepositoryImpl::tableEvents(const QString& channelName, QString table)
{
    // The pair is the key, so "votes" on two sessions gives two filters, and a second request for
    // the same pair shares the first filter.
    auto key = std::make_pair(channelName, table);
    if (const auto found = m_tables.find(key); found != m_tables.end())
        return found->second->out.stream();
    auto filter = std::make_unique<TableFilter>();
    // Stays valid after the move into m_tables, which moves the owner and not the filter. The
    // hooks and the subscription that use it belong to the filter itself.
    TableFilter* raw = filter.get();
    // The filter listens to its channel only while it has listeners itself.
    raw->out.setOnListen([this, raw, channelName, table] {
        raw->upstream = channel(channelName).listen(
            [raw, table](const qm::Json& payload) {
                // A payload without a "table" text gives none here, which equals no table name.
                if (textAt(payload, "table") == table && !raw->out.isClosed())
                    raw->out.add(payload);
            },
            {},
            [raw] {
                if (!raw->out.isClosed())
                    raw->out.close();
            });
    });
    // Lets go of the channel, which unsubscribes if nobody else listens to it.
    raw->out.setOnCancel([raw] { raw->upstream.cancel(); });
    qm::Stream<qm::Json> stream = raw->out.stream();
    m_tables.emplace(std::move(key), std::move(filter));
    return stream;
}

// m_pieces is what keeps a piece alive between callbacks, as the pieces' own hooks hold weak
// pointers.
void RealtimeRepositoryImpl::adopt(std::shared_ptr<Piece> piece)
{
    // Pieces whose listener has gone are dropped here, outside their own hooks.
    std::erase_if(m_pieces, [](const std::shared_ptr<Piece>& held) { return held->finished; });
    m_pieces.push_back(std::move(piece));
}

// --- watches ---------------------------------------------------------------------------------

template <typename T>
qm::Stream<T> RealtimeRepositoryImpl::watch(const QString& channelName, Fetch<T> fetch, PayloadTest matches)
{
    // Nothing is fetched or subscribed until the returned stream is listened to; the piece merely
    // waits in m_pieces.
    auto piece = std::make_shared<Watch<T>>();
    adopt(piece);
    const std::weak_ptr<Watch<T>> weak = piece;
    piece->out.setOnListen([this, weak, channelName, fetch, matches] {
        const auto self = weak.lock();
        if (!self)
            return;
        // The first value comes from this fetch and needs no event. The task is not awaited;
        // runFetch() holds the piece and handles its own errors.
        runFetch<T>(self, fetch);
        self->again = [weak, fetch] {
            if (const auto current = weak.lock())
                runFetch<T>(current, fetch);
        };
        // The payload serves to decide whether to fetch, and its content is not delivered.
        self->channel = channel(channelName).listen([weak, fetch, matches](const qm::Json& payload) {
            const auto current = weak.lock();
            if (current && !current->cancelled && matches(payload))
                runFetch<T>(current, fetch);
        });
    });
    piece->out.setOnCancel([weak] {
        if (const auto self = weak.lock()) {
            // Set before the channel is cancelled, so a fetch that ends later finds the watch over
            // and delivers nothing.
            self->cancelled = true;
            self->finished = true;
            self->channel.cancel();
        }
    });
    return piece->out.stream();
}

// The fetch captures the repository pointer and the id by value, so it needs nothing from this
// object when it runs. The other watches do the same.
qm::Stream<Room> RealtimeRepositoryImpl::watchRoom(QString roomId)
{
    return watch<Room>(
        roomChannel(roomId), [rooms = m_rooms, roomId] { return fetchRoom(rooms, roomId); },
        [](const qm::Json& payload) { return hasTable(payload, {"rooms"}); });
}

// A change to the room itself also fetches the members again, not just a change in "room_members".
qm::Stream<QList<RoomMember>> RealtimeRepositoryImpl::watchMembers(QString roomId)
{
    return watch<QList<RoomMember>>(
        roomChannel(roomId), [rooms = m_rooms, roomId] { return fetchMembers(rooms, roomId); },
        [](const qm::Json& payload) { return hasTable(payload, {"room_members", "rooms"}); });
}

qm::Stream<GameSession> RealtimeRepositoryImpl::watchSession(QString sessionId)
{
    return watch<GameSession>(
        sessionChannel(sessionId), [sessions = m_sessions, sessionId] { return fetchSession(sessions, sessionId); },
        [](const qm::Json& payload) { return hasTable(payload, {"sessions"}); });
}

qm::Stream<QList<Vote>> RealtimeRepositoryImpl::watchVotes(QString sessionId)
{
    return watch<QList<Vote>>(
        sessionChannel(sessionId), [sessions = m_sessions, sessionId] { return fetchVotes(sessions, sessionId); },
        [](const qm::Json& payload) { return hasTable(payload, {"votes"}); });
}

// Answers are addressed by card, but events arrive per session, so the session is looked up first.
// The weak pointer avoids a cycle: the repository owns the piece, whose hook owns this function.
// If the repository has gone, the result is an empty stream object.
qm::Stream<QList<TeamAnswer>> RealtimeRepositoryImpl::watchRevealedAnswers(QString sessionCardId)
{
    const std::weak_ptr<RealtimeRepositoryImpl> weak = weak_from_this();
    return watchOfCard<QList<TeamAnswer>>(sessionCardId, [weak, sessionCardId](const QString& sessionId) {
        const auto self = weak.lock();
        if (!self)
            return qm::Stream<QList<TeamAnswer>>();
        return self->watch<QList<TeamAnswer>>(
            sessionChannel(sessionId),
            [sessions = self->m_sessions, sessionCardId] { return fetchRevealedAnswers(sessions, sessionCardId); },
            [](const qm::Json& payload) { return hasTable(payload, {"session_cards", "answers", "reactions"}); });
    });
}

qm::Stream<QList<Reaction>> RealtimeRepositoryImpl::watchReactions(QString sessionCardId)
{
    const std::weak_ptr<RealtimeRepositoryImpl> weak = weak_from_this();
    return watchOfCard<QList<Reaction>>(sessionCardId, [weak, sessionCardId](const QString& sessionId) {
        const auto self = weak.lock();
        if (!self)
            return qm::Stream<QList<Reaction>>();
        return self->watch<QList<Reaction>>(
            sessionChannel(sessionId),
            [sessions = self->m_sessions, sessionCardId] { return fetchReactions(sessions, sessionCardId); },
            [sessionCardId](const qm::Json& payload) {
                // Narrower than the answers' watch: the event must name this card, and one without
                // "session_card_id" is ignored.
                return hasTable(payload, {"reactions"}) && textAt(payload, "session_card_id") == sessionCardId;
            });
    });
}

// Gives the caller a stream at once, although the session it depends on is found out only after
// someone listens. `follow` makes the actual watch from the session id.
template <typename T>
qm::Stream<T> RealtimeRepositoryImpl::watchOfCard(const QString& sessionCardId,
                                                  std::function<qm::Stream<T>(const QString&)> follow)
{
    auto piece = std::make_shared<CardWatch<T>>();
    adopt(piece);
    const std::weak_ptr<CardWatch<T>> weak = piece;
    piece->out.setOnListen([this, weak, sessionCardId, follow] {
        // Not awaited; the shared pointers passed along keep the repository and the piece alive
        // during the lookup.
        if (const auto self = weak.lock())
            followCard<T>(shared_from_this(), self, sessionCardId, follow);
    });
    piece->out.setOnCancel([weak] {
        if (const auto self = weak.lock()) {
            self->cancelled = true;
            self->finished = true;
            self->inner.cancel();
        }
    });
    return piece->out.stream();
}

// Looks up the card's session and then forwards the inner watch's values, errors and end to the
// outer stream. It ends the stream without a value when no session is found, and with an error
// when the lookup throws.
template <typename T>
QCoro::Task<> RealtimeRepositoryImpl::followCard(std::shared_ptr<RealtimeRepositoryImpl> self,
                                                 std::shared_ptr<CardWatch<T>> piece, QString sessionCardId,
                                                 std::function<qm::Stream<T>(const QString&)> follow)
{
    std::optional<QString> sessionId;
    std::exception_ptr failure;
    try {
        const CardSession found = co_await self->sessionOfCard(sessionCardId);
        sessionId = found.sessionId;
    } catch (...) {
        failure = std::current_exception();
    }
    // The listener may have left during the lookup; starting the inner watch now would leave a
    // subscription that nobody cancels.
    if (piece->cancelled || piece->out.isClosed())
        co_return;
    if (failure) {
        piece->out.addError(failure);
        piece->out.close();
        co_return;
    }
    if (!sessionId) {
        piece->out.close();
        co_return;
    }
    // The piece holds this subscription, so a strong pointer in its callbacks would be a cycle.
    const std::weak_ptr<CardWatch<T>> weak = piece;
    piece->inner = follow(*sessionId).listen(
        [weak](const T& value) {
            if (const auto p = weak.lock(); p && !p->out.isClosed())
                p->out.add(value);
        },
        [weak](std::exception_ptr error) {
            if (const auto p = weak.lock(); p && !p->out.isClosed())
                p->out.addError(error);
        },
        [weak] {
            if (const auto p = weak.lock(); p && !p->out.isClosed())
                p->out.close();
        });
}

// Takes the session from m_cardSessions, filled by registerCard() and by earlier lookups, or else
// from the card's answers. A result from the map carries no answers. An ApiError is logged and
// gives an empty result, while any other exception goes to the caller.
QCoro::Task<CardSession> RealtimeRepositoryImpl::sessionOfCard(QString sessionCardId)
{
    if (const auto found = m_cardSessions.find(sessionCardId); found != m_cardSessions.end())
        co_return CardSession{.sessionId = QString(found->second)};
    QList<TeamAnswer> answers;
    std::exception_ptr failure;
    try {
        answers = co_await m_sessions->answers(sessionCardId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!isApiError(failure))
            std::rethrow_exception(failure);
        qDebug().noquote() << "realtime: finding the session of a card failed:" << qm::errorText(failure);
        co_return CardSession{};
    }
    // Nothing is remembered for a card without answers, so a later lookup asks the server again.
    if (answers.isEmpty())
        co_return CardSession{.answers = answers};
    // The first answer is enough, as the answers were asked for by one card.
    const QString sessionId = answers.first().sessionId();
    m_cardSessions[sessionCardId] = sessionId;
    co_return CardSession{.sessionId = sessionId, .answers = answers};
}

// Makes the session known in advance, which saves the lookup and lets a card be watched before it
// has any answers. A later call for the same card replaces the entry.
void RealtimeRepositoryImpl::registerCard(QString sessionCardId, QString sessionId)
{
    m_cardSessions[sessionCardId] = sessionId;
}

} // namespace qm
