// The development server's realtime WebSocket, spoken to frame by frame.

#include "realtime_fakes.h"

#include "websocket_endpoint.h"

#include "devserver/http_message.h"

#include "qm/testsupport.h"

#include <QWebSocket>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

using devserver::Json;
using qm::test::runUntil;

std::string str(const QString& text)
{
    return text.toStdString();
}

// A raw client of the endpoint.
class WsClient {
public:
    // The handlers are connected before the socket opens, so no early frame or close is missed.
    // They capture `this`, so the client has to stay where it was built.
    explicit WsClient(const LiveServer& live)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            // Parsing with exceptions off stores an unreadable frame as a discarded value instead
            // of throwing out of a signal handler. count() and events() pass over it, but it still
            // shows in the size of `frames`.
            frames.push_back(Json::parse(text.toStdString(), nullptr, false));
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { closed = true; });
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(live.server->port())));
        // Throwing ends the test here, so no test goes on with a client that never connected.
        if (!runUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }))
            throw std::runtime_error("websocket did not open");
    }

    // Sends the text as it is, which lets tests send frames that are not valid JSON.
    void send(const QString& text) { m_socket.sendTextMessage(text); }
    void send(const Json& frame) { send(QString::fromStdString(frame.dump())); }
    void sendBinary(const QByteArray& bytes) { m_socket.sendBinaryMessage(bytes); }

    int count(const char* type) const
    {
        // The object test has to come first, because value() throws on arrays, strings and
        // discarded frames.
        return static_cast<int>(std::count_if(frames.begin(), frames.end(), [type](const Json& frame) {
            return frame.is_object() && frame.value("type", "") == type;
        }));
    }
    // Counts from the start of the connection, not from this call. To wait for a second ping, ask
    // for 2; asking for 1 returns at once.
    bool waitFor(const char* type, int atLeast = 1)
    {
        return runUntil([&] { return count(type) >= atLeast; });
    }
    // Everything the server sent before the pong has arrived.
    bool roundTrip()
    {
        // The pongs are counted before sending, so an earlier pong cannot end the wait. As frames
        // keep their order on a WebSocket, a test can use this to show that something did not
        // arrive, without sleeping for a fixed time.
        const int pongs = count("pong");
        send(QStringLiteral(R"({"type":"ping"})"));
        return waitFor("pong", pongs + 1);
    }
    bool waitClosed() { return runUntil([this] { return closed; }); }
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }

    // Returns copies in order of arrival, so a result kept by a test does not grow when more
    // frames come in.
    std::vector<Json> events() const
    {
        std::vector<Json> result;
        for (const Json& frame : frames) {
            if (frame.is_object() && frame.value("type", "") == "event")
                result.push_back(frame);
        }
        return result;
    }

    void auth(const QString& token)
    {
        send(Json{{"type", "auth"}, {"token", str(token)}});
        if (!waitFor("ready"))
            throw std::runtime_error("no ready frame");
    }
    // A refusal is recognised by what is missing: if the pong arrives and no new "subscribed" came
    // before it, the answer is false. With 0 confirmations before and 0 after the pong, the
    // channel was refused, and the test need not wait for a timeout. The connection can be used
    // again afterwards.
    bool subscribeTo(const QString& channel)
    {
        const int before = count("subscribed");
        send(Json{{"type", "subscribe"}, {"channel", str(channel)}});
        return roundTrip() && count("subscribed") == before + 1;
    }

    std::vector<Json> frames;
    bool closed = false;

private:
    // Declared after `frames` and `closed`, so it is destroyed before them. Its handlers write to
    // both, and closing the socket may still emit a signal.
    QWebSocket m_socket;
};

// Requests straight into the server, as the HTTP side would receive them.
struct Http {
    // Keeps a reference to the server, so the LiveServer must outlive this object. The tests
    // declare it first for that reason.
    explicit Http(LiveServer& live) : server(*live.server) {}

    // Builds the request as raw bytes, parses it and hands it to the server directly, with no
    // socket between. The server has therefore handled the request when this returns, while frames
    // sent by a WsClient still have to travel through the event loop. Tests that mix the two must
    // wait for the socket side themselves.
    Json call(const QByteArray& method, const QString& target, const QString& token, const Json& body = Json::object())
    {
        const QByteArray text = QByteArray::fromStdString(body.dump());
        QByteArray raw = method + ' ' + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!token.isEmpty())
            raw += "Authorization: Bearer " + token.toUtf8() + "\r\n";
        // The length is taken from the UTF-8 bytes, not from characters, so a body with non-ASCII
        // text is still framed correctly.
        raw += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(text.size()) + "\r\n\r\n" + text;
        const devserver::ParseResult parsed = devserver::parseRequest(raw);
        const devserver::HttpResponse response = server.handle(parsed.request);
        // Redirects and errors both throw, with method, target and reply in the message, so a
        // failed setup step is not mistaken for a missing event.
        if (response.status >= 300)
            throw std::runtime_error(method.toStdString() + " " + str(target) + " failed: " + response.body.toStdString());
        // A reply without a body becomes a null value, since parsing empty text would throw.
        return response.body.isEmpty() ? Json() : Json::parse(response.body.toStdString());
    }

    // Returns the token for later calls. The user id is written only when the caller passes a
    // place for it.
    QString signUp(const char* email, QString* userId = nullptr)
    {
        const Json reply = call("POST", QStringLiteral("/auth/register"), {},
                                Json{{"email", email}, {"password", "correct horse"}});
        if (userId)
            *userId = QString::fromStdString(reply["user"]["id"].get<std::string>());
        return QString::fromStdString(reply["token"].get<std::string>());
    }

    devserver::DevServer& server;
};

QString textOf(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A host, a player and an outsider with a room.
struct Table {
    // The room is created and joined before a test opens any socket, so these changes happen
    // before its clients can subscribe. The outsider has an account but never joins, which makes
    // it the valid user without access.
    explicit Table(LiveServer& live) : http(live)
    {
        host = http.signUp("host@example.com", &hostId);
        player = http.signUp("player@example.com", &playerId);
        outsider = http.signUp("outsider@example.com");
        const Json room = http.call("POST", QStringLiteral("/rooms"), host, Json{{"problem", "Slow onboarding"}});
        roomId = textOf(room["id"]);
        http.call("POST", QStringLiteral("/rooms/join"), player, Json{{"code", room["code"]}});
    }
    QString roomChannel() const { return QStringLiteral("room:") + roomId; }

    Http http;
    QString host, player, outsider, hostId, playerId, roomId;
};

TEST(DevServerWebSocket, nothingIsServedBeforeAValidAuth_thenReady)
{
    LiveServer live;
    Table table(live);
    WsClient client(live);
    client.send(Json{{"type", "subscribe"}, {"channel", str(table.roomChannel())}});
    client.send(QStringLiteral(R"({"type":"ping"})"));
    table.http.call("PATCH", QStringLiteral("/rooms/%1/problem").arg(table.roomId), table.host,
                    Json{{"problem", "Slower onboarding"}});
    client.auth(table.player);
    // Exactly one frame: a reply to the early subscribe or ping, or an event for the changed
    // problem, would have arrived before "ready" and been counted here.
    ASSERT_EQ(client.frames.size(), 1u);
    EXPECT_EQ(client.frames[0], (Json{{"type", "ready"}, {"user_id", str(table.playerId)}}));
    EXPECT_EQ(client.frames[0].begin().key(), "type");

    // The problem changed before the login is not delivered late either, or there would be more
    // than one event below.
    ASSERT_TRUE(client.subscribeTo(table.roomChannel()));
    // First comes the change of members its own subscription caused.
    ASSERT_EQ(client.events().size(), 1u);
    EXPECT_EQ(client.events().front()["payload"],
              (Json{{"table", "room_members"}, {"action", "update"}, {"id", str(table.roomId)}, {"room_id", str(table.roomId)}}));
    table.http.call("PATCH", QStringLiteral("/rooms/%1/problem").arg(table.roomId), table.host,
                    Json{{"problem", "Slowest onboarding"}});
    // Two events in all: the members change from subscribing, then the new problem text.
    ASSERT_TRUE(runUntil([&] { return client.events().size() == 2; }));
    const Json event = client.events().back();
    EXPECT_EQ(event["channel"], str(table.roomChannel()));
    EXPECT_EQ(event["payload"]["table"], "rooms");
    // Checks the order of keys inside the frame: "type" has to be written first, not just be
    // present.
    EXPECT_EQ(event.begin().key(), "type");
}

TEST(DevServerWebSocket, invalidToken_isCutOff)
{
    LiveServer live;
    // Each frame gets a new client, because the connection does not survive the attempt. The last
    // one carries a number where a string belongs.
    for (const QString& frame : {QStringLiteral(R"({"type":"auth","token":"forged"})"),
                                 QStringLiteral(R"({"type":"auth","token":""})"),
                                 QStringLiteral(R"({"type":"auth","token":7})")}) {
        WsClient client(live);
        client.send(frame);
        ASSERT_TRUE(client.waitClosed()) << str(frame);
        EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        // The close code is the only answer; no error frame comes before it.
        EXPECT_TRUE(client.frames.empty());
    }
}

TEST(DevServerWebSocket, channelsOnlyOfTheUsersOwnRoomsAndSessions)
{
    LiveServer live;
    Table table(live);
    const Json session = table.http.call("POST", QStringLiteral("/sessions"), table.host,
                                         Json{{"room_id", str(table.roomId)}, {"recipe", {{"see", 1}}}});
    const QString sessionChannel = QStringLiteral("session:") + textOf(session["id"]);

    WsClient outsider(live);
    outsider.auth(table.outsider);
    // Four refusals: a room and a session the user is not in, a room that does not exist, and an
    // unknown kind of channel with a real room id. None of them ends the connection, as the round
    // trip further down shows.
    EXPECT_FALSE(outsider.subscribeTo(table.roomChannel()));
    EXPECT_FALSE(outsider.subscribeTo(sessionChannel));
    EXPECT_FALSE(outsider.subscribeTo(QStringLiteral("room:no-such-room")));
    EXPECT_FALSE(outsider.subscribeTo(QStringLiteral("lobby:") + table.roomId));

    WsClient player(live);
    player.auth(table.player);
    EXPECT_TRUE(player.subscribeTo(table.roomChannel()));
    EXPECT_TRUE(player.subscribeTo(sessionChannel));

    table.http.call("POST", QStringLiteral("/rooms/%1/ready").arg(table.roomId), table.player, Json{{"ready", true}});
    ASSERT_TRUE(player.waitFor("event"));
    // The pong marks the end of the wait: an event sent to the outsider for the ready change would
    // have arrived before it.
    ASSERT_TRUE(outsider.roundTrip());
    EXPECT_TRUE(outsider.events().empty());
}

TEST(DevServerWebSocket, everyRecordedChangeArrivesOnItsChannelWithItsTable)
{
    LiveServer live;
    Table table(live);
    Http& http = table.http;
    const QString sessionId =
        textOf(http.call("POST", QStringLiteral("/sessions"), table.host,
                         Json{{"room_id", str(table.roomId)}, {"recipe", {{"see", 1}, {"think", 1}}}})["id"]);
    WsClient client(live);
    client.auth(table.player);
    ASSERT_TRUE(client.subscribeTo(table.roomChannel()));
    ASSERT_TRUE(client.subscribeTo(QStringLiteral("session:") + sessionId));
    // Taken after both subscriptions, so the log read from here on holds only what the calls below
    // record.
    const qint64 baseline = live.server->eventLog().lastSequence();

    const QString s = QStringLiteral("/sessions/") + sessionId;
    http.call("POST", QStringLiteral("/rooms/%1/ready").arg(table.roomId), table.player, Json{{"ready", true}});
    http.call("PATCH", QStringLiteral("/rooms/%1/problem").arg(table.roomId), table.host, Json{{"problem", "p2"}});
    http.call("PATCH", s + QStringLiteral("/phase"), table.host, Json{{"phase", "card_intro"}});
    // The drawn card's id is needed for answering, locking, revealing and voting, and the answer
    // id read further down for reacting, voting and pinning. The calls therefore cannot be freely
    // reordered.
    const QString cardId = textOf(http.call("POST", s + QStringLiteral("/draw"), table.host)["id"]);
    const QString c = QStringLiteral("/session-cards/") + cardId;
    http.call("POST", c + QStringLiteral("/answer"), table.host, Json{{"content", "Ask leavers"}});
    http.call("POST", c + QStringLiteral("/answer"), table.player, Json{{"content", "Buddy"}});
    http.call("POST", c + QStringLiteral("/lock"), table.host);
    http.call("POST", c + QStringLiteral("/reveal"), table.host);
    const Json answers = http.call("GET", c + QStringLiteral("/answers"), table.host);
    const QString answerId = textOf(answers[0]["id"]);
    http.call("POST", QStringLiteral("/answers/%1/react").arg(answerId), table.player, Json{{"reaction", "fire"}});
    http.call("PATCH", s + QStringLiteral("/phase"), table.host, Json{{"phase", "voting"}});
    http.call("POST", s + QStringLiteral("/votes"), table.player,
              Json{{"session_card_id", str(cardId)}, {"target_id", str(answerId)}, {"vote_type", "insight"}});
    http.call("POST", s + QStringLiteral("/pin"), table.host, Json{{"answer_id", str(answerId)}});
    http.call("POST", s + QStringLiteral("/timer/start"), table.host, Json{{"seconds", 60}});
    http.call("POST", s + QStringLiteral("/mute-reactions"), table.host, Json{{"muted", true}});
    http.call("PATCH", s + QStringLiteral("/canvas"), table.player, Json{{"field", "successMetric"}, {"value", "x"}});

    const auto recorded = live.server->eventLog().since(baseline);
    // A lower bound, because one call may record more than one change. It keeps the comparison
    // below from passing on a log that is nearly empty.
    ASSERT_GE(recorded.size(), 14u);
    // The client also holds two events from subscribing, so with N recorded changes it should end
    // at N+2 and this wait can stop two short. The round trip after it collects the rest.
    ASSERT_TRUE(runUntil([&] { return client.events().size() >= recorded.size(); }));
    ASSERT_TRUE(client.roundTrip());
    // First come the members and the presence its own subscriptions caused.
    auto received = client.events();
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0]["payload"]["table"], "room_members");
    EXPECT_EQ(received[1]["payload"]["table"], "presence");
    received.erase(received.begin(), received.begin() + 2);
    ASSERT_EQ(received.size(), recorded.size());
    std::set<QString> tables;
    // Compared position by position, so changes of the room and of the session must arrive in the
    // one order of the log, not merely in order within each channel.
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(received[i]["channel"], str(recorded[i].channel)) << i;
        EXPECT_EQ(received[i]["payload"], recorded[i].payload) << i;
        tables.insert(recorded[i].table());
    }
    // Set equality fails when a call stops recording its table and also when an unexpected table
    // turns up.
    EXPECT_EQ(tables, (std::set<QString>{QStringLiteral("room_members"), QStringLiteral("rooms"),
                                         QStringLiteral("sessions"), QStringLiteral("session_cards"),
                                         QStringLiteral("answers"), QStringLiteral("reactions"),
                                         QStringLiteral("votes"), QStringLiteral("team_notes"),
                                         QStringLiteral("opportunities")}));
}

TEST(DevServerWebSocket, unsubscribedChannelGoesQuiet)
{
    LiveServer live;
    Table table(live);
    WsClient client(live);
    client.auth(table.player);
    ASSERT_TRUE(client.subscribeTo(table.roomChannel()));
    // Only the change of members its own subscription caused.
    ASSERT_EQ(client.events().size(), 1u);
    EXPECT_EQ(client.events().front()["payload"]["table"], "room_members");
    client.send(Json{{"type", "unsubscribe"}, {"channel", str(table.roomChannel())}});
    // The confirmation must come before the next change. The HTTP call reaches the server at once,
    // while the unsubscribe frame is still on its way, so without this wait the change could be
    // sent to a channel that is still subscribed.
    ASSERT_TRUE(client.waitFor("unsubscribed"));
    table.http.call("POST", QStringLiteral("/rooms/%1/ready").arg(table.roomId), table.player, Json{{"ready", true}});
    ASSERT_TRUE(client.roundTrip());
    EXPECT_EQ(client.events().size(), 1u);
}

TEST(DevServerWebSocket, removedMember_hearsOfItsOwnRemovalThenNothing)
{
    LiveServer live;
    Table table(live);
    WsClient client(live);
    client.auth(table.player);
    ASSERT_TRUE(client.subscribeTo(table.roomChannel()));
    table.http.call("POST", QStringLiteral("/rooms/%1/kick").arg(table.roomId), table.host,
                    Json{{"user_id", str(table.playerId)}});
    // A second change after the removal, by someone still in the room. If the server kept the
    // subscription, it would show up as a third event.
    table.http.call("PATCH", QStringLiteral("/rooms/%1/problem").arg(table.roomId), table.host, Json{{"problem", "x"}});
    ASSERT_TRUE(client.roundTrip());
    // Its own subscription's change of members, then its removal.
    const auto events = client.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["payload"]["action"], "update");
    EXPECT_EQ(events[1]["payload"]["table"], "room_members");
    EXPECT_EQ(events[1]["payload"]["action"], "delete");
    // The removal also ends the right to subscribe again on the same connection and login.
    EXPECT_FALSE(client.subscribeTo(table.roomChannel()));
}

TEST(DevServerWebSocket, malformedFramesAreIgnored)
{
    LiveServer live;
    Table table(live);
    WsClient client(live);
    client.auth(table.player);
    // Covers text that is not JSON, JSON that is not an object, missing or wrongly typed fields, a
    // second auth without a token, and a frame type that the server itself sends.
    for (const char* frame : {"not json", "[1,2]", "{\"type\":1}", "{\"type\":\"subscribe\"}",
                              "{\"type\":\"subscribe\",\"channel\":5}", "{\"type\":\"auth\",\"token\":null}",
                              "{\"type\":\"event\",\"channel\":\"room:x\",\"payload\":{}}", "{}", "\"ping\"", ""})
        client.send(QString::fromUtf8(frame));
    // The length is given because the constructor would otherwise stop at the leading zero byte
    // and send an empty message.
    client.sendBinary(QByteArray("\x00\xff", 2));
    // An answered ping shows that the server still serves this connection, not only that it left
    // it open.
    ASSERT_TRUE(client.roundTrip());
    EXPECT_FALSE(client.closed);
    EXPECT_EQ(client.frames.size(), 2u); // ready and pong
}

TEST(DevServerWebSocket, floodingClientIsCutOff)
{
    LiveServer live; // its clock stands still: nothing refills
    Table table(live);
    WsClient client(live);
    client.auth(table.player);
    // Sending only queues the frames, so the whole burst is on its way before the event loop next
    // runs and the client can notice the close.
    for (int i = 0; i < 400; ++i)
        client.send(QStringLiteral(R"({"type":"ping"})"));
    ASSERT_TRUE(client.waitClosed());
    EXPECT_EQ(client.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    // An upper bound rather than an exact number: of 400 pings at most 200 may be answered before
    // the cut.
    EXPECT_LE(client.count("pong"), 200);

    // Others are not affected.
    WsClient other(live);
    // The clock has not moved, so if all clients drew on one allowance this login or its ping
    // would fail too.
    other.auth(table.host);
    EXPECT_TRUE(other.roundTrip());
}

TEST(DevServerWebSocket, heartbeat_pingsAndClosesSilentOrUnauthenticatedClients)
{
    LiveServer live;
    Table table(live);
    // The endpoint is found as a child object of the server, so the test can call heartbeat()
    // itself instead of waiting for a timer.
    auto* endpoint = live.server->findChild<devserver::WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    WsClient answering(live);
    answering.auth(table.player);
    WsClient silent(live);
    silent.auth(table.host);
    WsClient anonymous(live);
    // The anonymous client receives no frame it could wait for, so the server's own count shows
    // that all three are registered before the first heartbeat.
    ASSERT_TRUE(runUntil([&] { return endpoint->clientCount() == 3; }));

    endpoint->heartbeat();
    ASSERT_TRUE(answering.waitFor("ping"));
    ASSERT_TRUE(silent.waitFor("ping"));
    // The server's ping carries nothing but its type.
    EXPECT_EQ(answering.frames.back(), (Json{{"type", "ping"}}));
    answering.send(QStringLiteral(R"({"type":"pong"})"));
    // Makes sure the pong has been read before the next heartbeat, which is called directly and
    // could otherwise overtake it and close this client as silent.
    ASSERT_TRUE(answering.roundTrip());

    // The second call acts on what happened since the first: the client that answered gets another
    // ping, the one that did not is closed.
    endpoint->heartbeat();
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_TRUE(anonymous.waitClosed());
    EXPECT_EQ(anonymous.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(answering.waitFor("ping", 2));
    EXPECT_FALSE(answering.closed);
    // Closed clients also leave the endpoint's count, which goes from 3 to 1. This is waited for,
    // since the server may notice a close later than the client does.
    EXPECT_TRUE(runUntil([&] { return endpoint->clientCount() == 1; }));
}

TEST(DevServerWebSocket, otherUpgradePathsAreLeftToHttp)
{
    LiveServer live;
    QWebSocket client;
    bool failed = false;
    // QWebSocket::error names both a getter and a signal, so the signal has to be picked by its
    // parameter type.
    QObject::connect(&client, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&](QAbstractSocket::SocketError) { failed = true; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/elsewhere").arg(live.server->port())));
    // The connection must fail with an error; waiting for that also means the server has dealt
    // with the request before its clients are counted.
    ASSERT_TRUE(runUntil([&] { return failed; }));
    EXPECT_NE(client.state(), QAbstractSocket::ConnectedState);
    auto* endpoint = live.server->findChild<devserver::WebSocketEndpoint*>();
    // A request for another path must not be registered as a client, not even for a moment that a
    // later heartbeat would clear up.
    EXPECT_EQ(endpoint->clientCount(), 0);
}

} // namespace
} // namespace qm::test
