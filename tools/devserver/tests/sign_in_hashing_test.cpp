// Sign-in hashes over the network: they run beside the event thread, and
// too many waiting for a worker are answered 503.

#include "server_fixture.h"

#include "qm/testsupport.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace devserver::test {
namespace {

using namespace std::chrono_literals;
using qm::test::runUntil;

struct Client {
    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    void login()
    {
        const QByteArray body = R"({"email":"nobody@example.com","password":"guess"})";
        socket.write("POST /auth/login HTTP/1.1\r\nHost: h\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\n\r\n" + body);
    }
    QTcpSocket socket;
    QByteArray received;
};

// Hashes of the default cost (a tenth of a second or more each), on one
// worker at its low priority: on a busy machine they may take much longer.
std::unique_ptr<DevServer> slowHashingServer(const qm::Clock& clock, int maxQueuedHashes)
{
    DevServerOptions options;
    options.cards = smallCatalog();
    options.passwordIterations = 100000;
    options.hashingThreads = 1;
    options.maxQueuedHashes = maxQueuedHashes;
    options.throttles = Throttles::none();
    auto server = std::make_unique<DevServer>(std::move(options), clock);
    if (!server->listen(0))
        throw std::runtime_error("cannot listen");
    return server;
}

TEST(SignInHashing, theServerAnswersOthersWhileAPasswordIsHashed)
{
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    const auto server = slowHashingServer(clock, 64);
    Client signingIn(server->port());
    Client other(server->port());
    signingIn.login();
    ASSERT_TRUE(runUntil([&] { return signingIn.socket.bytesToWrite() == 0; }));
    runUntil([] { return false; }, 20ms);
    other.socket.write("GET /health HTTP/1.1\r\nHost: h\r\n\r\n");

    ASSERT_TRUE(runUntil([&] { return other.received.contains("\"facilitator\":true"); }));
    EXPECT_TRUE(signingIn.received.isEmpty()) << "the hash was done before /health was answered";
    ASSERT_TRUE(runUntil([&] { return signingIn.received.contains("invalid email or password"); }, 60s));
    EXPECT_TRUE(signingIn.received.startsWith("HTTP/1.1 401 Unauthorized\r\n"));
}

TEST(SignInHashing, tooManyWaitingForAWorker_areAnswered503)
{
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    const auto server = slowHashingServer(clock, 2);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(server->port()));
        clients.back()->login();
    }
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->received.endsWith("}"); });
        },
        60s));
    int refused = 0;
    for (const auto& client : clients) {
        if (client->received.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) {
            ++refused;
            EXPECT_TRUE(client->received.contains("\r\nRetry-After: 1\r\n"));
            EXPECT_TRUE(client->received.endsWith("{\"error\":\"too many sign-ins at once; try again shortly\"}"));
        } else {
            EXPECT_TRUE(client->received.startsWith("HTTP/1.1 401 Unauthorized\r\n")) << client->received.toStdString();
        }
    }
    EXPECT_EQ(refused, 1);
}

} // namespace
} // namespace devserver::test
