#pragma once
// A small HTTP/1.1 server on the loopback interface: keep-alive, Content-Length
// request bodies, replies given at once or later (and bodies streamed in
// parts), and a hook that takes over upgrade requests (the realtime WebSocket
// shares the port).
//
// One client cannot hold the server for the others: at the cap on open
// connections a new one takes the place of the one that has waited longest
// for its client, if that has waited a while (idle keep-alive connections
// may be closed at any time), else it is refused with a 503; a
// connection that says nothing for a while is closed, a request head must arrive within a time limit (else 408), a
// connection whose replies are not being read is not read from either (so
// pipelined requests wait in the network instead of in memory), a failed
// accept (out of descriptors) pauses accepting for a moment instead of
// stopping it, and a flood of connections only to be refused pauses accepting
// until the refused ones are closed. Requests of one connection are answered one at a time, in
// order.

#include "devserver/http_message.h"

#include "qm/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTcpSocket;

namespace devserver {

struct ConnectionLimits {
    ParseLimits parse;
    // Open connections, upgraded ones not counted.
    int maxConnections = 128;
    // Open connections from one address, so that one client cannot take all
    // of them (past it a new one takes the place of one of that address's
    // own, as at the cap, else 503).
    int maxConnectionsPerPeer = 96;
    // How long a connection must have waited for its client before a new
    // connection at the cap may take its place (so a flood of new sockets
    // cannot push out clients that are talking). A connection whose request
    // has been arriving for this long may give way too, however often its
    // bytes trickle in: a real request arrives at once.
    std::chrono::milliseconds idleBeforeEviction{1000};
    // Silence in both directions while no request is being answered.
    std::chrono::milliseconds idleTimeout{30000};
    // From the first byte of a request until all of it (head and body) is in;
    // past it the request is answered 408.
    std::chrono::milliseconds headTimeout{10000};
    // Reply bytes the peer has not taken yet past which nothing more is read.
    qint64 maxUnsentBytes = 1024 * 1024;
    // How long accepting pauses after a failed accept.
    std::chrono::milliseconds acceptRetry{250};
    // How long a closing connection waits for its peer to finish, so that
    // request bytes still arriving do not turn the last reply into a reset.
    std::chrono::milliseconds linger{1000};
};

class HttpServer;

// The answer to one request, now or later. Copies refer to the same request;
// once it is answered, or its connection is gone, the calls do nothing.
class HttpReply {
public:
    HttpReply() = default;

    void send(const HttpResponse& response);
    // A body sent in parts as it is made: the head now (its body is not
    // sent), then write() each part and end().
    void start(const HttpResponse& head);
    void write(const QByteArray& part);
    void end();
    // Whether the request still waits for (the rest of) its answer.
    bool isOpen() const;

private:
    friend class HttpServer;
    HttpReply(HttpServer* server, quint64 connection, quint64 request)
        : m_server(server), m_connection(connection), m_request(request)
    {
    }

    QPointer<HttpServer> m_server;
    quint64 m_connection = 0;
    quint64 m_request = 0;
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequest&, HttpReply)>;
    // A handler that answers every request at once.
    using ImmediateHandler = std::function<HttpResponse(const HttpRequest&)>;

    // What an upgrade hook did with a request.
    struct Upgrade {
        enum class Outcome { Taken, Declined, Refused };
        Outcome outcome = Outcome::Declined;
        HttpResponse refusal;     // Refused: the reply, after which the connection closes

        static Upgrade taken() { return {Outcome::Taken, {}}; }
        static Upgrade declined() { return {Outcome::Declined, {}}; }
        static Upgrade refused(HttpResponse reply) { return {Outcome::Refused, std::move(reply)}; }
    };
    // Called for the first request of a connection when it asks for an upgrade.
    // The request's bytes are still unread in the socket, so a WebSocket server
    // can read the handshake itself (QWebSocketServer::handleConnection).
    // Taken hands the socket over: the hook owns it from then on. Declined lets
    // the request be answered as plain HTTP.
    using UpgradeHook = std::function<Upgrade(QTcpSocket* socket, const HttpRequest& request)>;

    // The scheduler runs the time limits (none: Qt timers) and must outlive the server.
    explicit HttpServer(Handler handler, qm::Scheduler* scheduler = nullptr, QObject* parent = nullptr);
    explicit HttpServer(ImmediateHandler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port);
    void close();
    quint16 port() const;
    QString errorString() const;

    void setUpgradeHook(UpgradeHook hook);
    void setLimits(const ConnectionLimits& limits) { m_limits = limits; }
    const ConnectionLimits& limits() const { return m_limits; }

    // Connections being served (refused and closing ones not counted).
    int connectionCount() const { return static_cast<int>(m_connections.size()); }
    // Reply bytes queued for all connections and not yet taken by the network.
    qint64 unsentBytes() const;

private:
    friend class HttpReply;
    struct Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;

    void onNewConnection();
    void onAcceptError();
    // Closes the connection waiting longest for its client; false when every
    // connection is being answered.
    // At a cap: closes the connection (of that address, when given) that has
    // waited longest for its client, or whose request has been arriving too long.
    bool closeIdlest(const std::optional<QHostAddress>& peer = std::nullopt);
    void track(QTcpSocket* socket, bool upgradeChecked);
    void refuse(QTcpSocket* socket, const HttpResponse& response);
    void pump(const ConnectionPtr& connection);
    bool offerUpgrade(const ConnectionPtr& connection);
    void dispatch(const ConnectionPtr& connection, HttpRequest request);
    void finishRequest(const ConnectionPtr& connection);
    void closeAfterReply(const ConnectionPtr& connection, const HttpResponse& response);
    void armRequestTimer(const ConnectionPtr& connection);
    void touch(const ConnectionPtr& connection);
    // Stops serving the connection and gives its socket back (not deleted).
    QTcpSocket* detach(quint64 id);
    void drop(quint64 id);
    void linger(QTcpSocket* socket);
    ConnectionPtr find(quint64 id) const;
    ConnectionPtr answering(quint64 id, quint64 request) const;

    void replySend(quint64 id, quint64 request, const HttpResponse& response);
    void replyStart(quint64 id, quint64 request, const HttpResponse& head);
    void replyWrite(quint64 id, quint64 request, const QByteArray& part);
    void replyEnd(quint64 id, quint64 request);

    Handler m_handler;
    UpgradeHook m_upgradeHook;
    ConnectionLimits m_limits;
    std::unique_ptr<qm::QtScheduler> m_ownScheduler;
    qm::Scheduler& m_scheduler;
    QTcpServer m_server;
    qm::TimerHandle m_acceptRetry;
    std::map<quint64, ConnectionPtr> m_connections;
    std::map<QTcpSocket*, qm::TimerHandle> m_lingering;
    quint64 m_nextId = 0;
    quint64 m_nextRequest = 0;
    quint64 m_activity = 0;
    // Paused while too many refused sockets are still closing.
    bool m_acceptPaused = false;
};

} // namespace devserver
