/*
 * Accepts loopback connections, opens one upstream connection for each, and copies bytes both
 * ways. The socket events all lead to the pump, which does nothing while frozen, so bytes wait in
 * the sockets until the thaw pumps each pair again.
 */
#include "support/freezable_proxy.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <stdexcept>

namespace qm::test {

// A pair stays in the list until the proxy is destroyed, even after both sides ended, so the raw
// pointers held by the signal handlers stay valid.
struct FreezableProxy::Pair {
    QTcpSocket* client = nullptr;
    QTcpSocket* upstream = nullptr;
    bool clientEnded = false;
    bool upstreamEnded = false;
};

FreezableProxy::FreezableProxy(quint16 upstreamPort) : m_upstreamPort(upstreamPort)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("freezable proxy cannot listen");
}

FreezableProxy::~FreezableProxy()
{
    // The handlers come off first, because aborting an open socket emits disconnected, which would
    // run the pump in the middle of the teardown.
    for (const auto& pair : m_pairs) {
        pair->client->disconnect(this);
        pair->upstream->disconnect(this);
        pair->client->abort();
        pair->upstream->abort();
        delete pair->client;
        delete pair->upstream;
    }
}

QString FreezableProxy::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void FreezableProxy::freeze()
{
    m_frozen = true;
}

void FreezableProxy::thaw()
{
    m_frozen = false;
    // A pump may end a pair and so change the list: go by index over a copy.
    std::vector<Pair*> pairs;
    for (const auto& pair : m_pairs)
        pairs.push_back(pair.get());
    // Bytes already waiting raise no new readyRead by themselves, so each pair is pumped by hand.
    for (Pair* pair : pairs)
        pump(*pair);
}

void FreezableProxy::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        client->setParent(nullptr);
        auto pair = std::make_unique<Pair>();
        pair->client = client;
        pair->upstream = new QTcpSocket();
        Pair* raw = pair.get();
        m_pairs.push_back(std::move(pair));
        for (QTcpSocket* side : {raw->client, raw->upstream}) {
            QObject::connect(side, &QTcpSocket::readyRead, this, [this, raw] { pump(*raw); });
            QObject::connect(side, &QTcpSocket::connected, this, [this, raw] { pump(*raw); });
            QObject::connect(side, &QTcpSocket::disconnected, this, [this, raw, side] {
                (side == raw->client ? raw->clientEnded : raw->upstreamEnded) = true;
                pump(*raw);
            });
        }
        raw->upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
    }
}

void FreezableProxy::pump(Pair& pair)
{
    if (m_frozen)
        return;
    // Bytes that arrive before the upstream connects stay buffered in the client socket, and the
    // upstream's connected signal pumps them.
    if (pair.upstream->state() == QAbstractSocket::ConnectedState && pair.client->bytesAvailable() > 0)
        pair.upstream->write(pair.client->readAll());
    if (pair.client->state() == QAbstractSocket::ConnectedState && pair.upstream->bytesAvailable() > 0)
        pair.client->write(pair.upstream->readAll());
    if (!pair.clientEnded && !pair.upstreamEnded)
        return;
    // One side ended: the other ends once it has what was left for it.
    if (pair.clientEnded)
        pair.upstream->disconnectFromHost();
    // disconnectFromHost sends what is still queued for writing before it closes, so the last
    // bytes written above are not cut off.
    if (pair.upstreamEnded)
        pair.client->disconnectFromHost();
}

} // namespace qm::test
