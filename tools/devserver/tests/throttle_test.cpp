// What one caller may do: sign-in attempts, new accounts, rooms, joins by
// code; the bearer scheme and recipe counts. In-process on a fake clock.

#include "server_fixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace devserver::test {
namespace {

using namespace std::chrono_literals;

// Returns the whole reply, so a caller can check the status, the error text or the wait. The email
// goes out exactly as given, which lets a test try another spelling of the same address.
Reply login(ServerFixture& f, const char* email, const char* password)
{
    return f.call("POST", QStringLiteral("/auth/login"), Json{{"email", email}, {"password", password}});
}

// Checks the three things a refused caller sees. The wait is compared as text, in whole seconds:
// the time until the limit has one full attempt again. With 0.25 attempts a second and none left,
// that is 1 / 0.25 = 4, sent as "4".
void expectThrottled(const Reply& reply, const QString& error, const QByteArray& retryAfter)
{
    EXPECT_EQ(reply.status, 429) << reply.error().toStdString();
    EXPECT_EQ(reply.error(), error);
    EXPECT_EQ(reply.retryAfter(), retryAfter);
}

// The limit per account and the limit per address must refuse with this same text, so the answer
// does not tell which of the two was hit.
const QString kSignInRefused = QStringLiteral("too many sign-in attempts; try again later");

TEST(SignInLimits, perAccount_wrongPasswordsAndUnknownAddressesAlike)
{
    // Each limit test starts from none() and turns on just the limits it is about, so a refusal
    // can't come from another one.
    Throttles throttles = Throttles::none();
    // First the attempts allowed at once, then how many come back per second: three wrong
    // passwords, then one more try every 4 seconds.
    throttles.signInsPerAccount = {3, 0.25};
    ServerFixture f(throttles);
    f.signUp(QStringLiteral("ann@example.com"));

    for (const char* email : {"ann@example.com", "nobody@example.com"}) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(login(f, email, "wrong horse").status, 401) << email;
        // The right password too: the address is locked for now, and an
        // unknown address locks the same way, so the limit tells nothing.
        expectThrottled(login(f, email, "correct horse"), kSignInRefused, "4");
    }
    // Spelled another way, the address is the same account.
    expectThrottled(login(f, " ANN@example.com", "correct horse"), kSignInRefused, "4");

    // Two seconds bring back 2 * 0.25 = half an attempt, so the other half takes 2 more. The
    // refused tries above must not have cost anything, or the wait would be longer.
    f.clock.advance(2s);
    expectThrottled(login(f, "ann@example.com", "correct horse"), kSignInRefused, "2");
    // Now one whole attempt is back. The first sign-in below takes it and returns it; without that
    // the second would get 429 instead of 200.
    f.clock.advance(2s);
    EXPECT_EQ(login(f, "ann@example.com", "correct horse").status, 200);
    // A successful sign-in gives its attempt back.
    EXPECT_EQ(login(f, "ann@example.com", "correct horse").status, 200);
    // The clock has not moved, so this failure uses up the single attempt, and the next call has
    // the full 4 seconds to wait.
    EXPECT_EQ(login(f, "ann@example.com", "wrong horse").status, 401);
    expectThrottled(login(f, "ann@example.com", "wrong horse"), kSignInRefused, "4");
}

// As the app says after a 429: five wrong passwords, then wait 15 minutes.
TEST(SignInLimits, byDefault_fiveWrongPasswordsLockTheAddressForFifteenMinutes)
{
    // The defaults, not none(): this test pins the numbers a server has when nothing is
    // configured. Changing a default sign-in limit means changing this test and what the app tells
    // its user.
    ServerFixture f(Throttles{});
    f.signUp(QStringLiteral("ann@example.com"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login(f, "ann@example.com", "wrong horse").status, 401) << i;
    // One attempt comes back every 15 * 60 = 900 seconds, and the right password does not get
    // round the wait.
    expectThrottled(login(f, "ann@example.com", "correct horse"), kSignInRefused, "900");
    // 14 minutes are 840 of the 900 seconds, which leaves 60. An attempt that is only partly back
    // does not let anyone in.
    f.clock.advance(14min);
    expectThrottled(login(f, "ann@example.com", "correct horse"), kSignInRefused, "60");
    f.clock.advance(1min);
    EXPECT_EQ(login(f, "ann@example.com", "correct horse").status, 200);
}

TEST(SignInLimits, perAddress_acrossAccounts)
{
    Throttles throttles = Throttles::none();
    // Four failures for one address, then one more every 1 / 0.5 = 2 seconds. The limit per
    // account stays off.
    throttles.signInsPerPeer = {4, 0.5};
    ServerFixture f(throttles);
    // Each try names another account, so no account fails more than once and only the shared
    // address can use up the four.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(login(f, qPrintable(QStringLiteral("user%1@example.com").arg(i)), "wrong horse").status, 401);
    expectThrottled(login(f, "someone-else@example.com", "wrong horse"), kSignInRefused, "2");
    // 2 * 0.5 gives one attempt back. 401 rather than 429 shows that the request got past the
    // limit to the password check.
    f.clock.advance(2s);
    EXPECT_EQ(login(f, "someone-else@example.com", "wrong horse").status, 401);
}

// An unknown address is hashed like a wrong password, so neither the time of
// the answer nor the answer itself tells which addresses have accounts.
TEST(SignInLimits, unknownAddress_costsTheHashOfAWrongPassword)
{
    // Declared before the fixture because the hook holds a reference to it: locals are destroyed
    // in reverse order, so the counter outlives the server. Being atomic, it also counts correctly
    // if the hook runs on another thread.
    std::atomic<int> hashes = 0;
    ServerFixture f(Throttles::none(), 1000, [&] { ++hashes; });
    f.signUp(QStringLiteral("ann@example.com"));
    const auto hashesOfLogin = [&](const char* email) {
        // Only the difference counts, so hashes made earlier, as by the sign-up, do not blur the
        // result.
        const int before = hashes;
        const Reply reply = login(f, email, "wrong horse");
        EXPECT_EQ(reply.status, 401) << email;
        return std::pair{hashes - before, reply.body};
    };
    const auto known = hashesOfLogin("ann@example.com");
    const auto unknown = hashesOfLogin("nobody@example.com");
    // Pins the count itself. Comparing the two alone would also pass if neither sign-in hashed
    // anything.
    EXPECT_EQ(known.first, 1);
    EXPECT_EQ(unknown.first, known.first);
    EXPECT_EQ(unknown.second, known.second);
}

TEST(AccountLimits, guestsAndRegistrations_arePerAddress)
{
    Throttles throttles = Throttles::none();
    // Three at once, then one a minute. The 1.0 matters: 1 / 60 in whole numbers is 0, and nothing
    // would ever come back.
    throttles.newAccountsPerPeer = {3, 1.0 / 60};
    ServerFixture f(throttles);
    const auto guest = [&] { return f.call("POST", QStringLiteral("/auth/guest"), Json{{"nickname", "Noi"}}); };
    // Two guests and the registration below make three, so both ways to get an account must draw
    // on the same allowance.
    EXPECT_EQ(guest().status, 201);
    EXPECT_EQ(guest().status, 201);
    f.signUp(QStringLiteral("ann@example.com"));
    const QString refused = QStringLiteral("too many new accounts from this address; try again later");
    expectThrottled(guest(), refused, "60");
    expectThrottled(f.call("POST", QStringLiteral("/auth/register"),
                           Json{{"email", "bob@example.com"}, {"password", "correct horse"}}),
                    refused, "60");
    // A refused body costs nothing.
    EXPECT_EQ(f.call("POST", QStringLiteral("/auth/guest"), Json{{"nickname", " "}}).status, 422);
    // One account comes back after 60 seconds. That it is still there for this guest shows the 422
    // above took nothing; that one was answered 422 and not 429 with the allowance at zero, so the
    // body is checked first.
    f.clock.advance(60s);
    EXPECT_EQ(guest().status, 201);
}

TEST(RoomLimits, anAccountHostsOnlySoManyOpenRooms)
{
    Throttles throttles = Throttles::none();
    // A cap on what is open at the same time, not a rate. The refusal is therefore a 409 without a
    // wait: closing a room helps, and time helps only once a room expires.
    throttles.openRoomsPerAccount = 2;
    ServerFixture f(throttles);
    const QString host = f.signUp(QStringLiteral("host@example.com"));
    const auto create = [&] { return f.call("POST", QStringLiteral("/rooms"), Json::object(), host); };
    // Kept because its id is needed to leave the room further down.
    const Reply first = create();
    ASSERT_EQ(first.status, 201);
    ASSERT_EQ(create().status, 201);
    const Reply third = create();
    EXPECT_EQ(third.status, 409);
    EXPECT_EQ(third.error(), QStringLiteral("you already host 2 open rooms; leave one before creating another"));
    // Someone else is not held back.
    EXPECT_EQ(f.call("POST", QStringLiteral("/rooms"), Json::object(), f.signUp(QStringLiteral("b@example.com"))).status, 201);
    // A room left empty is closed and no longer counts.
    const QString roomId = QString::fromStdString(first.body["id"].get<std::string>());
    // The host is alone in the room, so leaving empties it. That takes the count from 2 to 1, and
    // the next create brings it back to 2.
    ASSERT_EQ(f.call("POST", QStringLiteral("/rooms/%1/leave").arg(roomId), Json::object(), host).status, 200);
    EXPECT_EQ(create().status, 201);
    // So does an expired one.
    f.clock.advance(std::chrono::hours(25));
    // Two in a row must pass, which shows that both open rooms expired and not just the older one.
    EXPECT_EQ(create().status, 201);
    EXPECT_EQ(create().status, 201);
}

TEST(RoomLimits, guessingCodes_isThrottledPerAccountAndPerAddress)
{
    Throttles throttles = Throttles::none();
    // An account has three misses and gets one back every 10 seconds; the address has five and
    // gets one back every 2 seconds. The different waits show below which limit refused.
    throttles.joinMissesPerAccount = {3, 0.1};
    throttles.joinMissesPerPeer = {5, 0.5};
    ServerFixture f(throttles);
    const QString host = f.signUp(QStringLiteral("host@example.com"));
    const Reply room = f.call("POST", QStringLiteral("/rooms"), Json::object(), host);
    const std::string code = room.body["code"].get<std::string>();
    // The room's code is not known beforehand, so the wrong one is chosen to differ from it.
    // Otherwise a room that happened to get QM-0000 would turn a miss into a join.
    const std::string wrong = code == "QM-0000" ? "QM-0001" : "QM-0000";
    const QString guesser = f.signUp(QStringLiteral("guesser@example.com"));
    const QString other = f.signUp(QStringLiteral("other@example.com"));
    const auto join = [&](const QString& token, const std::string& tried) {
        return f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", tried}}, token);
    };
    const QString refused = QStringLiteral("too many tries with unknown room codes; try again later");

    // Each miss counts twice: the guesser's three are gone, and so are three of the address's
    // five.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(join(guesser, wrong).status, 404);
    // Even the right code: a guesser must not learn that it hit.
    expectThrottled(join(guesser, code), refused, "10");
    // The address has two misses left, then everyone on it waits.
    EXPECT_EQ(join(other, wrong).status, 404);
    EXPECT_EQ(join(other, wrong).status, 404);
    // This account has missed only twice, so its own limit still has room. The wait of 2 seconds,
    // not 10, shows that the address refused.
    expectThrottled(join(other, code), refused, "2");

    // Long enough for both limits: the guesser gets 10 * 0.1 = 1 miss back, and the address, at
    // 0.5 a second, is full again.
    f.clock.advance(10s);
    EXPECT_EQ(join(guesser, code).status, 200);
    // Joining by the right code costs nothing.
    EXPECT_EQ(join(other, code).status, 200);
}

QHostAddress loopback(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

TEST(OneMachine, everyLoopbackAddress_isOneAddressForNewAccountsAndGuessedCodes)
{
    Throttles throttles = Throttles::none();
    throttles.newAccountsPerPeer = {3, 1.0 / 60};
    throttles.joinMissesPerPeer = {4, 0.5};
    ServerFixture f(throttles);
    ASSERT_TRUE(f.server->listen(0));
    const auto guest = [&](int from) {
        return f.callFrom(loopback(from), "POST", QStringLiteral("/auth/guest"), Json{{"nickname", "Noi"}});
    };
    std::vector<QString> guests;
    // Three senders with different addresses make one account each and together use up the single
    // allowance of three. Their tokens serve as separate accounts for the guesses below.
    for (int from = 2; from <= 4; ++from) {
        const Reply made = guest(from);
        ASSERT_EQ(made.status, 201) << from;
        guests.push_back(text(made.body["token"]));
    }
    expectThrottled(guest(1), QStringLiteral("too many new accounts from this address; try again later"), "60");
    expectThrottled(guest(200), QStringLiteral("too many new accounts from this address; try again later"), "60");

    // The loopback allowance for new accounts is spent by now, so the test relies on signUp not
    // counting against it.
    const QString host = f.signUp(QStringLiteral("host@example.com"));
    const std::string code = f.call("POST", QStringLiteral("/rooms"), Json::object(), host).body["code"].get<std::string>();
    const auto join = [&](int from, const QString& token, const std::string& tried) {
        return f.callFrom(loopback(from), "POST", QStringLiteral("/rooms/join"), Json{{"code", tried}}, token);
    };
    // Counts the misses really sent, which can fall behind the loop when a candidate is skipped.
    int tries = 0;
    // Five candidates for four misses: at most one can be the room's code, so four wrong ones are
    // left whatever the code is.
    for (const char* wrong : {"QM-0000", "QM-0001", "QM-0002", "QM-0003", "QM-0004"}) {
        if (wrong == code || tries == 4)
            continue;
        EXPECT_EQ(join(10 + tries, guests[static_cast<std::size_t>(tries) % guests.size()], wrong).status, 404);
        ++tries;
    }
    // The machine has guessed enough: even the right code, from yet another address and account, waits.
    expectThrottled(join(99, guests[0], code), QStringLiteral("too many tries with unknown room codes; try again later"),
                    "2");
}

TEST(RoomLimits, anAccountIsInOnlySoManyOpenRooms_hostedOrJoined)
{
    Throttles throttles = Throttles::none();
    // Counts each open room an account is in, whether it hosts or joined it. The cap on hosted
    // rooms alone stays off.
    throttles.roomsHeldPerAccount = 3;
    ServerFixture f(throttles);
    ASSERT_TRUE(f.server->listen(0));
    const QHostAddress local(QHostAddress::LocalHost);
    const auto create = [&](const QString& token) {
        return f.callFrom(local, "POST", QStringLiteral("/rooms"), Json::object(), token);
    };
    const auto join = [&](const Reply& room, const QString& token) {
        return f.callFrom(local, "POST", QStringLiteral("/rooms/join"), Json{{"code", room.body["code"]}}, token);
    };
    const QString ann = f.signUp(QStringLiteral("ann@example.com"));
    const QString bo = f.signUp(QStringLiteral("bo@example.com"));
    ASSERT_EQ(create(ann).status, 201);
    // Bo hosts three rooms, exactly the limit, so there are enough for ann to fill up and one more
    // to be refused.
    const Reply first = create(bo);
    const Reply second = create(bo);
    const Reply third = create(bo);
    ASSERT_EQ(join(first, ann).status, 200);
    ASSERT_EQ(join(second, ann).status, 200);
    // Joining again a room it is in takes no more.
    EXPECT_EQ(join(second, ann).status, 200);

    // Ann holds her own room and two of bo's, so this would be the fourth. The refused create
    // below counts the same rooms; only the end of the message differs.
    const Reply refusedJoin = join(third, ann);
    EXPECT_EQ(refusedJoin.status, 409);
    EXPECT_EQ(refusedJoin.error(), QStringLiteral("you are in 3 open rooms; leave one before joining another"));
    const Reply refusedRoom = create(ann);
    EXPECT_EQ(refusedRoom.status, 409);
    EXPECT_EQ(refusedRoom.error(), QStringLiteral("you are in 3 open rooms; leave one before creating another"));
    // Another account is not held back.
    EXPECT_EQ(join(third, f.signUp(QStringLiteral("cy@example.com"))).status, 200);

    // Bo stays in the room, so it remains open. What frees the place is that ann left, not that
    // the room closed.
    ASSERT_EQ(f.callFrom(local, "POST", QStringLiteral("/rooms/%1/leave").arg(text(first.body["id"])), Json::object(), ann)
                  .status,
              200);
    EXPECT_EQ(join(third, ann).status, 200);
}

TEST(Bearer, theSchemeIsReadInAnyCase)
{
    ServerFixture f;
    const QString token = f.signUp(QStringLiteral("ann@example.com"));
    // Builds the request as raw bytes, because the exact spelling of the header is what is tested,
    // and hands it to the server without a socket.
    const auto me = [&](const QByteArray& authorization) {
        QByteArray raw = "GET /auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + authorization + "\r\n\r\n";
        return f.server->handle(parseRequest(raw).request).status;
    };
    // The last one has three spaces, so extra blanks before the token are accepted as well.
    for (const QByteArray& scheme : {QByteArray("Bearer "), QByteArray("bearer "), QByteArray("BEARER "),
                                     QByteArray("bEaReR   ")})
        EXPECT_EQ(me(scheme + token.toLatin1()), 200) << scheme.constData();
    // A valid token under another scheme does not count, nor does the scheme without a token or
    // with no blank after it.
    EXPECT_EQ(me("Basic " + token.toLatin1()), 401);
    EXPECT_EQ(me("Bearer"), 401);
    EXPECT_EQ(me("Bearertoken"), 401);
}

TEST(Recipe, countsOutOfRange_areRefusedBeforeTheyAreAdded)
{
    ServerFixture f;
    const QString host = f.signUp(QStringLiteral("host@example.com"));
    const Reply room = f.call("POST", QStringLiteral("/rooms"), Json::object(), host);
    const std::string roomId = room.body["id"].get<std::string>();
    // The recipe stays JSON text, so that numbers too large for a C++ integer reach the parser as
    // written.
    struct Case {
        const char* recipe;
        const char* error;
    };
    // The first is the largest unsigned 64-bit value, which would turn into -1 as a signed one,
    // yet must be reported as too large. The two counts in the second would overflow a signed
    // 64-bit sum, so each has to be checked before adding. 1000 is the edge: it passes the range
    // check and fails only on the size of the deck.
    const std::vector<Case> cases{
        {R"({"see":18446744073709551615})", "recipe count for \"see\" must be at most 1000"},
        {R"({"see":9223372036854775807,"think":9223372036854775807})", "recipe count for \"see\" must be at most 1000"},
        {R"({"see":1e300})", "recipe count for \"see\" must be at most 1000"},
        {R"({"see":-9223372036854775808})", "recipe count for \"see\" must not be negative"},
        {R"({"see":-1e300})", "recipe count for \"see\" must not be negative"},
        {R"({"see":1001})", "recipe count for \"see\" must be at most 1000"},
        {R"({"see":1000})", "deck \"see\" has only 4 cards"},
    };
    for (const Case& c : cases) {
        // Joined as text, not built with Json, so the number is not changed on the way. The last
        // case gives {"room_id":"...","recipe":{"see":1000}}.
        const QByteArray body = QByteArray(R"({"room_id":")") + roomId.c_str() + R"(","recipe":)" + c.recipe + "}";
        const Reply reply = f.callRaw("POST", QStringLiteral("/sessions"), body, host);
        EXPECT_EQ(reply.status, 422) << c.recipe;
        EXPECT_EQ(reply.error(), QString::fromUtf8(c.error)) << c.recipe;
    }
    // After all the refusals the room still has no session, so none of them left one half made.
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1/session").arg(QString::fromStdString(roomId)), std::nullopt, host)
                  .body["session_id"],
              nullptr);
}

} // namespace
} // namespace devserver::test
