/*
 * Serves HTTP on the loopback address from one event loop, with a table of connections under
 * numeric ids. Arriving bytes lead to pump(), which parses and dispatches one request at a time;
 * the handler answers through an HttpReply, at once or later, and finishRequest() then lets the
 * pump go on. Timers, signals and replies carry ids and look the connection up again, so one that
 * has gone is simply not found. Except in close(), detach() takes a socket out of the table before
 * it is closed, lingers or is offered to the upgrade hook.
 */
#include "devserver/http_server.h"

#include <QDebug>
#include <QTcpSocket>

#include <algorithm>

#include <sys/socket.h>

namespace devserver {

namespace {

// The machine a connection comes from, as every limit per address counts it:
// any process may connect from any of 127.0.0.0/8 (or ::1), so all of them
// are one address.
QHostAddress machineOf(const QTcpSocket& socket)
{
    const QHostAddress peer = socket.peerAddress();
    return peer.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : peer;
}

} // namespace

// Held by shared pointer, so a function that has one may go on using the fields after a callback
// has removed the connection from the table.
struct HttpServer::Connection {
    quint64 id = 0;
    QTcpSocket* socket = nullptr;
    QHostAddress peer;
    QByteArray buffer;
    qsizetype parsed = 0;         // bytes of the buffer already served
    bool upgradeChecked = false;
    bool closing = false;         // no more requests are read
    // Set while pump() runs, so that a reply sent from inside the handler does not start a second
    // loop over the same buffer.
    bool pumping = false;
    quint64 answering = 0;        // the request being answered; 0 when none
    bool keepAlive = true;        // of the request being answered
    bool streaming = false;
    BodyFraming framing = BodyFraming::Length;
    bool continueSent = false;
    quint64 idleSince = 0;        // m_activity when last heard from or written to
    bool evictable = false;       // idle for ConnectionLimits::idleBeforeEviction
    bool slow = false;            // its request has been arriving that long
    // The idle and evictAfter timers are set anew with each activity between requests. The head
    // and slowAfter timers run from the first sight of an incomplete request and are not extended
    // by further bytes.
    qm::TimerHandle idle;
    qm::TimerHandle evictAfter;
    qm::TimerHandle head;
    qm::TimerHandle slowAfter;
};

// ---------------------------------------------------------------- HttpReply

void HttpReply::send(const HttpResponse& response)
{
    if (m_server)
        m_server->replySend(m_connection, m_request, response);
}

void HttpReply::start(const HttpResponse& head)
{
    if (m_server)
        m_server->replyStart(m_connection, m_request, head);
}

void HttpReply::write(const QByteArray& part)
{
    if (m_server)
        m_server->replyWrite(m_connection, m_request, part);
}

void HttpReply::end()
{
    if (m_server)
        m_server->replyEnd(m_connection, m_request);
}

// Turns false once the request is answered or its connection is gone, so the producer of a long
// stream can tell when to stop.
bool HttpReply::isOpen() const
{
    return m_server && m_server->answering(m_connection, m_request) != nullptr;
}

// ---------------------------------------------------------------- HttpServer

HttpServer::HttpServer(Handler handler, qm::Scheduler* scheduler, QObject* parent)
    : QObject(parent),
      m_handler(std::move(handler)),
      m_ownScheduler(scheduler ? nullptr : std::make_unique<qm::QtScheduler>()),
      m_scheduler(scheduler ? *scheduler : *m_ownScheduler)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    connect(&m_server, &QTcpServer::acceptError, this, &HttpServer::onAcceptError);
}

// Wraps the function in a handler that replies before it returns. An exception it throws reaches
// dispatch() like that of the other kind of handler.
HttpServer::HttpServer(ImmediateHandler handler, QObject* parent)
    : HttpServer(Handler([handler = std::move(handler)](const HttpRequest& request, HttpReply reply) {
                     reply.send(handler(request));
                 }),
                 nullptr, parent)
{
}

HttpServer::~HttpServer()
{
    close();
}

// Port 0 lets the system choose a free port, which port() then reports.
bool HttpServer::listen(quint16 port)
{
    // A burst of connections waits in the kernel's queue instead of having its
    // SYNs dropped (and retried a second or more later).
    m_server.setListenBacklogSize(1024);
    return m_server.listen(QHostAddress::LocalHost, port);
}

void HttpServer::close()
{
    m_server.close();
    m_acceptRetry.cancel();
    m_acceptPaused = false;
    // The tables are emptied and each socket's signals cut before it is aborted, so the
    // disconnected signal cannot come back and change a table during the loops. deleteLater()
    // allows a call from inside one of the socket's own signals.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto& [id, connection] : connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        connection->socket->deleteLater();
    }
    auto lingering = std::move(m_lingering);
    m_lingering.clear();
    for (auto& [socket, timer] : lingering) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

quint16 HttpServer::port() const
{
    return m_server.serverPort();
}

QString HttpServer::errorString() const
{
    return m_server.errorString();
}

void HttpServer::setUpgradeHook(UpgradeHook hook)
{
    m_upgradeHook = std::move(hook);
}

// Counts tracked connections only; lingering sockets and those taken by the upgrade hook are not
// in the sum.
qint64 HttpServer::unsentBytes() const
{
    qint64 total = 0;
    for (const auto& [id, connection] : m_connections)
        total += connection->socket->bytesToWrite();
    return total;
}

HttpServer::ConnectionPtr HttpServer::find(quint64 id) const
{
    const auto found = m_connections.find(id);
    return found == m_connections.end() ? nullptr : found->second;
}

// The guard behind each reply call: the request must still be the one being answered. A late write
// for request 5 therefore cannot land in the answer to request 6 on the same connection.
HttpServer::ConnectionPtr HttpServer::answering(quint64 id, quint64 request) const
{
    ConnectionPtr connection = find(id);
    return connection && connection->answering == request ? connection : nullptr;
}

// ---------------------------------------------------------------- accepting

void HttpServer::onNewConnection()
{
    const auto refuseFull = [this](QTcpSocket* socket, const QString& message) {
        HttpResponse full = HttpResponse::error(503, message);
        full.headers.append(std::pair<QByteArray, QByteArray>("Retry-After", "1"));
        refuse(socket, full);
    };
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const QHostAddress peer = machineOf(*socket);
        const auto fromPeer = std::count_if(m_connections.begin(), m_connections.end(),
                                            [&](const auto& entry) { return entry.second->peer == peer; });
        // A peer at its own limit can displace only one of its own connections, never another
        // peer's. That exchange leaves the total unchanged, so the overall limit needs no check in
        // this branch.
        if (fromPeer >= m_limits.maxConnectionsPerPeer) {
            if (!closeIdlest(peer)) {
                refuseFull(socket, QStringLiteral("too many open connections from this address; try again shortly"));
                continue;
            }
        } else if (static_cast<int>(m_connections.size()) >= m_limits.maxConnections && !closeIdlest()) {
            refuseFull(socket, QStringLiteral("too many open connections; try again shortly"));
            continue;
        }
        track(socket, false);
    }
}

// Candidates are connections with no request being answered that have been idle, or busy sending
// one request, for idleBeforeEviction. The lowest idleSince is the one unheard from longest. False
// means that none qualifies, and the caller refuses the newcomer.
bool HttpServer::closeIdlest(const std::optional<QHostAddress>& peer)
{
    ConnectionPtr idlest;
    for (const auto& [id, connection] : m_connections) {
        if (connection->answering == 0 && (connection->evictable || connection->slow) && (!peer || connection->peer == *peer)
            && (!idlest || connection->idleSince < idlest->idleSince))
            idlest = connection;
    }
    if (!idlest)
        return false;
    QTcpSocket* socket = detach(idlest->id);
    // disconnectFromHost() first waits for queued bytes to be written, which a peer that does not
    // read could hold up.
    if (socket->bytesToWrite() > 0)
        socket->abort();
    else
        socket->disconnectFromHost();
    socket->deleteLater();
    return true;
}

void HttpServer::onAcceptError()
{
    // QTcpServer stops accepting after a failed accept (no descriptors left,
    // mostly); served connections will close and free some, so try again soon.
    qDebug().noquote() << "devserver: accepting a connection failed:" << m_server.errorString()
                       << QStringLiteral("(accepting again in %1 ms)").arg(m_limits.acceptRetry.count());
    // When linger() has paused accepting in the meantime, the retry leaves it paused, and the end
    // of the lingering sockets resumes it.
    m_acceptRetry = m_scheduler.after(m_limits.acceptRetry, [this] {
        if (!m_acceptPaused)
            m_server.resumeAccepting();
    });
}

// The flag is true for a socket that the upgrade hook gave back, so that its handshake is not
// offered a second time. Such a socket gets a new id.
void HttpServer::track(QTcpSocket* socket, bool upgradeChecked)
{
    auto connection = std::make_shared<Connection>();
    connection->id = ++m_nextId;
    connection->socket = socket;
    connection->peer = machineOf(*socket);
    connection->upgradeChecked = upgradeChecked;
    const quint64 id = connection->id;
    // Qt stops reading from the network once this much waits unread, so a
    // client that pipelines without reading is slowed by TCP itself.
    socket->setReadBufferSize(m_limits.parse.maxHeadBytes + m_limits.parse.maxBodyBytes + 4096);
    m_connections.emplace(id, connection);
    connect(socket, &QTcpSocket::readyRead, this, [this, id] {
        if (ConnectionPtr live = find(id)) {
            touch(live);
            pump(live);
        }
    });
    // Pumps as well as reads do, because pump() may have stopped over unsent bytes and no further
    // readyRead need come.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, id] {
        if (ConnectionPtr live = find(id)) {
            touch(live);
            pump(live);
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); });
    touch(connection);
    // Bytes that arrived before the signals were connected need not raise readyRead again, so they
    // are served now.
    if (socket->bytesAvailable() > 0)
        pump(connection);
}

// Stops the timers, cuts the signals to this server and hands the socket to the caller, who must
// close or delete it. The closing flag ends a pump() that is still on the stack. An unknown id
// gives null.
QTcpSocket* HttpServer::detach(quint64 id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return nullptr;
    ConnectionPtr connection = found->second;
    m_connections.erase(found);
    connection->idle.cancel();
    connection->evictAfter.cancel();
    connection->head.cancel();
    connection->slowAfter.cancel();
    connection->closing = true;
    connection->socket->disconnect(this);
    return connection->socket;
}

void HttpServer::drop(quint64 id)
{
    if (QTcpSocket* socket = detach(id))
        socket->deleteLater();
}

// ---------------------------------------------------------------- closing

void HttpServer::refuse(QTcpSocket* socket, const HttpResponse& response)
{
    socket->write(serialize(response, false));
    linger(socket);
}

// Lets the queued reply go out, then closes the sending side and discards input until the peer
// closes or the time is up. Closing at once with input unread would make TCP send a reset, which
// can destroy the reply before the client has read it.
void HttpServer::linger(QTcpSocket* socket)
{
    // Both the timer and the disconnected signal lead here; the erase lets only the first one
    // through.
    const auto forget = [this, socket] {
        if (m_lingering.erase(socket) == 0)
            return;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        // Accepting resumes once the closing sockets are down to half.
        if (m_acceptPaused && static_cast<int>(m_lingering.size()) <= m_limits.maxConnections / 2) {
            m_acceptPaused = false;
            m_server.resumeAccepting();
        }
    };
    // Waits for Qt's own buffer to empty, since an earlier shutdown would cut the reply short. The
    // receiving side stays open.
    const auto shutDownWhenSent = [socket] {
        if (socket->bytesToWrite() == 0 && socket->socketDescriptor() >= 0)
            ::shutdown(static_cast<int>(socket->socketDescriptor()), SHUT_WR);
    };
    m_lingering[socket] = m_scheduler.after(m_limits.linger, forget);
    connect(socket, &QTcpSocket::readyRead, this, [socket] { socket->readAll(); });
    connect(socket, &QTcpSocket::bytesWritten, this, shutDownWhenSent);
    connect(socket, &QTcpSocket::disconnected, this, forget);
    // Called directly too, in case everything has been written already and no bytesWritten signal
    // follows.
    shutDownWhenSent();
    socket->readAll();
    // As many closing as open: a client is opening connections only to be
    // refused. Refusing costs the event thread; leave the rest in the
    // kernel's queue until these are gone.
    if (!m_acceptPaused && static_cast<int>(m_lingering.size()) >= m_limits.maxConnections) {
        m_acceptPaused = true;
        m_server.pauseAccepting();
    }
}

// Detaching first means that requests waiting behind this one are not parsed any more.
void HttpServer::closeAfterReply(const ConnectionPtr& connection, const HttpResponse& response)
{
    if (QTcpSocket* socket = detach(connection->id)) {
        socket->write(serialize(response, false));
        linger(socket);
    }
}

void HttpServer::armRequestTimer(const ConnectionPtr& connection)
{
    // Each look at an incomplete request comes through here, and a running timer is left alone.
    // The limit thus covers the whole request, body included, and sending it byte by byte gains no
    // time.
    if (connection->head.isActive())
        return;
    const quint64 id = connection->id;
    const auto limit = m_limits.headTimeout;
    connection->head = m_scheduler.after(limit, [this, id, limit] {
        if (ConnectionPtr live = find(id); live && live->answering == 0)
            closeAfterReply(live, HttpResponse::error(408, QStringLiteral("request not complete within %1 ms")
                                                               .arg(limit.count())));
    });
    connection->slowAfter = m_scheduler.after(m_limits.idleBeforeEviction, [this, id] {
        if (ConnectionPtr live = find(id))
            live->slow = live->answering == 0;
    });
}

void HttpServer::touch(const ConnectionPtr& connection)
{
    // While a request is being answered the wait is the handler's and not the client's, so the
    // idle clocks stay off.
    if (connection->closing || connection->answering != 0)
        return;
    // A counter and not a time: comparing two values tells which connection was active more
    // recently, not for how long.
    connection->idleSince = ++m_activity;
    connection->evictable = false;
    const quint64 id = connection->id;
    connection->evictAfter = m_scheduler.after(m_limits.idleBeforeEviction, [this, id] {
        if (ConnectionPtr live = find(id))
            live->evictable = live->answering == 0;
    });
    connection->idle = m_scheduler.after(m_limits.idleTimeout, [this, id] {
        ConnectionPtr live = find(id);
        if (!live || live->answering != 0)
            return;
        QTcpSocket* socket = detach(id);
        // Replies still queued mean a peer that stopped reading: nothing will flush them.
        if (socket->bytesToWrite() > 0)
            socket->abort();
        else
            socket->disconnectFromHost();
        socket->deleteLater();
    });
}

// ---------------------------------------------------------------- reading

bool HttpServer::offerUpgrade(const ConnectionPtr& connection)
{
    QTcpSocket* socket = connection->socket;
    // Look without reading, so that a taken-over socket still holds the handshake.
    const ParseResult head = parseRequest(socket->peek(socket->bytesAvailable()), m_limits.parse);
    if (head.state == ParseResult::State::NeedMore) {
        // A head that waits for "100 Continue" has a body: no upgrade, and
        // the reading below answers it.
        connection->upgradeChecked = head.expectsContinue;
        if (head.headStarted)
            armRequestTimer(connection);
        return false;
    }
    connection->upgradeChecked = true;
    if (head.state != ParseResult::State::Complete || !head.request.isWebSocketUpgrade())
        return false;
    HttpRequest request = head.request;
    request.peer = machineOf(*socket);
    // Detached while the hook decides, so that a taken socket is the hook's alone.
    detach(connection->id);
    const Upgrade upgrade = m_upgradeHook(socket, request);
    if (upgrade.outcome == Upgrade::Outcome::Taken)
        return true;
    if (upgrade.outcome == Upgrade::Outcome::Refused) {
        socket->read(head.consumed);
        socket->write(serialize(upgrade.refusal, false));
        linger(socket);
        return true;
    }
    // The hook declined, so the socket becomes an ordinary connection and its request is read in
    // the usual way, which needs the hook to have left the bytes unread. track() starts a pump of
    // its own and the calling one ends.
    track(socket, true);
    return true;
}

// Runs until the bytes run out, an answer is pending or a limit stops it. A reply sent inside the
// handler calls back here through finishRequest(); the flag turns that call away, and this loop
// goes on because nothing is being answered any more.
void HttpServer::pump(const ConnectionPtr& connection)
{
    if (connection->pumping)
        return;
    connection->pumping = true;
    QTcpSocket* socket = connection->socket;
    const qsizetype maxBuffered = m_limits.parse.maxHeadBytes + m_limits.parse.maxBodyBytes + 4;
    // Pipelined requests of one connection are served a few per turn of the
    // event loop, so that the other connections are served between them.
    constexpr int kRequestsPerTurn = 2;
    int served = 0;
    bool needMore = connection->buffer.size() == connection->parsed;
    while (!connection->closing && connection->answering == 0) {
        if (!connection->upgradeChecked && m_upgradeHook) {
            if (offerUpgrade(connection) || !connection->upgradeChecked)
                break;
        }
        // Back-pressure: nothing more is read while the peer leaves our replies unread.
        if (socket->bytesToWrite() > m_limits.maxUnsentBytes)
            break;
        // The count starts afresh with each call: five buffered requests that are answered at once
        // are served as 2, 2 and 1. The queued call looks the id up again, as the connection may
        // be gone by then.
        if (served == kRequestsPerTurn) {
            const quint64 id = connection->id;
            QMetaObject::invokeMethod(
                this,
                [this, id] {
                    if (ConnectionPtr live = find(id))
                        pump(live);
                },
                Qt::QueuedConnection);
            break;
        }
        // Read only when what is buffered is not a whole request; the part
        // already served is dropped first, so the rest moves once per read.
        if (needMore) {
            if (socket->bytesAvailable() == 0)
                break;
            // With 300 bytes buffered and 200 of them served, the last 100 move to the front and
            // reading continues behind them.
            connection->buffer.remove(0, connection->parsed);
            connection->parsed = 0;
            const qsizetype room = maxBuffered - connection->buffer.size();
            if (room <= 0)
                break;
            connection->buffer += socket->read(room);
        }

        // A view without a copy, valid only until the buffer changes. The parser copies what it
        // keeps, so the request outlives it.
        const QByteArray unparsed = QByteArray::fromRawData(connection->buffer.constData() + connection->parsed,
                                                            connection->buffer.size() - connection->parsed);
        ParseResult parsed = parseRequest(unparsed, m_limits.parse);
        if (parsed.state == ParseResult::State::NeedMore) {
            if (parsed.headStarted)
                armRequestTimer(connection);
            // The request is parsed again with each arrival; the flag keeps the interim reply to
            // one per request.
            if (parsed.expectsContinue && !connection->continueSent) {
                connection->continueSent = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            // A partial request left in the buffer gets a read and another try. Waiting for the
            // next signal is right only after a read that left the socket empty.
            if (needMore && socket->bytesAvailable() == 0)
                break;
            needMore = true;
            continue;
        }
        // The request has arrived in full or is refused, so its arrival no longer needs a limit.
        connection->head.cancel();
        connection->slowAfter.cancel();
        connection->slow = false;
        if (parsed.state == ParseResult::State::Invalid) {
            closeAfterReply(connection, HttpResponse::error(parsed.errorStatus, parsed.errorMessage));
            break;
        }
        // Moved past the request before the handler runs, so that the pump resumes at the next one
        // whenever the reply comes.
        connection->parsed += parsed.consumed;
        needMore = connection->parsed == connection->buffer.size();
        connection->continueSent = false;
        parsed.request.peer = machineOf(*socket);
        ++served;
        dispatch(connection, std::move(parsed.request));
    }
    connection->pumping = false;
}

// The request id and the keep-alive choice are stored before the handler is called, because the
// reply may be sent during that call and needs both.
void HttpServer::dispatch(const ConnectionPtr& connection, HttpRequest request)
{
    const quint64 requestId = ++m_nextRequest;
    connection->answering = requestId;
    connection->keepAlive = request.keepAlive();
    connection->idle.cancel();
    connection->evictAfter.cancel();
    connection->evictable = false;
    const HttpReply reply(this, connection->id, requestId);
    try {
        m_handler(request, reply);
    } catch (const std::exception& error) {
        qDebug().noquote() << "devserver: handler failed:" << error.what();
        // If the handler had already answered before it threw, the id no longer matches and this
        // reply is dropped.
        replySend(connection->id, requestId, HttpResponse::error(500, QStringLiteral("internal server error")));
    }
}

// ---------------------------------------------------------------- answering

void HttpServer::finishRequest(const ConnectionPtr& connection)
{
    connection->answering = 0;
    connection->streaming = false;
    // Requests still waiting on such a connection are discarded along with it.
    if (!connection->keepAlive) {
        if (QTcpSocket* socket = detach(connection->id))
            linger(socket);
        return;
    }
    touch(connection);
    // Later requests of the connection wait for this one; go on with them
    // (from inside the handler, the running pump goes on by itself).
    pump(connection);
}

void HttpServer::replySend(quint64 id, quint64 request, const HttpResponse& response)
{
    ConnectionPtr connection = answering(id, request);
    if (!connection || connection->streaming)
        return;
    // Written before the request is finished, because finishing may detach the socket or start on
    // the next request.
    connection->socket->write(serialize(response, connection->keepAlive));
    finishRequest(connection);
}

// Writes the head alone; a body set on the response is not sent. From here on replySend() is
// ignored for this request, and only replyWrite() and replyEnd() continue it.
void HttpServer::replyStart(quint64 id, quint64 request, const HttpResponse& head)
{
    ConnectionPtr connection = answering(id, request);
    if (!connection || connection->streaming)
        return;
    connection->streaming = true;
    // Without chunks (HTTP/1.0) only the end of the connection ends the body.
    const bool chunked = connection->keepAlive;
    // An HTTP/1.1 request with "Connection: close" gets the unchunked form too.
    connection->framing = chunked ? BodyFraming::Chunked : BodyFraming::Close;
    connection->socket->write(serializeHead(head, connection->keepAlive, connection->framing));
}

void HttpServer::replyWrite(quint64 id, quint64 request, const QByteArray& part)
{
    ConnectionPtr connection = answering(id, request);
    // An empty part would be written as a chunk of size 0, which is the mark that ends the body.
    if (!connection || !connection->streaming || part.isEmpty())
        return;
    QTcpSocket* socket = connection->socket;
    // Chunk sizes are hexadecimal: a part of 26 bytes is announced as "1a".
    if (connection->framing == BodyFraming::Chunked)
        socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
    else
        socket->write(part);
    // A stream nobody reads is not kept up.
    if (socket->bytesToWrite() > m_limits.maxUnsentBytes) {
        // After this the reply counts as closed: isOpen() gives false and later writes are
        // ignored.
        detach(id);
        socket->abort();
        socket->deleteLater();
    }
}

void HttpServer::replyEnd(quint64 id, quint64 request)
{
    ConnectionPtr connection = answering(id, request);
    if (!connection || !connection->streaming)
        return;
    // The zero-size chunk ends the body and the connection can go on. Without chunks, clearing
    // keepAlive makes finishRequest() shut the connection, and that end marks the end of the body.
    if (connection->framing == BodyFraming::Chunked)
        connection->socket->write("0\r\n\r\n");
    else
        connection->keepAlive = false;
    finishRequest(connection);
}

} // namespace devserver
