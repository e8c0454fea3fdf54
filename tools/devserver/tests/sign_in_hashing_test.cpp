// Sign-in hashes over the network: they run beside the event thread, and
// too many waiting for a worker are answered 503.

#include "server_fixture.h"

#include "qm/testsupport.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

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

// Hashes wait at the gate until the test opens it, so a sign-in stays in
// progress for exactly as long as a test needs, however busy the machine.
// (Bounded, so a hash wrongly run on the event thread fails the test instead
// of hanging it.)
class HashGate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_opened.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A server on one hashing worker whose hashes are held at the gate. The gate
// opens before the server goes, whose destructor waits for a running hash.
struct HeldHashingServer {
    explicit HeldHashingServer(int maxQueuedHashes)
    {
        DevServerOptions options;
        options.cards = smallCatalog();
        options.passwordIterations = 1000;
        options.hashingThreads = 1;
        options.maxQueuedHashes = maxQueuedHashes;
        options.throttles = Throttles::none();
        options.onHashing = [gate = &gate] { gate->wait(); };
        server = std::make_unique<DevServer>(std::move(options), clock);
        if (!server->listen(0))
            throw std::runtime_error("cannot listen");
    }
    ~HeldHashingServer() { gate.open(); }

    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    HashGate gate;
    std::unique_ptr<DevServer> server;
};

TEST(SignInHashing, theServerAnswersOthersWhileAPasswordIsHashed)
{
    HeldHashingServer held(64);
    Client signingIn(held.server->port());
    Client other(held.server->port());
    signingIn.login();
    ASSERT_TRUE(runUntil([&] { return signingIn.socket.bytesToWrite() == 0; }));
    other.socket.write("GET /health HTTP/1.1\r\nHost: h\r\n\r\n");

    ASSERT_TRUE(runUntil([&] { return other.received.contains("\"facilitator\":true"); }, 30s));
    EXPECT_TRUE(signingIn.received.isEmpty()) << "the sign-in was answered before its hash was done";
    held.gate.open();
    ASSERT_TRUE(runUntil([&] { return signingIn.received.contains("invalid email or password"); }, 30s));
    EXPECT_TRUE(signingIn.received.startsWith("HTTP/1.1 401 Unauthorized\r\n"));
}

TEST(SignInHashing, tooManyWaitingForAWorker_areAnswered503)
{
    HeldHashingServer held(2);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<Client>(held.server->port()));
        clients.back()->login();
    }
    const auto answered = [&](int count) {
        return std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->received.endsWith("}"); })
            == count;
    };
    // The worker holds one hash and one waits: the third sign-in is refused
    // while both are still held.
    ASSERT_TRUE(runUntil([&] { return answered(1); }, 30s));
    held.gate.open();
    ASSERT_TRUE(runUntil([&] { return answered(3); }, 30s));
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
