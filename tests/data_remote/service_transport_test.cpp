// The services' transport: what its requests carry, what a reply gives, and
// how a closed transport, an invalid address and a silent server fail.

#include "data/remote/service_transport.h"

#include "support/remote_fixture.h"

#include "qm/errors.h"
#include "qm/testsupport.h"

#include <QNetworkReply>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;
using qm::test::await;

TEST(ServiceTransport, requestsCarryTheJsonTypeOnPostsAndNeverAToken)
{
    // Queued replies go out in order: the GET takes the 200 and the POST takes the 500, so the two
    // calls below must keep this order.
    test::Responder server;
    server.reply(200, R"({"facilitator":true})");
    server.reply(500, "<html>busy</html>", "text/html");
    qm::QtScheduler scheduler;
    ServiceTransport transport(server.baseUrl(), scheduler);

    const ServiceReply health = await(transport.get(QStringLiteral("/health"), qm::kHangBound));
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, R"({"facilitator":true})");
    EXPECT_EQ(server.last().method, "GET");
    // A GET sends no body, so no type may be named for one.
    EXPECT_EQ(server.last().header("Content-Type"), std::nullopt);

    // A failure status is a reply like any other: the caller reads it.
    const ServiceReply busy = await(transport.postJson(QStringLiteral("/recap"), R"({"a":1})", qm::kHangBound));
    EXPECT_EQ(busy.status, 500);
    EXPECT_EQ(busy.body, "<html>busy</html>");
    EXPECT_EQ(server.last().method, "POST");
    EXPECT_EQ(server.last().header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(server.last().body, R"({"a":1})");
    // Goes over both recorded requests, so neither the GET nor the POST may carry a token.
    for (const auto& request : server.requests())
        EXPECT_EQ(request.header("Authorization"), std::nullopt);
}

TEST(ServiceTransport, streamedPost_asksForEventsAndIsReadAsItArrives)
{
    test::Responder server;
    server.reply(200, "data: {}\n\n", "text/event-stream");
    qm::QtScheduler scheduler;
    ServiceTransport transport(server.baseUrl(), scheduler);

    ReplyHolder reply(transport.openStream(QStringLiteral("/facilitate/stream"), R"({"answer":"x"})"));
    ASSERT_TRUE(reply);
    // The watch wakes the loop below, and arming it sets the limit after which expired() ends that
    // loop even if the reply never finishes.
    ReplyWatch watch(reply.get(), scheduler);
    watch.arm(qm::kHangBound);
    QByteArray body;
    // The lambda has a name because its captures live in the closure object, not in the
    // coroutine's frame; the closure must outlive each suspension. The state is tested before each
    // wait, so a reply that has already finished is not waited for. Reading once after the loop
    // gives the whole buffered body.
    const auto read = [&]() -> QCoro::Task<> {
        while (reply && !reply->isFinished() && !watch.expired())
            co_await watch.next();
        body = reply->readAll();
    };
    await(read());
    EXPECT_EQ(body, "data: {}\n\n");
    EXPECT_EQ(server.last().header("Accept"), QByteArray("text/event-stream"));
    EXPECT_EQ(server.last().header("Content-Type"), QByteArray("application/json; charset=utf-8"));
}

TEST(ServiceTransport, closedTransport_failsEveryRequestAsUnreachable)
{
    test::Responder server;
    qm::QtScheduler scheduler;
    ServiceTransport transport(server.baseUrl(), scheduler);
    transport.close();
    EXPECT_TRUE(transport.isClosed());
    EXPECT_THROW(await(transport.get(QStringLiteral("/health"), 1s)), qm::IoError);
    EXPECT_THROW(await(transport.postJson(QStringLiteral("/growth"), "{}", 1s)), qm::IoError);
    // A stream has no task to throw from, so a closed transport shows itself as a null reply,
    // which callers must test before use.
    EXPECT_EQ(transport.openStream(QStringLiteral("/facilitate/stream"), "{}"), nullptr);
    // The server is up and reachable, so the empty list shows that the failures came from the
    // closed state and that nothing was sent.
    EXPECT_TRUE(server.requests().empty());
}

TEST(ServiceTransport, invalidAddress_failsBeforeAnyRequest)
{
    qm::QtScheduler scheduler;
    for (const char* base : {"", "not a url", "/relative"}) {
        SCOPED_TRACE(base);
        ServiceTransport transport(QString::fromLatin1(base), scheduler);
        EXPECT_TRUE(transport.url(QStringLiteral("/health")).isEmpty());
        // A bad address gives ArgumentError, not the IoError of a closed or unreachable transport,
        // so a caller can tell the two apart.
        EXPECT_THROW(await(transport.get(QStringLiteral("/health"), 1s)), qm::ArgumentError);
        EXPECT_THROW(await(transport.postJson(QStringLiteral("/growth"), "{}", 1s)), qm::ArgumentError);
    }
}

TEST(ServiceTransport, serverThatNeverAnswers_failsAtTheTimeLimit_andARefusedOneAtOnce)
{
    QTcpServer silent;  // accepts and says nothing
    // No port is given, so the system picks a free one, which serverPort() then reports.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    qm::QtScheduler scheduler;
    ServiceTransport transport(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), scheduler);
    // Caught by hand because the message is checked too: it must name the limit that was passed
    // in, here 150 ms.
    try {
        await(transport.postJson(QStringLiteral("/growth"), "{}", 150ms));
        ADD_FAILURE() << "a silent server gave a reply";
    } catch (const qm::IoError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("no reply within 150 ms"));
    }

    ServiceTransport refused(QStringLiteral("http://127.0.0.1:%1").arg(test::refusedPort()), scheduler);
    EXPECT_THROW(await(refused.get(QStringLiteral("/health"), 2s)), qm::IoError);
}

} // namespace
} // namespace qm
