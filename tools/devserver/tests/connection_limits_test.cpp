// The HTTP server's limits on connections: the cap, the time limits on a
// fake scheduler, back-pressure on unread replies, failed accepts, and
// replies given later or in parts.

#include "devserver/http_server.h"
#include "server_fixture.h"

#include "qm/testsupport.h"

#include <QDir>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace devserver {
namespace {

using namespace std::chrono_literals;
using qm::test::runUntil;
using test::RawClient;

HttpResponse echo(const HttpRequest& request)
{
    return HttpResponse::raw(200, "text/plain", request.method + ' ' + request.path().toUtf8() + ' ' + request.body);
}

// A server on a fake scheduler that answers every request with echo().
struct Served {
    explicit Served(ConnectionLimits limits = {})
        : server([](const HttpRequest& request, HttpReply reply) { reply.send(echo(request)); }, &scheduler)
    {
        server.setLimits(limits);
        if (!server.listen(0))
            throw std::runtime_error("cannot listen");
    }
    // Lets the network and the server catch up before the fake time moves.
    void settle() { runUntil([] { return false; }, 30ms); }

    qm::FakeScheduler scheduler;
    HttpServer server;
};

TEST(ConnectionLimits, atTheCap_aNewConnectionTakesThePlaceOfTheLongestIdle)
{
    ConnectionLimits limits;
    limits.maxConnections = 2;
    Served served(limits);
    RawClient first(served.server.port());
    RawClient second(served.server.port());
    for (RawClient* client : {&first, &second}) {
        client->socket.write("GET /a HTTP/1.1\r\nHost: h\r\n\r\n");
        ASSERT_TRUE(client->waitFor("GET /a"));
    }
    // Neither has waited long enough to give way.
    RawClient early(served.server.port());
    ASSERT_TRUE(early.waitClosed());
    EXPECT_TRUE(early.received.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << early.received.toStdString();

    served.settle();
    served.scheduler.advance(limits.idleBeforeEviction);
    // The first spoke last: the second has waited longest.
    first.socket.write("GET /again HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(first.waitFor("GET /again"));
    served.settle();
    served.scheduler.advance(limits.idleBeforeEviction);

    RawClient third(served.server.port());
    third.socket.write("GET /b HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(third.waitFor("GET /b"));
    EXPECT_TRUE(second.waitClosed());
    EXPECT_FALSE(first.closed);
    EXPECT_EQ(served.server.connectionCount(), 2);
}

TEST(ConnectionLimits, atTheCapWithEveryConnectionBusy_aNewOneIsRefusedWith503AndClosed)
{
    std::vector<HttpReply> held;
    qm::FakeScheduler scheduler;
    HttpServer server([&](const HttpRequest&, HttpReply reply) { held.push_back(reply); }, &scheduler);
    ConnectionLimits limits;
    limits.maxConnections = 2;
    server.setLimits(limits);
    ASSERT_TRUE(server.listen(0));
    RawClient first(server.port());
    RawClient second(server.port());
    for (RawClient* client : {&first, &second})
        client->socket.write("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(runUntil([&] { return held.size() == 2; }));

    RawClient third(server.port());
    third.socket.write("GET /b HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(third.waitClosed());
    EXPECT_TRUE(third.received.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << third.received.toStdString();
    EXPECT_TRUE(third.received.contains("\r\nRetry-After: 1\r\n"));
    EXPECT_TRUE(third.received.endsWith("{\"error\":\"too many open connections; try again shortly\"}"));
    EXPECT_EQ(server.connectionCount(), 2);

    // Once one is answered and leaves, there is room again.
    held.front().send(HttpResponse::noContent());
    first.socket.disconnectFromHost();
    ASSERT_TRUE(runUntil([&] { return server.connectionCount() == 1; }));
    RawClient fourth(server.port());
    fourth.socket.write("GET /c HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_TRUE(runUntil([&] { return held.size() == 3; }));
}

TEST(ConnectionLimits, aTrickledRequest_givesWayAtTheCap)
{
    ConnectionLimits limits;
    limits.maxConnections = 2;
    Served served(limits);
    RawClient first(served.server.port());
    RawClient second(served.server.port());
    for (RawClient* client : {&first, &second})
        client->socket.write("GET /a HT");
    served.settle();
    served.scheduler.advance(limits.idleBeforeEviction);
    // A byte each, now and then: never idle, never done.
    for (RawClient* client : {&first, &second})
        client->socket.write("T");
    served.settle();

    RawClient honest(served.server.port());
    honest.socket.write("GET /b HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(honest.waitFor("GET /b"));
    EXPECT_TRUE(runUntil([&] { return first.closed || second.closed; }));
    EXPECT_EQ(served.server.connectionCount(), 2);
}

TEST(ConnectionLimits, oneMachine_cannotTakeEveryConnection_fromAnyOfItsLoopbackAddresses)
{
    std::vector<HttpReply> held;
    qm::FakeScheduler scheduler;
    HttpServer server([&](const HttpRequest&, HttpReply reply) { held.push_back(reply); }, &scheduler);
    ConnectionLimits limits;
    limits.maxConnections = 4;
    limits.maxConnectionsPerPeer = 2;
    server.setLimits(limits);
    ASSERT_TRUE(server.listen(0));
    RawClient first(server.port(), QHostAddress(QStringLiteral("127.0.0.2")));
    RawClient second(server.port(), QHostAddress(QStringLiteral("127.0.0.3")));
    for (RawClient* client : {&first, &second})
        client->socket.write("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(runUntil([&] { return held.size() == 2; }));

    // Below the cap of all connections, and from yet another loopback
    // address: still the same machine.
    for (const char* from : {"127.0.0.1", "127.0.0.4"}) {
        RawClient third(server.port(), QHostAddress(QString::fromLatin1(from)));
        third.socket.write("GET /b HTTP/1.1\r\nHost: h\r\n\r\n");
        ASSERT_TRUE(third.waitClosed()) << from;
        EXPECT_TRUE(third.received.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << third.received.toStdString();
        EXPECT_TRUE(third.received.endsWith("{\"error\":\"too many open connections from this address; try again shortly\"}"))
            << from;
    }
    // A connection of its own gives way again.
    held.front().send(HttpResponse::noContent());
    ASSERT_TRUE(first.waitFor("204"));
    first.socket.close();
    ASSERT_TRUE(runUntil([&] { return server.connectionCount() == 1; }));
    RawClient mine(server.port());
    mine.socket.write("GET /c HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_TRUE(runUntil([&] { return held.size() == 3; }));
}

TEST(ConnectionLimits, expectContinue_isAnsweredBeforeTheBody_alsoWhereUpgradesAreOffered)
{
    Served served;
    served.server.setUpgradeHook([](QTcpSocket*, const HttpRequest&) { return HttpServer::Upgrade::declined(); });
    RawClient client(served.server.port());
    client.socket.write("POST /upload HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
    ASSERT_TRUE(client.waitFor("\r\n\r\n"));
    EXPECT_EQ(client.received, "HTTP/1.1 100 Continue\r\n\r\n");
    client.socket.write("body");
    ASSERT_TRUE(client.waitFor("POST /upload body"));
}

TEST(ConnectionLimits, aSilentConnection_isClosedAfterTheIdleTime)
{
    ConnectionLimits limits;
    limits.idleTimeout = 5s;
    Served served(limits);
    RawClient silent(served.server.port());
    RawClient talking(served.server.port());
    ASSERT_TRUE(runUntil([&] { return served.server.connectionCount() == 2; }));

    served.scheduler.advance(4s);
    talking.socket.write("GET /still-here HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(talking.waitFor("GET /still-here"));
    served.settle();
    served.scheduler.advance(1500ms);
    EXPECT_TRUE(silent.waitClosed());
    served.settle();
    EXPECT_FALSE(talking.closed);
    EXPECT_EQ(served.server.connectionCount(), 1);
    served.scheduler.advance(5s);
    EXPECT_TRUE(talking.waitClosed());
}

TEST(ConnectionLimits, aRequestNotCompleteInTime_isAnswered408)
{
    ConnectionLimits limits;
    limits.headTimeout = 2s;
    limits.idleTimeout = 60s;
    Served served(limits);
    RawClient slow(served.server.port());
    // A byte now and then keeps the connection from being idle, not the request from being late.
    slow.socket.write("GET / HTTP/1.1\r\nHo");
    served.settle();
    served.scheduler.advance(1s);
    slow.socket.write("st: h\r\n");
    served.settle();
    served.scheduler.advance(1s);
    ASSERT_TRUE(slow.waitClosed());
    EXPECT_TRUE(slow.received.startsWith("HTTP/1.1 408 Request Timeout\r\n")) << slow.received.toStdString();
    EXPECT_TRUE(slow.received.endsWith("{\"error\":\"request not complete within 2000 ms\"}"));
}

TEST(ConnectionLimits, expectContinue_isAnsweredBeforeTheBody)
{
    Served served;
    RawClient client(served.server.port());
    client.socket.write("POST /upload HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
    ASSERT_TRUE(client.waitFor("\r\n\r\n"));
    EXPECT_EQ(client.received, "HTTP/1.1 100 Continue\r\n\r\n");
    client.socket.write("body");
    ASSERT_TRUE(client.waitFor("POST /upload body"));
    EXPECT_TRUE(client.received.contains("HTTP/1.1 200 OK\r\n"));
}

TEST(ConnectionLimits, malformedRequests_getTheirErrorAndAClose)
{
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray statusLine;
    };
    const std::vector<Case> cases{
        {"two lengths", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx",
         "HTTP/1.1 400 Bad Request\r\n"},
        {"signed length", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: +1\r\n\r\nx", "HTTP/1.1 400 Bad Request\r\n"},
        {"unknown expectation", "POST / HTTP/1.1\r\nHost: h\r\nExpect: 200-ok\r\nContent-Length: 1\r\n\r\n",
         "HTTP/1.1 417 Expectation Failed\r\n"},
    };
    Served served;
    for (const Case& c : cases) {
        RawClient client(served.server.port());
        client.socket.write(c.request);
        ASSERT_TRUE(client.waitClosed()) << c.name;
        EXPECT_TRUE(client.received.startsWith(c.statusLine)) << c.name << ": " << client.received.toStdString();
    }
    // A head ended by bare line feeds is a request like any other.
    RawClient lf(served.server.port());
    lf.socket.write("GET /lf HTTP/1.1\nHost: h\n\n");
    EXPECT_TRUE(lf.waitFor("GET /lf "));
}

TEST(ConnectionLimits, unreadReplies_stopTheReadingOfMoreRequests)
{
    // Replies big enough that the network's own buffers hold only some of them.
    const QByteArray big(64 * 1024, 'x');
    int answered = 0;
    qm::FakeScheduler scheduler;
    HttpServer server(
        [&](const HttpRequest&, HttpReply reply) {
            ++answered;
            reply.send(HttpResponse::raw(200, "text/plain", big));
        },
        &scheduler);
    ConnectionLimits limits;
    limits.maxUnsentBytes = 256 * 1024;
    server.setLimits(limits);
    ASSERT_TRUE(server.listen(0));

    // Twice what the network's buffers hold at most (4 MiB sent, 64 KiB
    // received, the unsent limit): more would only cost time, which the
    // sanitizers on a busy machine make long.
    constexpr int kRequests = 300;
    RawClient client(server.port());
    client.reading = false;
    // Keeps the client's own receive buffer small, as a client that never reads would have it.
    client.socket.setReadBufferSize(1);
    ASSERT_TRUE(runUntil([&] { return client.socket.state() == QAbstractSocket::ConnectedState; }));
    client.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    QByteArray pipelined;
    for (int i = 0; i < kRequests; ++i)
        pipelined += "GET /n HTTP/1.1\r\nHost: h\r\n\r\n";
    client.socket.write(pipelined);
    runUntil([] { return false; }, 500ms);

    EXPECT_LT(answered, kRequests / 2);
    EXPECT_LE(server.unsentBytes(), limits.maxUnsentBytes + big.size() + 1024);

    // Reading again lets the rest through (with room for many replies at a
    // time, so that a busy machine's slow wake-ups do not add up).
    client.socket.setReadBufferSize(0);
    client.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
    client.reading = true;
    client.received += client.socket.readAll();
    // Counted as they come: the replies add up to 19 MiB, too much to scan
    // again on every turn of the event loop.
    const QByteArray statusLine = "HTTP/1.1 200 OK";
    int replies = 0;
    qsizetype scanned = 0;
    const auto allReplied = [&] {
        for (qsizetype at; (at = client.received.indexOf(statusLine, scanned)) >= 0;) {
            ++replies;
            scanned = at + statusLine.size();
        }
        return answered == kRequests && replies == kRequests;
    };
    ASSERT_TRUE(runUntil(allReplied)) << answered << " answered, " << replies << " replies read";
}

TEST(ConnectionLimits, laterReplies_keepTheOrderOfPipelinedRequests)
{
    std::vector<std::pair<QByteArray, HttpReply>> waiting;
    HttpServer server([&](const HttpRequest& request, HttpReply reply) {
        if (request.path() == QLatin1String("/slow"))
            waiting.emplace_back(request.target, reply);
        else
            reply.send(echo(request));
    });
    ASSERT_TRUE(server.listen(0));
    RawClient client(server.port());
    client.socket.write("GET /slow HTTP/1.1\r\nHost: h\r\n\r\nGET /fast HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(runUntil([&] { return waiting.size() == 1; }));
    runUntil([] { return false; }, 50ms);
    // The second request waits for the first to be answered.
    EXPECT_TRUE(client.received.isEmpty());
    EXPECT_TRUE(waiting.front().second.isOpen());
    waiting.front().second.send(HttpResponse::raw(200, "text/plain", "slow done"));
    EXPECT_FALSE(waiting.front().second.isOpen());
    ASSERT_TRUE(client.waitFor("GET /fast "));
    EXPECT_LT(client.received.indexOf("slow done"), client.received.indexOf("GET /fast "));
}

TEST(ConnectionLimits, streamedReply_goesOutInChunksAsItIsWritten)
{
    HttpReply held;
    HttpServer server([&](const HttpRequest&, HttpReply reply) {
        reply.start(HttpResponse::raw(200, "text/event-stream", {}));
        held = reply;
    });
    ASSERT_TRUE(server.listen(0));
    RawClient client(server.port());
    client.socket.write("GET /events HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(client.waitFor("\r\n\r\n"));
    EXPECT_TRUE(client.received.contains("Transfer-Encoding: chunked\r\n"));
    EXPECT_FALSE(client.received.contains("Content-Length"));
    held.write("data: 1\n\n");
    ASSERT_TRUE(client.waitFor("9\r\ndata: 1\n\n\r\n"));
    held.end();
    ASSERT_TRUE(client.waitFor("\r\n0\r\n\r\n"));
    EXPECT_FALSE(held.isOpen());
    // The connection goes on serving.
    client.received.clear();
    held = {};
    client.socket.write("GET /again HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_TRUE(client.waitFor("\r\n\r\n"));
}

int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST(ConnectionLimits, failedAccept_pausesThenAcceptsAgain)
{
#ifdef QM_SANITIZED
    // The sanitizer checks an object's type through a pipe of its own, and
    // with the descriptors used up it calls sound objects broken.
    GTEST_SKIP() << "runs out of file descriptors, which the sanitizers' checks need";
#endif
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    ConnectionLimits limits;
    limits.acceptRetry = 100ms;
    qm::QtScheduler scheduler;
    HttpServer server([](const HttpRequest& request, HttpReply reply) { reply.send(echo(request)); }, &scheduler);
    server.setLimits(limits);
    ASSERT_TRUE(server.listen(0));

    // Connected by the kernel, not yet accepted: the event loop has not run.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 6; ++i)
        clients.push_back(std::make_unique<RawClient>(server.port()));
    for (auto& client : clients)
        ASSERT_TRUE(client->socket.waitForConnected(2000));

    // Room for two more descriptors only: the rest of the accepts fail.
    rlimit tight = original;
    tight.rlim_cur = static_cast<rlim_t>(openDescriptors() + 2);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    runUntil([] { return false; }, 150ms);
    const int acceptedWhileTight = server.connectionCount();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    EXPECT_LT(acceptedWhileTight, 6);

    for (auto& client : clients)
        client->socket.write("GET /after HTTP/1.1\r\nHost: h\r\n\r\n");
    for (auto& client : clients)
        EXPECT_TRUE(client->waitFor("GET /after ")) << "the server stopped accepting";
}

} // namespace
} // namespace devserver
