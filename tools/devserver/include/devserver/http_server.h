#pragma once
// A small HTTP/1.1 server on the loopback interface: keep-alive, Content-Length
// bodies, one handler for every request, and a hook that takes over upgrade
// requests (the realtime WebSocket shares the port).

#include "devserver/http_message.h"

#include <QObject>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <unordered_map>

class QTcpSocket;

namespace devserver {

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    // Called for the first request of a connection when it asks for an upgrade.
    // The request's bytes are still unread in the socket, so a WebSocket server
    // can read the handshake itself (QWebSocketServer::handleConnection).
    // Returning true hands the socket over: the hook owns it from then on.
    // Returning false lets the request be answered as plain HTTP.
    using UpgradeHook = std::function<bool(QTcpSocket* socket, const HttpRequest& request)>;

    explicit HttpServer(Handler handler, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port);
    void close();
    quint16 port() const;
    QString errorString() const;

    void setUpgradeHook(UpgradeHook hook);
    void setLimits(const ParseLimits& limits) { m_limits = limits; }

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void drop(QTcpSocket* socket);

    Handler m_handler;
    UpgradeHook m_upgradeHook;
    ParseLimits m_limits;
    QTcpServer m_server;
    std::unordered_map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
};

} // namespace devserver
