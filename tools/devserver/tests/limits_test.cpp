// What no single client can grow without end or slip past: the event log's
// window, reactions, passwords, names, and the realtime socket's own records.

#include "server_fixture.h"
#include "websocket_endpoint.h"

#include "qm/testsupport.h"

#include <QWebSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <string_view>

namespace devserver::test {
namespace limits_test {

TEST(EventLogWindow, keepsTheLatestEvents_andGoesOnCounting)
{
    // With room for 3, publishing 5 events drops numbers 1 and 2 and keeps 3, 4 and 5. Sequence
    // numbers are not reused or shifted when old events go.
    EventLog log(3);
    for (int i = 1; i <= 5; ++i)
        log.publish(QStringLiteral("room:r"), Json{{"table", "rooms"}, {"n", i}});
    EXPECT_EQ(log.lastSequence(), 5);
    ASSERT_EQ(log.events().size(), 3u);
    EXPECT_EQ(log.events().front().sequence, 3);
    EXPECT_EQ(log.events().front().payload["n"], 3);
    // The argument is the last sequence already seen, so since(3) starts at 4.
    const auto after = log.since(3);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].sequence, 4);
    // Asking from the beginning returns what the window still holds, 3 events and not the 5
    // published.
    EXPECT_EQ(log.since(0).size(), 3u);
}

TEST(Reactions, areCappedPerMemberOnAnAnswer)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const QString card = team.draw();
    const QString answer = team.answer(card, team.player, "Buddy");
    f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(card), Json::object(), team.host);
    // Sends the same reaction each time; repeats are accepted and counted, so one member can reach
    // the cap with a single kind.
    const auto react = [&](const QString& token) {
        return f.call("POST", QStringLiteral("/answers/%1/react").arg(answer), Json{{"reaction", "fire"}}, token);
    };
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(react(team.host).status, 201) << i;
    const Reply over = react(team.host);
    EXPECT_EQ(over.status, 409);
    EXPECT_EQ(over.error(), QStringLiteral("at most 20 reactions per member on one answer"));
    // Another member's reactions are their own.
    EXPECT_EQ(react(team.player).status, 201);
    // 20 from the host and 1 from the player. The refused reaction left nothing behind.
    EXPECT_EQ(f.call("GET", QStringLiteral("/session-cards/%1/reactions").arg(card), std::nullopt, team.host).body.size(), 21u);
}

TEST(Passwords, pastTheLongestAllowed_areRefusedUnhashed)
{
    // Counts calls of the hook handed to the fixture. It is atomic so that the count holds
    // whichever thread does the hashing.
    std::atomic<int> hashes{0};
    ServerFixture f(Throttles::none(), 1000, [&] { ++hashes; });
    f.signUp(QStringLiteral("ana@example.com"));
    // Taken after the sign-up, so that hashing done for it does not count below.
    const int before = hashes;
    const std::string tooLong(1025, 'x');
    // The address belongs to the account just made, yet both routes answer with the length error:
    // the check comes before the question whether the account exists or the password matches.
    for (const char* route : {"/auth/register", "/auth/login"}) {
        const Reply reply = f.call("POST", QString::fromLatin1(route), Json{{"email", "ana@example.com"}, {"password", tooLong}});
        EXPECT_EQ(reply.status, 422) << route;
        EXPECT_EQ(reply.error(), QStringLiteral("password must be at most 1024 characters")) << route;
    }
    // Hashing an oversized password would cost work before the refusal, so the count must not have
    // moved.
    EXPECT_EQ(hashes, before);
    // Exactly 1024 characters is still allowed; a new address avoids a clash with the first
    // account.
    EXPECT_EQ(f.call("POST", QStringLiteral("/auth/register"),
                     Json{{"email", "bo@example.com"}, {"password", std::string(1024, 'x')}}).status,
              201);
}

TEST(DisplayNames, needSomethingVisible_andNoControlOrDirectionCharacters)
{
    ServerFixture f;
    Team team(f);
    using namespace std::string_view_literals;
    const struct {
        // The sv suffix keeps a U+0000 as part of the name; from a plain literal the view would
        // stop at it. Zero-width characters alone do not make a name, but the same joiner inside
        // an emoji is accepted.
        std::u16string_view name;
        const char* error; // null: taken
    } cases[] = {
        {u"\u200B\u200B"sv, "must have a visible character"},
        {u"\u200D\uFEFF "sv, "must have a visible character"},
        {u"Ana\u0000"sv, "must not contain control or text-direction characters"},
        {u"\u202Egnp.exe"sv, "must not contain control or text-direction characters"},
        {u"Ana\u2066Lima"sv, "must not contain control or text-direction characters"},
        {u"Ana Lima"sv, nullptr},
        {u"\u0E2D\u0E32\u0E19\u0E32"sv, nullptr},              // Thai
        {u"\U0001F469\u200D\U0001F4BB"sv, nullptr},             // an emoji joined by a zero-width joiner
    };
    int n = 0;
    for (const auto& c : cases) {
        // Built from pointer and length, not from a terminated string, so the name ending in
        // U+0000 arrives whole. QChar has the size of char16_t, which makes the cast work.
        const QString name(reinterpret_cast<const QChar*>(c.name.data()), static_cast<qsizetype>(c.name.size()));
        const std::string utf8 = name.toStdString();
        const Reply guest = f.call("POST", QStringLiteral("/auth/guest"), Json{{"nickname", utf8}});
        // The same name goes through each of the three routes that take one: guest, registration
        // and joining a room. Counting n up gives every registration its own address.
        const Reply registered = f.call("POST", QStringLiteral("/auth/register"),
                                        Json{{"email", "n" + std::to_string(++n) + "@example.com"},
                                             {"password", "long enough"}, {"display_name", utf8}});
        // A new account for each case, so that no joiner is already a member of the room.
        const QString joiner = f.signUp(QStringLiteral("j%1@example.com").arg(n));
        const Reply joined = f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", str(team.code)}, {"display_name", utf8}},
                                    joiner);
        // The error names the field of the route, so one table row serves all three: "nickname
        // must have a visible character" for the guest, "display_name must have a visible
        // character" for the others.
        const auto expect = [&](const Reply& reply, const char* field) {
            if (!c.error) {
                // A success may be any status below 300, as the test is about the name and not
                // about which code a route picks.
                EXPECT_LT(reply.status, 300) << field << " " << utf8;
                return;
            }
            EXPECT_EQ(reply.status, 422) << field << " " << utf8;
            EXPECT_EQ(reply.error(), QLatin1String(field) + QLatin1Char(' ') + QLatin1String(c.error)) << utf8;
        };
        expect(guest, "nickname");
        expect(registered, "display_name");
        expect(joined, "display_name");
    }
}

// What the app lets a member type, the server keeps: its text limits count
// characters as seen, as the app's fields do.
TEST(TextLimits, countCharactersAsTheUserSeesThem)
{
    ServerFixture f;
    Team team(f);
    // Looks like one character but is three emoji and two joiners, 8 UTF-16 units.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // One syllable as seen, but three code points: 3 UTF-16 units and 9 bytes in UTF-8.
    const QString thai = QStringLiteral("ก่ำ");
    struct Case {
        QString nickname;
        int status;
    };
    // Forty families are 320 UTF-16 units and pass, while 41 plain letters fail, so the limit
    // cannot be counting units or bytes. The last row shows that joined emoji are counted too and
    // not skipped.
    const std::vector<Case> names{
        {family.repeated(40), 201},
        {thai.repeated(40), 201},
        {QString(40, u'n'), 201},
        {QString(41, u'n'), 422},
        {family.repeated(41), 422},
    };
    for (const Case& c : names) {
        const Reply guest = f.call("POST", QStringLiteral("/auth/guest"), Json{{"nickname", c.nickname.toStdString()}});
        // On failure this prints the length in UTF-16 units, for example 328 for 41 families.
        EXPECT_EQ(guest.status, c.status) << c.nickname.size();
        if (c.status == 422)
            EXPECT_EQ(guest.error(), QStringLiteral("nickname must be at most 40 characters"));
    }
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"scribe", str(team.hostId)}}}},
           team.host);
    team.startSession();
    // An objection of 500 Thai syllables is kept; one more is refused.
    const auto object = [&](const QString& note) {
        return f.call("POST", team.sessionPath("/close-acks"),
                      Json{{"page", "metric"}, {"agree", false}, {"note", note.toStdString()}}, team.host);
    };
    // 500 syllables are 1,500 UTF-16 units and 4,500 bytes, so a limit on either of those at 500
    // would refuse this note.
    EXPECT_EQ(object(thai.repeated(500)).status, 200);
    const Reply tooLong = object(thai.repeated(501));
    EXPECT_EQ(tooLong.status, 422);
    EXPECT_EQ(tooLong.error(), QStringLiteral("note must be at most 500 characters"));
}

// A draft whose nine text pages each hold 4,000 Thai characters with their
// marks (about 36 KB each) is kept whole.
TEST(TextLimits, aCloseDraftOfEveryPageInFullIsKept)
{
    ServerFixture f;
    Team team(f);
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"scribe", str(team.hostId)}}}},
           team.host);
    team.startSession();
    // 4000 syllables of 9 bytes make 36,000 bytes for a page.
    const std::string page = QStringLiteral("ก่ำ").repeated(4000).toStdString();
    Json draft = Json::object();
    for (const char* key : {"experiment", "owner", "metric", "pre_mortem", "ai_role", "example_io", "reason",
                            "park_counter", "notes"})
        draft[key] = page;
    // Makes sure that the draft really is as large as intended: nine pages of 36,000 bytes are
    // 324,000, and keys and quotes add the rest. If the text had come out shorter, the save below
    // would prove nothing.
    ASSERT_GT(draft.dump().size(), 9u * 4000u * 9u);
    const Reply saved = f.call("PATCH", team.sessionPath("/close-draft"), Json{{"draft", draft}, {"page", "notes"}}, team.host);
    ASSERT_EQ(saved.status, 200) << saved.error().toStdString();
    // Read back through another route, so the comparison covers what was stored and not just what
    // the save replied.
    const Json notes = f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).body;
    EXPECT_EQ(notes["close"]["draft"], draft);
    // Past any page's full length it is still refused, and says why.
    draft["notes"] = std::string(400 * 1024, 'x');
    // One page is now 409,600 bytes while the other eight stay full. The check leaves out the
    // number in the message, so it does not tie the test to the exact limit.
    const Reply refused = f.call("PATCH", team.sessionPath("/close-draft"), Json{{"draft", draft}, {"page", "notes"}}, team.host);
    EXPECT_EQ(refused.status, 422);
    EXPECT_TRUE(refused.error().startsWith(QStringLiteral("the close draft must be at most"))) << refused.error().toStdString();
}

// ---------------------------------------------------------------- the realtime socket

class Client {
public:
    // Returns once the server has accepted the token, so a test can send frames straight away. The
    // server must already be listening, because the port is read here. Failures use EXPECT since
    // the ASSERT macros return from the function, which a constructor does not allow.
    Client(ServerFixture& f, const QString& token)
    {
        // Connected before the socket opens, so that no early frame is missed. With exceptions
        // turned off, a text that is not JSON becomes a discarded value instead of throwing out of
        // a Qt slot.
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& message) { frames.push_back(Json::parse(message.toStdString(), nullptr, false)); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(f.server->port())));
        EXPECT_TRUE(qm::test::runUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }));
        send(Json{{"type", "auth"}, {"token", str(token)}});
        EXPECT_TRUE(seen("ready"));
    }
    void send(const Json& frame) { socket.sendTextMessage(QString::fromStdString(frame.dump())); }
    // Counts over everything received since the client was made, as frames are never cleared.
    int count(const char* type) const
    {
        return static_cast<int>(std::count_if(frames.begin(), frames.end(), [&](const Json& f) { return f.value("type", "") == type; }));
    }
    // Waits for a total, not for new frames: it is true at once if enough have already come, so a
    // second reply of the same type needs a higher times.
    bool seen(const char* type, int times = 1) { return qm::test::runUntil([&] { return count(type) >= times; }); }

    QWebSocket socket;
    std::vector<Json> frames;
};

TEST(RealtimeRecords, madeUpChannels_leaveNothingBehind)
{
    Throttles throttles = Throttles::none();
    WebSocketLimits realtime;
    // Short, so that the wait for the presence to expire at the end stays brief.
    realtime.presenceGrace = std::chrono::milliseconds(50);
    ServerFixture f(throttles, 1000, {}, realtime);
    ASSERT_TRUE(f.server->listen(0));
    // The endpoint is found as a child object of the server; the test needs it to look at its
    // internal counts.
    auto* endpoint = f.server->findChild<WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    Team team(f);
    team.startSession();
    Client client(f, team.player);
    // None of these channels was ever subscribed to, so a server that made a record on unsubscribe
    // would now hold 150.
    for (int i = 0; i < 150; ++i)
        client.send(Json{{"type", "unsubscribe"}, {"channel", "session:made-up-" + std::to_string(i)}});
    // Sent last on purpose: replies come in the order of the frames, so once this one is answered
    // the 150 before it have been dealt with, and the count of 1 is the real session's channel.
    client.send(Json{{"type", "subscribe"}, {"channel", "session:" + str(team.sessionId)}});
    ASSERT_TRUE(client.seen("subscribed"));
    EXPECT_EQ(endpoint->presenceChannelCount(), 1);
    client.socket.close();
    // The client count falls first; the presence record is checked separately because it outlives
    // the connection.
    ASSERT_TRUE(qm::test::runUntil([&] { return endpoint->clientCount() == 0; }));
    // The member stays present for the grace after its drop, then nothing is left.
    EXPECT_TRUE(qm::test::runUntil([&] { return endpoint->presenceChannelCount() == 0; }));
}

TEST(RealtimeRecords, aFrameNestedTooDeep_isIgnored_andTheServerGoesOn)
{
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    Team team(f);
    Client client(f, team.player);
    const int depth = 30000;
    // Brackets are balanced, so depth is the reason for ignoring the frame and not broken syntax.
    // Its type is ping, which means a server that did accept it would give itself away by an extra
    // pong.
    client.socket.sendTextMessage(QStringLiteral("{\"type\":\"ping\",\"x\":") + QString(depth, QLatin1Char('['))
                                  + QString(depth, QLatin1Char(']')) + QLatin1Char('}'));
    client.send(Json{{"type", "ping"}});
    ASSERT_TRUE(client.seen("pong"));
    // The valid ping was sent second, so its pong comes after any reply to the deep frame; a count
    // of 1 shows that there was none.
    EXPECT_EQ(client.count("pong"), 1);
    // An ordinary HTTP call still works, so the deep frame has not brought the server down.
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1").arg(team.roomId), std::nullopt, team.player).status, 200);
}

// ---------------------------------------------------------------- the cost of reading JSON

// {"type":"ping","k0":0,...}: a frame or body with so many more keys.
QByteArray withKeys(QByteArray object, int keys)
{
    // Cuts off the closing brace to append keys behind the existing ones. The object must end in
    // that brace and hold at least one key, or the first comma would have nothing before it.
    object.chop(1);
    for (int i = 0; i < keys; ++i)
        object += ",\"k" + QByteArray::number(i) + "\":0";
    return object + "}";
}

TEST(JsonLimits, aBodyPastTheKeysOfOneObject_isRefused400BeforeItIsRead)
{
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    // Opens a new connection for each body and asks the server to close it, so the end of the
    // reply is simply the end of the connection.
    const auto guest = [&](const QByteArray& body) {
        RawClient client(f.server->port());
        client.socket.write("POST /auth/guest HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        EXPECT_TRUE(client.waitClosed());
        return client.received;
    };
    const QByteArray nickname = R"({"nickname":"Ana"})";
    // The nickname is a key too: 255 more make 256, exactly the limit, and the guest is created.
    EXPECT_TRUE(guest(withKeys(nickname, 255)).startsWith("HTTP/1.1 201 Created\r\n"));
    // With 256 more keys the object has 257. For the list, 2050 zeros are 1025 pairs, each turned
    // into "0,"; cutting the last comma leaves 1025 values, one too many.
    const struct {
        QByteArray body;
        QByteArray error;
    } refused[] = {
        {withKeys(nickname, 256), "JSON object with more than 256 keys"},
        {withKeys(nickname, 60000), "JSON object with more than 256 keys"},
        {R"({"nickname":"Ana","list":[)" + QByteArray(2050, '0').replace("00", "0,").chopped(1) + "]}",
         "JSON array with more than 1024 values"},
    };
    for (const auto& c : refused) {
        const QByteArray reply = guest(c.body);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 400 Bad Request\r\n")) << reply.left(40).toStdString();
        // The error object must be the very end of the reply, with the same wording whether the
        // body is one key over or tens of thousands.
        EXPECT_TRUE(reply.endsWith("{\"error\":\"" + c.error + "\"}")) << reply.right(80).toStdString();
    }
}

TEST(JsonLimits, aRealtimeFramePastTheLimits_isIgnored_andTheServerGoesOn)
{
    ServerFixture f;
    ASSERT_TRUE(f.server->listen(0));
    Team team(f);
    Client client(f, team.player);
    // 256 added keys and the type make 257, one past the limit, so this ping must get no pong.
    client.socket.sendTextMessage(QString::fromLatin1(withKeys(R"({"type":"ping"})", 256)));
    // An odd number of zeros: 1024 pairs become "0," and the last zero stays, which gives 1025
    // values without a trailing comma.
    client.socket.sendTextMessage(QStringLiteral("{\"type\":\"ping\",\"x\":[") + QString(2049, QLatin1Char('0')).replace(
                                      QStringLiteral("00"), QStringLiteral("0,")) + QStringLiteral("]}"));
    // 256 keys with the type, at the limit, so this one is answered.
    client.socket.sendTextMessage(QString::fromLatin1(withKeys(R"({"type":"ping"})", 255)));
    client.send(Json{{"type", "ping"}});
    // Replies keep the order of the frames: past this one, every reply is in.
    client.send(Json{{"type", "unsubscribe"}, {"channel", "room:none"}});
    ASSERT_TRUE(client.seen("unsubscribed"));
    // One pong for the frame at the limit and one for the plain ping; more would mean that an
    // oversized frame was read.
    EXPECT_EQ(client.count("pong"), 2);
}

} // namespace limits_test
} // namespace devserver::test
