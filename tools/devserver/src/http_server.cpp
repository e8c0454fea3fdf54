#include "devserver/http_server.h"

#include <QDebug>
#include <QTcpSocket>

namespace devserver {

struct HttpServer::Connection {
    QByteArray buffer;
    bool upgradeChecked = false;
    bool closing = false;
};

HttpServer::HttpServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer()
{
    close();
}

bool HttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void HttpServer::close()
{
    m_server.close();
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto& [socket, connection] : connections) {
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

void HttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_connections.emplace(socket, std::make_unique<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void HttpServer::drop(QTcpSocket* socket)
{
    if (m_connections.erase(socket) == 0)
        return;
    socket->disconnect(this);
    socket->deleteLater();
}

void HttpServer::onReadyRead(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection& connection = *found->second;
    if (connection.closing)
        return;

    if (!connection.upgradeChecked && m_upgradeHook) {
        // Look without reading, so that a taken-over socket still holds the handshake.
        const QByteArray peeked = socket->peek(socket->bytesAvailable());
        const ParseResult head = parseRequest(peeked, m_limits);
        if (head.state == ParseResult::State::NeedMore)
            return;
        connection.upgradeChecked = true;
        if (head.state == ParseResult::State::Complete && head.request.isWebSocketUpgrade()) {
            HttpRequest request = head.request;
            request.peer = socket->peerAddress();
            socket->disconnect(this);
            m_connections.erase(found);
            if (m_upgradeHook(socket, request))
                return;
            // Declined: serve it as an ordinary request.
            auto declined = std::make_unique<Connection>();
            declined->upgradeChecked = true;
            m_connections.emplace(socket, std::move(declined));
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
            onReadyRead(socket);
            return;
        }
    }

    connection.buffer += socket->readAll();
    while (!connection.closing) {
        ParseResult parsed = parseRequest(connection.buffer, m_limits);
        if (parsed.state == ParseResult::State::NeedMore)
            return;
        if (parsed.state == ParseResult::State::Invalid) {
            socket->write(serialize(HttpResponse::error(parsed.errorStatus, parsed.errorMessage), false));
            connection.closing = true;
            socket->disconnectFromHost();
            return;
        }
        connection.buffer.remove(0, parsed.consumed);
        parsed.request.peer = socket->peerAddress();
        HttpResponse response;
        try {
            response = m_handler(parsed.request);
        } catch (const std::exception& error) {
            qDebug().noquote() << "devserver: handler failed:" << error.what();
            response = HttpResponse::error(500, QStringLiteral("internal server error"));
        }
        const bool keepAlive = parsed.request.keepAlive();
        socket->write(serialize(response, keepAlive));
        if (!keepAlive) {
            connection.closing = true;
            // May emit disconnected() at once, which drops the connection.
            socket->disconnectFromHost();
            return;
        }
    }
}

} // namespace devserver
