#include "support/scripted_server.h"

#include "qm/testsupport.h"

#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using qm::test::eventStreamHead;
using qm::test::ScriptedServer;

namespace scripted_server_test {

// A raw client connection to the server.
struct RawClient {
    explicit RawClient(const ScriptedServer& server)
    {
        const QUrl url(server.baseUrl());
        socket.connectToHost(url.host(), quint16(url.port()));
    }
    bool connected()
    {
        return qm::test::runUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void sendRequest() { socket.write("POST /facilitate/stream HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"); }

    QTcpSocket socket;
};

// The drop counts the requests the client gave up on: a spare connection an
// HTTP client opens and closes unused is none, nor is one the server ended.
TEST(ScriptedServer, countsTheRequestsTheClientDropped)
{
    ScriptedServer server;
    server.hang();
    RawClient spare(server);
    RawClient abandoned(server);
    ASSERT_TRUE(spare.connected());
    ASSERT_TRUE(abandoned.connected());
    abandoned.sendRequest();
    ASSERT_TRUE(qm::test::runUntil([&] { return server.requests().size() == 1; }));
    server.play({{0ms, eventStreamHead()}});
    RawClient answered(server);
    ASSERT_TRUE(answered.connected());
    answered.sendRequest();
    ASSERT_TRUE(qm::test::runUntil([&] { return server.requests().size() == 2; }));
    // The server ended the answered one; the other two are open.
    ASSERT_TRUE(qm::test::runUntil([&] { return server.openConnections() == 2; }));

    spare.socket.abort();
    abandoned.socket.abort();

    ASSERT_TRUE(qm::test::runUntil([&] { return server.openConnections() == 0; }));
    EXPECT_EQ(server.droppedByClient(), 1);
}

} // namespace scripted_server_test
