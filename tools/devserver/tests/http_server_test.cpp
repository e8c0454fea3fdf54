/*
 * Runs a real HttpServer on a port picked by the system and talks to it over loopback sockets.
 * Most tests give it a handler that echoes the request, so the reply shows what the server
 * understood, and then wait for the expected text or for the connection to close. The last two
 * install an upgrade hook, which sees the socket before the handler does and either takes it over
 * or declines it. A server has to listen before a client is made, since the client needs its port.
 */
#include "devserver/http_server.h"
#include "server_fixture.h"

#include "qm/testsupport.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

namespace devserver {
namespace {

using qm::test::runUntil;
using test::RawClient;

// A raw client: sends bytes, collects what comes back.
HttpResponse echoPath(const HttpRequest& request)
{
    // The reply reads "METHOD path body". Without a body it ends in a space, which is why the
    // tests wait for texts such as "GET /two ".
    return HttpResponse::raw(200, "text/plain", request.method + ' ' + request.path().toUtf8() + ' ' + request.body);
}

TEST(HttpServer, listensOnLoopbackAndPicksAFreePort)
{
    HttpServer server(echoPath);
    // Port 0 asks the system for a free port, so port() has to report the one really bound and not
    // the 0 passed in.
    ASSERT_TRUE(server.listen(0));
    EXPECT_NE(server.port(), 0);
}

TEST(HttpServer, keepAlive_servesSeveralRequestsOnOneConnection)
{
    HttpServer server(echoPath);
    ASSERT_TRUE(server.listen(0));
    RawClient client(server.port());
    client.socket.write("POST /one HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc");
    ASSERT_TRUE(client.waitFor("POST /one abc"));
    // Sent on the same socket after the first reply has come back. Its Connection header ends the
    // keep-alive, so the server must answer first and then close.
    client.socket.write("GET /two HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(client.waitFor("GET /two "));
    EXPECT_TRUE(runUntil([&] { return client.closed; }));
    EXPECT_EQ(client.received.count("HTTP/1.1 200 OK"), 2);
}

TEST(HttpServer, bodyInPieces_isAnsweredOnceComplete)
{
    HttpServer server(echoPath);
    ASSERT_TRUE(server.listen(0));
    RawClient client(server.port());
    client.socket.write("POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 6\r\n\r\nabc");
    // Waits until the first piece has left the client's write buffer. Without this, both writes
    // could go out together and the test would no longer exercise a body that arrives in parts.
    ASSERT_TRUE(runUntil([&] { return client.socket.state() == QAbstractSocket::ConnectedState
                                      && client.socket.bytesToWrite() == 0; }));
    client.socket.write("def");
    EXPECT_TRUE(client.waitFor("POST /p abcdef"));
    // One reply: the first piece was not taken for a whole request.
    EXPECT_EQ(client.received.count("HTTP/1.1 "), 1);
}

TEST(HttpServer, malformedRequest_getsA400AndTheConnectionCloses)
{
    HttpServer server(echoPath);
    ASSERT_TRUE(server.listen(0));
    RawClient client(server.port());
    // One word where a request line needs three. The client gets its explanation as JSON before
    // the connection closes, as nothing tells where a next request would begin after a malformed
    // one.
    client.socket.write("HELLO\r\n\r\n");
    ASSERT_TRUE(client.waitFor("\"error\":\"malformed request line\""));
    EXPECT_TRUE(client.received.startsWith("HTTP/1.1 400 Bad Request"));
    EXPECT_TRUE(runUntil([&] { return client.closed; }));
}

TEST(HttpServer, failingHandler_answers500)
{
    // The return type is spelled out because a body that just throws would otherwise be deduced to
    // return void. The expected reply is a fixed text, not the "boom" of the exception.
    HttpServer server([](const HttpRequest&) -> HttpResponse { throw std::runtime_error("boom"); });
    ASSERT_TRUE(server.listen(0));
    RawClient client(server.port());
    client.socket.write("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_TRUE(client.waitFor("{\"error\":\"internal server error\"}"));
}

TEST(HttpServer, upgradeHook_getsTheSocketWithTheHandshakeUnread)
{
    HttpServer server(echoPath);
    QWebSocketServer sockets(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    QString seenPath;
    // QWebSocketServer reads the handshake from the socket itself, so the HTTP server must leave
    // those bytes in place when it calls the hook. If it had consumed them, the handshake would
    // never finish and the client would not connect. The taken() result tells the server that the
    // socket now belongs to someone else.
    server.setUpgradeHook([&](QTcpSocket* socket, const HttpRequest& request) {
        seenPath = request.path();
        sockets.handleConnection(socket);
        return HttpServer::Upgrade::taken();
    });
    // nextPendingConnection() hands ownership to the caller, so the peers are collected here and
    // deleted at the end.
    QList<QWebSocket*> accepted;
    QObject::connect(&sockets, &QWebSocketServer::newConnection, [&] {
        QWebSocket* peer = sockets.nextPendingConnection();
        accepted.append(peer);
        // The peer is also the context object, which drops the connection when it is deleted.
        QObject::connect(peer, &QWebSocket::textMessageReceived, peer,
                         [peer](const QString& text) { peer->sendTextMessage(QStringLiteral("echo ") + text); });
    });
    ASSERT_TRUE(server.listen(0));

    QWebSocket client;
    QString reply;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) { reply = text; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.port())));
    ASSERT_TRUE(runUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    client.sendTextMessage(QStringLiteral("ping"));
    EXPECT_TRUE(runUntil([&] { return !reply.isEmpty(); }));
    EXPECT_EQ(reply, QStringLiteral("echo ping"));
    EXPECT_EQ(seenPath, QStringLiteral("/ws"));
    qDeleteAll(accepted);
}

TEST(HttpServer, declinedUpgrade_isServedAsPlainHttp)
{
    HttpServer server(echoPath);
    int asked = 0;
    // Declining hands the request back to the ordinary handler, so the same bytes get a plain
    // reply; the counter shows that the hook was asked once.
    server.setUpgradeHook([&](QTcpSocket*, const HttpRequest&) {
        ++asked;
        return HttpServer::Upgrade::declined();
    });
    ASSERT_TRUE(server.listen(0));
    RawClient client(server.port());
    client.socket.write("GET /elsewhere HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
    EXPECT_TRUE(client.waitFor("GET /elsewhere "));
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace devserver
