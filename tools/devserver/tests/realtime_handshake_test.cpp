// The realtime endpoint's handshake seen from a raw socket: bad upgrades get a 400.

#include "server_fixture.h"

#include "qm/testsupport.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace devserver::test {
namespace {

using namespace std::chrono_literals;
using qm::test::runUntil;

struct RawClient {
    explicit RawClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool waitFor(const QByteArray& text, std::chrono::milliseconds bound = 5s)
    {
        return runUntil([&] { return received.contains(text); }, bound);
    }
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
};

const QByteArray kKey = "dGhlIHNhbXBsZSBub25jZQ==";

QByteArray upgrade(const QByteArray& extra, const QByteArray& method = "GET")
{
    return method + " /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n" + extra
        + "\r\n";
}

TEST(RealtimeHandshake, malformedUpgrades_areAnswered400)
{
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray error;
    };
    const std::vector<Case> cases{
        {"no key", upgrade("Sec-WebSocket-Version: 13\r\n"), "Sec-WebSocket-Key must be 16 bytes in base64"},
        {"short key", upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: c2hvcnQ=\r\n"),
         "Sec-WebSocket-Key must be 16 bytes in base64"},
        {"old version", upgrade("Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: " + kKey + "\r\n"),
         "only version 13 is spoken"},
        {"POST", upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\n", "POST"),
         "it must be an HTTP/1.1 GET"},
        {"no Connection upgrade",
         "GET /ws HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey
             + "\r\n\r\n",
         "it needs \\\"Upgrade: websocket\\\" and \\\"Connection: Upgrade\\\""},
    };
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    for (const Case& c : cases) {
        RawClient client(f.server->port());
        client.socket.write(c.request);
        ASSERT_TRUE(runUntil([&] { return client.closed; })) << c.name;
        EXPECT_TRUE(client.received.startsWith("HTTP/1.1 400 Bad Request\r\n")) << c.name << ": "
                                                                               << client.received.toStdString();
        EXPECT_TRUE(client.received.endsWith("\"bad WebSocket handshake: " + c.error + "\"}"))
            << c.name << ": " << client.received.toStdString();
    }
}

} // namespace
} // namespace devserver::test
