// The realtime endpoint seen from a raw socket: bad upgrades get a 400, and
// frames are read by the WebSocket rules.

#include "server_fixture.h"
#include "websocket_endpoint.h"

#include "qm/testsupport.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace devserver::test {
namespace {

using namespace std::chrono_literals;
using qm::test::runUntil;

// The Sec-WebSocket-Accept value that RealtimeClient expects is derived from this key, so the two
// must change together.
const QByteArray kKey = "dGhlIHNhbXBsZSBub25jZQ==";

// `extra` must be whole header lines, each with its own line ending, because only the blank line
// that closes the head is added here. Connection carries a list, so the server has to find Upgrade
// among other tokens.
QByteArray upgrade(const QByteArray& extra, const QByteArray& method = "GET")
{
    return method + " /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n" + extra
        + "\r\n";
}

// Declared ahead of its definition because Opened calls it. The default arguments stand here and
// may not be repeated at the definition.
QByteArray frame(quint8 opcode, const QByteArray& payload, bool masked = true, bool fin = true, quint8 reserved = 0);

TEST(RealtimeHandshake, malformedUpgrades_areAnswered400)
{
    struct Case {
        const char* name;
        QByteArray request;
        QByteArray error;
    };
    // Each case but the last breaks one rule of an otherwise good upgrade. The second key is
    // spelled in lower case, so it counts as a repeat only if header names are compared without
    // regard to case. The last request is written out in full because upgrade() always adds a
    // Connection header.
    const std::vector<Case> cases{
        {"no key", upgrade("Sec-WebSocket-Version: 13\r\n"), "Sec-WebSocket-Key must be 16 bytes in base64"},
        {"short key", upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: c2hvcnQ=\r\n"),
         "Sec-WebSocket-Key must be 16 bytes in base64"},
        {"old version", upgrade("Sec-WebSocket-Version: 8\r\nSec-WebSocket-Key: " + kKey + "\r\n"),
         "only version 13 is spoken"},
        {"POST", upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\n", "POST"),
         "it must be an HTTP/1.1 GET"},
        {"two keys", upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\nsec-websocket-key: " + kKey + "\r\n"),
         "Sec-WebSocket-Key must be sent once"},
        {"two versions", upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\nSec-WebSocket-Version: 13\r\n"),
         "Sec-WebSocket-Version must be sent once"},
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
        // The checks below look at both ends of the reply, so they wait for the close, when the
        // whole body has arrived.
        ASSERT_TRUE(runUntil([&] { return client.closed; })) << c.name;
        EXPECT_TRUE(client.received.startsWith("HTTP/1.1 400 Bad Request\r\n")) << c.name << ": "
                                                                               << client.received.toStdString();
        // The error sits inside a JSON string, which is why the expected text for the missing
        // Connection header has a backslash before each quote.
        EXPECT_TRUE(client.received.endsWith("\"bad WebSocket handshake: " + c.error + "\"}"))
            << c.name << ": " << client.received.toStdString();
    }
}

// A raw client that opens the realtime socket and, given a token,
// authenticates on it; `answer` is the server's reply to the upgrade.
struct Opened {
    // Blocks until the server has answered, so a test can open clients one after another in a
    // known order. If no full head comes in time, `answer` stays empty and both upgraded() and
    // refused() are false.
    Opened(quint16 port, const QByteArray& token = {}, const QHostAddress& from = {}) : raw(port, from)
    {
        raw.socket.write(upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\n"));
        if (!raw.waitFor("\r\n\r\n"))
            return;
        // Kept apart from raw.received, which is cleared before the token is sent so that the wait
        // for "ready" sees only what follows the upgrade. A refusal is not cleared: its body may
        // still be arriving after its head was copied here.
        answer = raw.received;
        if (!token.isEmpty() && answer.startsWith("HTTP/1.1 101 ")) {
            raw.received.clear();
            raw.socket.write(frame(0x1, R"({"type":"auth","token":")" + token + "\"}"));
            ready = raw.waitFor("\"ready\"");
        }
    }
    bool upgraded() const { return answer.startsWith("HTTP/1.1 101 Switching Protocols\r\n"); }
    // The status comes from the saved head and the body from everything received, so ask only once
    // the connection has closed.
    bool refused(const QByteArray& error) const
    {
        return answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n") && raw.received.endsWith("{\"error\":\"" + error + "\"}");
    }
    RawClient raw;
    QByteArray answer;
    bool ready = false;
};

// Sets the two connection caps and leaves the other limits at their defaults.
WebSocketLimits capped(int maxClients, int maxClientsPerPeer)
{
    WebSocketLimits limits;
    limits.maxClients = maxClients;
    limits.maxClientsPerPeer = maxClientsPerPeer;
    return limits;
}

TEST(RealtimeHandshake, pastTheCapOfRealtimeConnections_anUpgradeIsAnswered503)
{
    // Two connections in all, but 192 for one address, so that only the total can refuse the
    // third.
    ServerFixture f(Throttles::none(), 1000, {}, capped(2, 192));
    ASSERT_TRUE(f.server->listen(0));
    const QByteArray token = f.signUp(QStringLiteral("ann@example.com")).toLatin1();
    // Held by pointer because a QTcpSocket can be neither copied nor moved.
    std::vector<std::unique_ptr<Opened>> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(std::make_unique<Opened>(f.server->port(), token));
    EXPECT_TRUE(clients[0]->upgraded() && clients[0]->ready);
    EXPECT_TRUE(clients[1]->upgraded() && clients[1]->ready);
    ASSERT_TRUE(runUntil([&] { return clients[2]->raw.closed; }));
    EXPECT_TRUE(clients[2]->refused("too many realtime connections; try again shortly")) << clients[2]->raw.received.toStdString();
}

TEST(RealtimeHandshake, oneMachine_cannotTakeEveryRealtimeConnection_fromAnyOfItsLoopbackAddresses)
{
    // Four connections in all but two for one machine: the third and fourth clients are refused
    // while two places are still free.
    ServerFixture f(Throttles::none(), 1000, {}, capped(4, 2));
    ASSERT_TRUE(f.server->listen(0));
    const QByteArray token = f.signUp(QStringLiteral("ann@example.com")).toLatin1();
    std::vector<std::unique_ptr<Opened>> clients;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.1", "127.0.0.4"})
        clients.push_back(std::make_unique<Opened>(f.server->port(), token, QHostAddress(QString::fromLatin1(from))));
    EXPECT_TRUE(clients[1]->upgraded() && clients[1]->ready);
    // Below the cap of all realtime connections, yet the same machine.
    for (std::size_t i : {2u, 3u}) {
        ASSERT_TRUE(runUntil([&] { return clients[i]->raw.closed; })) << i;
        EXPECT_TRUE(clients[i]->refused("too many realtime connections from this address; try again shortly")) << i;
    }
}

// Sockets that open and never authenticate hold no place a member needs: at
// either limit the oldest of them gives its place to the new connection, and
// a member reconnecting always gets in while only they fill the slots.
TEST(RealtimeHandshake, socketsWaitingToAuthenticate_giveTheirPlaceToANewConnection)
{
    struct Case {
        const char* name;
        WebSocketLimits limits;
    };
    // Both cases leave three places. The other limit is 16, out of reach, so each case exercises
    // one limit alone.
    const std::vector<Case> cases{{"the address's share", capped(16, 3)}, {"every connection", capped(3, 16)}};
    for (const Case& c : cases) {
        ServerFixture f(Throttles::none(), 1000, {}, c.limits);
        ASSERT_TRUE(f.server->listen(0));
        // The endpoint is a QObject below the server, so it can be found by type. It is needed for
        // its own count of clients.
        auto* endpoint = f.server->findChild<WebSocketEndpoint*>();
        ASSERT_NE(endpoint, nullptr);
        const QByteArray token = f.signUp(QStringLiteral("ann@example.com")).toLatin1();
        Opened member(f.server->port(), token);
        ASSERT_TRUE(member.ready) << c.name;
        std::vector<std::unique_ptr<Opened>> waiting;
        for (int i = 0; i < 2; ++i) {
            // Opened without a token, so it stays unauthenticated. With the member, two of these
            // fill the three places.
            waiting.push_back(std::make_unique<Opened>(f.server->port()));
            ASSERT_TRUE(waiting.back()->upgraded()) << c.name;
        }
        // Full: a reconnect gets in, in the place of the oldest waiting socket.
        Opened reconnect(f.server->port(), token);
        EXPECT_TRUE(reconnect.upgraded() && reconnect.ready) << c.name << ": " << reconnect.answer.toStdString();
        // The close reaches this side through the event loop, some time after the new client was
        // let in, so it has to be waited for.
        EXPECT_TRUE(runUntil([&] { return waiting[0]->raw.closed; })) << c.name;
        EXPECT_FALSE(waiting[1]->raw.closed) << c.name;
        // One went and one came: the member, the second waiting socket and the reconnect make
        // three.
        EXPECT_EQ(endpoint->clientCount(), 3) << c.name;
        // So does a socket of its own kind, in the place of the next one.
        Opened another(f.server->port());
        // The places now belong to the member, the reconnect and this socket, which has not yet
        // sent a token.
        EXPECT_TRUE(another.upgraded()) << c.name;
        EXPECT_TRUE(runUntil([&] { return waiting[1]->raw.closed; })) << c.name;
        // With nothing but members in the slots, the limit holds.
        another.raw.socket.write(frame(0x1, R"({"type":"auth","token":")" + token + "\"}"));
        ASSERT_TRUE(another.raw.waitFor("\"ready\"")) << c.name;
        // All four connections use one account, and the three that hold places are below the eight
        // an account may have, so the refusal comes from the cap under test. It arrives as a 503
        // to the upgrade, before any token is sent.
        Opened past(f.server->port(), token);
        EXPECT_TRUE(past.answer.startsWith("HTTP/1.1 503 Service Unavailable\r\n")) << c.name;
        EXPECT_FALSE(member.raw.closed || reconnect.raw.closed) << c.name;
    }
}

// A frame as a client would send it: masked unless told otherwise, whole
// unless told otherwise.
QByteArray frame(quint8 opcode, const QByteArray& payload, bool masked, bool fin, quint8 reserved)
{
    QByteArray out;
    // The final bit, the reserved bits and the opcode share the first byte: a whole text frame
    // starts with 0x81, and with reserved bit 0x40 set it starts with 0xC1.
    out += char((fin ? 0x80 : 0) | reserved | opcode);
    // Lengths up to 125 fit in the second byte. From 126 on, that byte holds 126 and two bytes
    // follow, high byte first: 40000 is sent as 0x9C 0x40. The payload must stay within 65535
    // bytes, as the eight-byte length form is not written.
    if (payload.size() < 126) {
        out += char((masked ? 0x80 : 0) | payload.size());
    } else {
        out += char((masked ? 0x80 : 0) | 126);
        out += char(payload.size() >> 8);
        out += char(payload.size() & 0xFF);
    }
    if (!masked)
        return out + payload;
    // The mask is fixed so that the bytes are the same on each run. Each payload byte is XORed
    // with the four mask bytes in turn: "hi" (0x68 0x69) goes out as 0x79 0x4B.
    const QByteArray mask = "\x11\x22\x33\x44";
    out += mask;
    for (qsizetype i = 0; i < payload.size(); ++i)
        out += char(payload[i] ^ mask[i % 4]);
    return out;
}

// A signed-in realtime client on a raw socket.
struct RealtimeClient {
    // The server must already be listening, since its port is read here. Received bytes are
    // cleared after the upgrade and again after "ready", so a test sees its own replies from
    // offset 0, which closeCode() relies on.
    RealtimeClient(ServerFixture& f, const QString& token) : raw(f.server->port())
    {
        raw.socket.write(upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\n"));
        ready = raw.waitFor("\r\n\r\n") && raw.received.startsWith("HTTP/1.1 101 Switching Protocols\r\n")
            && raw.received.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n");
        raw.received.clear();
        raw.socket.write(frame(0x1, R"({"type":"auth","token":")" + token.toLatin1() + "\"}"));
        // The earlier result is kept in the condition, so a failed upgrade cannot be hidden by
        // what comes later.
        ready = ready && raw.waitFor("\"ready\"");
        raw.received.clear();
    }
    // The code of the close frame the server sent, or 0.
    int closeCode()
    {
        // Four bytes are enough: 0x88 (final, close), the length, then the code with its high byte
        // first. 0x03 0xEA gives 3 * 256 + 234 = 1002. A close frame without a code, or another
        // frame ahead of it, gives 0.
        runUntil([&] { return raw.received.size() >= 4 || raw.closed; });
        if (raw.received.size() < 4 || quint8(raw.received[0]) != 0x88)
            return 0;
        return (quint8(raw.received[2]) << 8) | quint8(raw.received[3]);
    }
    RawClient raw;
    bool ready = false;
};

TEST(RealtimeFraming, framesThatBreakTheRules_closeTheConnectionWithTheirCode)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int code;
    };
    // A complete request that the server would answer with "pong". The check that no pong came
    // back therefore shows that the broken frame was not acted on.
    const QByteArray ping = R"({"type":"ping"})";
    // 1002 is a protocol error, 1007 is text that is not UTF-8 and 1009 is a message that is too
    // big. Control frames may carry 125 bytes at most, so 126 is the first length that fails.
    // 0x03ED is 1005, a code reserved for local use that may not be sent. In the last case no
    // frame carries more than 40000 bytes, but the fragments add up to 2 + 40000 + 40000 = 80002.
    const std::vector<Case> cases{
        {"unmasked", frame(0x1, ping, false), 1002},
        {"reserved bit", frame(0x1, ping, true, true, 0x40), 1002},
        {"unknown opcode", frame(0x3, ping), 1002},
        {"fragmented ping", frame(0x9, "x", true, false), 1002},
        {"long ping", frame(0x9, QByteArray(126, 'x')), 1002},
        {"continuation alone", frame(0x0, ping), 1002},
        {"message inside a message", frame(0x1, "{", true, false) + frame(0x1, "}"), 1002},
        {"text not UTF-8", frame(0x1, "\xC3\x28"), 1007},
        {"close code of one byte", frame(0x8, "x"), 1002},
        {"close code no one may send", frame(0x8, QByteArray("\x03\xED", 2)), 1002},
        {"close reason not UTF-8", frame(0x8, QByteArray("\x03\xE8\xC3\x28", 4)), 1007},
        {"message too big", frame(0x1, "[\"", true, false) + frame(0x0, QByteArray(40000, 'a'), true, false)
                                + frame(0x0, QByteArray(40000, 'a')), 1009},
    };
    // No heartbeat comes to end what the failure leaves open.
    WebSocketLimits realtime;
    realtime.heartbeat = std::chrono::hours(1);
    ServerFixture f(Throttles::none(), 1000, {}, realtime);
    ASSERT_TRUE(f.server->listen(0));
    auto* endpoint = f.server->findChild<WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    const QString token = f.signUp(QStringLiteral("ann@example.com"));
    for (const Case& c : cases) {
        RealtimeClient client(f, token);
        ASSERT_TRUE(client.ready) << c.name;
        client.raw.socket.write(c.bytes);
        EXPECT_EQ(client.closeCode(), c.code) << c.name;
        EXPECT_FALSE(client.raw.received.contains("pong")) << c.name;
        // Failing the connection ends it, TCP and all, and it no longer counts.
        EXPECT_TRUE(client.raw.waitClosed()) << c.name;
        // The cases share one server, so this wait also makes sure that the next one starts with
        // no client left over.
        EXPECT_TRUE(runUntil([&] { return endpoint->clientCount() == 0; })) << c.name;
    }
}

TEST(RealtimeFraming, fragmentsPingsAndTheClosingHandshake)
{
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    RealtimeClient client(f, f.signUp(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(client.ready);

    // A message in three fragments, with a ping between them.
    client.raw.socket.write(frame(0x1, R"({"ty)", true, false) + frame(0x9, "hi") + frame(0x0, R"(pe":"pi)", true, false)
                            + frame(0x0, R"(ng"})"));
    // This text appears only in the reply to the joined message, because the pong frame carries
    // just "hi". Once it is here, both replies are.
    ASSERT_TRUE(client.raw.waitFor("pong"));
    // 0x8A is a final pong, sent unmasked with length 2. It must come first: a ping is answered
    // between fragments, without waiting for the message to end.
    EXPECT_TRUE(client.raw.received.startsWith(QByteArray("\x8A\x02hi", 4))) << client.raw.received.toHex().toStdString();
    // 0x81 is a whole text frame and 0x0F its length, the 15 bytes of the JSON.
    EXPECT_TRUE(client.raw.received.endsWith(QByteArray("\x81\x0F") + R"({"type":"pong"})"));

    // The server answers a close with the same code, then ends the connection.
    client.raw.received.clear();
    // 0x03E8 is 1000, a normal closure.
    client.raw.socket.write(frame(0x8, QByteArray("\x03\xE8", 2)));
    ASSERT_TRUE(runUntil([&] { return client.raw.closed; }));
    EXPECT_EQ(client.raw.received, QByteArray("\x88\x02\x03\xE8", 4));
}

TEST(RealtimeFraming, everyFrame_countsTowardTheFrameBudget)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Joins the frames into one block of bytes, so the whole burst goes out in a single write.
    const auto times = [](int n, const QByteArray& one) {
        QByteArray all;
        for (int i = 0; i < n; ++i)
            all += one;
        return all;
    };
    // The budget is 200 frames at once; the fake clock never refills it.
    const std::vector<Case> cases{
        {"pings", times(300, frame(0x9, ""))},
        {"unasked pongs", times(300, frame(0xA, ""))},
        {"empty fragments", frame(0x1, "{", true, false) + times(300, frame(0x0, "", true, false))},
    };
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    const QString token = f.signUp(QStringLiteral("ann@example.com"));
    for (const Case& c : cases) {
        // The clock stands still over all the cases, so a new client can get ready after an
        // earlier one has spent its budget only if each connection has its own.
        RealtimeClient client(f, token);
        ASSERT_TRUE(client.ready) << c.name;
        client.raw.socket.write(c.bytes);
        // 0x03F0 is 1008, a policy violation; the reason text follows the code directly in the
        // close frame.
        EXPECT_TRUE(client.raw.waitFor(QByteArray("\x03\xF0", 2) + "too many frames")) << c.name;
        // Counts empty pongs. Fewer than the 300 pings sent means that the server stopped
        // answering when the budget ran out.
        EXPECT_LT(client.raw.received.count(QByteArray("\x8A\x00", 2)), 300) << c.name;
    }
}

TEST(RealtimeBackPressure, aClientThatDoesNotRead_isNotReadFrom_andIsClosed1008WhenItStaysSo)
{
    WebSocketLimits limits;
    limits.burst = 1e9; // the frame budget out of the way
    limits.maxUnsentBytes = 16 * 1024;
    ServerFixture f(Throttles::none(), 1000, {}, limits);
    ASSERT_TRUE(f.server->listen(0));
    auto* endpoint = f.server->findChild<WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    RealtimeClient client(f, f.signUp(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(client.ready);
    // The client's handler now leaves arriving bytes in Qt's buffer, which the next limit keeps
    // from growing without end.
    client.raw.reading = false;
    // Qt stops taking the replies from the network too, so that TCP holds the server back.
    client.raw.socket.setReadBufferSize(64 * 1024);
    // 26 MB of pings, far more replies than the network buffers between the two hold.
    const QByteArray ping = frame(0x9, QByteArray(125, 'p'));
    QByteArray flood;
    flood.reserve(ping.size() * 200000);
    for (int i = 0; i < 200000; ++i)
        flood += ping;
    client.raw.socket.write(flood);
    // Server frames have no mask, so a reply takes 127 bytes and the peak may reach 16384 + 127 =
    // 16511.
    const qint64 pong = 2 + 125;
    qint64 most = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            // Sampled each time the condition is tested, so `most` is the highest amount seen
            // while waiting.
            most = std::max(most, endpoint->unsentBytes());
            return most >= limits.maxUnsentBytes;
        },
        20s));
    // Reading stopped at the bound, one reply past it at most.
    EXPECT_LE(most, limits.maxUnsentBytes + pong);

    // Still over at the next heartbeat: closed.
    endpoint->heartbeat();
    // The test runs no event loop between the two beats, so the client has no chance to catch up.
    endpoint->heartbeat();
    // Zero means no limit in Qt, so the replies held back can now flow in ahead of the close
    // frame.
    client.raw.socket.setReadBufferSize(0);
    client.raw.reading = true;
    // Qt does not signal readyRead again for bytes it has already buffered, so they are taken by
    // hand.
    client.raw.received += client.raw.socket.readAll();
    // The length 0x12 is 18: two bytes of code and the 16 of the reason.
    EXPECT_TRUE(client.raw.waitFor(QByteArray("\x88\x12\x03\xF0", 4) + "replies not read", 10s));
}

TEST(RealtimeHandshake, oneAccount_holdsOnlyItsShareOfConnections)
{
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    const QString token = f.signUp(QStringLiteral("ann@example.com"));
    std::vector<std::unique_ptr<RealtimeClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<RealtimeClient>(f, token));
        ASSERT_TRUE(clients.back()->ready) << i;
    }
    // The account is known only from the token, so this upgrade succeeds and the refusal comes
    // after the auth message. A raw client keeps that text, which RealtimeClient would clear.
    RawClient ninth(f.server->port());
    ninth.socket.write(upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\n"));
    ASSERT_TRUE(ninth.waitFor("\r\n\r\n"));
    ninth.socket.write(frame(0x1, R"({"type":"auth","token":")" + token.toLatin1() + "\"}"));
    EXPECT_TRUE(ninth.waitFor("too many realtime connections for this account")) << ninth.received.toStdString();
    EXPECT_FALSE(ninth.received.contains("\"ready\""));
    // Another account is not held back.
    RealtimeClient other(f, f.signUp(QStringLiteral("bo@example.com")));
    // It connects from the same address as the eight, so the limit just met belongs to the account
    // and not to the machine.
    EXPECT_TRUE(other.ready);
}

TEST(RealtimeHandshake, aConnectionThatNeverAuthenticates_isClosedByItsTimeLimit)
{
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    DevServerOptions options;
    options.cards = smallCatalog();
    options.throttles = Throttles::none();
    // The fake clock is never advanced here, so the limit has to run out in real time, well within
    // the five seconds that waitFor() allows by default.
    options.realtime.authTimeout = 100ms;
    DevServer server(std::move(options), clock);
    ASSERT_TRUE(server.listen(0));
    RawClient silent(server.port());
    silent.socket.write(upgrade("Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + kKey + "\r\n"));
    ASSERT_TRUE(silent.waitFor("\r\n\r\n"));
    EXPECT_TRUE(silent.waitFor("no authentication"));
}

} // namespace
} // namespace devserver::test
