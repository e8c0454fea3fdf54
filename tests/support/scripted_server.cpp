/*
 * Answers each HTTP request on a local port with a scripted list of byte chunks, so a test decides
 * what arrives and when. A connection copies the script that play() last set once its request has
 * been parsed whole, then a self-calling step waits out each chunk's delay and writes its bytes.
 * The step and the disconnected handler share the connection's flags, which stop the script when
 * the client leaves and tell a client's close from the server's own.
 */
#include "support/scripted_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace qm::test {

struct ScriptedServer::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    bool answered = false;
    bool scriptDone = false;
    // Set just before the server hangs up, so the disconnected handler does not count that close
    // as a drop by the client.
    bool closedByServer = false;
    bool ended = false;
    // The script as it stood when the request arrived.
    std::vector<Chunk> chunks;
    bool holdOpen = false;
    std::size_t next = 0;
    qm::TimerHandle wait;
};

ScriptedServer::ScriptedServer(qm::Scheduler* scheduler) : m_scheduler(scheduler)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] { onConnection(); });
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("scripted server cannot listen");
}

ScriptedServer::~ScriptedServer()
{
    m_server.close();
    for (auto& connection : m_connections) {
        if (connection->socket) {
            // The handlers go first: abort() can emit disconnected, which would otherwise count a
            // drop during teardown.
            connection->socket->disconnect();
            connection->socket->abort();
            connection->socket->deleteLater();
        }
    }
}

QString ScriptedServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

int ScriptedServer::openConnections() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const std::unique_ptr<Connection>& connection) { return !connection->ended; }));
}

void ScriptedServer::play(std::vector<Chunk> chunks, bool holdOpen)
{
    m_chunks = std::move(chunks);
    m_holdOpen = holdOpen;
}

void ScriptedServer::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_connections.push_back(std::make_unique<Connection>());
        Connection* connection = m_connections.back().get();
        connection->socket = socket;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, connection] {
            if (connection->answered && !connection->closedByServer)
                ++m_droppedByClient;
            connection->scriptDone = true;
            connection->ended = true;
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] {
            // A request may come in pieces, so the whole buffer is parsed again at each read until
            // it is complete. Bytes after that are buffered but get no answer.
            connection->buffer += connection->socket->readAll();
            if (connection->answered)
                return;
            const devserver::ParseResult parsed = devserver::parseRequest(connection->buffer);
            if (parsed.state != devserver::ParseResult::State::Complete)
                return;
            connection->answered = true;
            connection->chunks = m_chunks;
            connection->holdOpen = m_holdOpen;
            m_requests.push_back(parsed.request);
            // Plays the chunks one after the other, each after its delay.
            auto step = std::make_shared<std::function<void()>>();
            *step = [this, connection, step] {
                if (connection->scriptDone)
                    return;
                // An empty script ends at the first step: with holdOpen, as from hang(), the
                // client gets an open connection and no bytes; without it, a close and no reply.
                if (connection->next >= connection->chunks.size()) {
                    connection->scriptDone = true;
                    if (!connection->holdOpen) {
                        connection->closedByServer = true;
                        connection->socket->disconnectFromHost();
                    }
                    return;
                }
                const Chunk& chunk = connection->chunks[connection->next];
                const auto write = [this, connection, step] {
                    // The client may have left during the delay, so the flag is checked again
                    // before the write.
                    if (connection->scriptDone)
                        return;
                    const Chunk& due = connection->chunks[connection->next++];
                    connection->socket->write(due.bytes);
                    connection->socket->flush();
                    ++m_chunksWritten;
                    (*step)();
                };
                // Without a scheduler even a zero delay passes through the event loop. With one,
                // delays of 0, 0 and 50 ms write two chunks in the same call and leave the third
                // waiting.
                if (!m_scheduler)
                    QTimer::singleShot(chunk.delay, connection->socket, write);
                else if (chunk.delay.count() > 0)
                    connection->wait = m_scheduler->after(chunk.delay, write);
                else
                    write();
            };
            (*step)();
        });
    }
}

QByteArray eventStreamHead(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " " + devserver::reasonPhrase(status)
        + "\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

} // namespace qm::test
