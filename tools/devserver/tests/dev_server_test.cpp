/*
 * Drives the development server in process and checks what its HTTP routes answer, which events
 * they log and who may follow a channel. A test usually builds its own ServerFixture, sends
 * requests through it and compares the Reply's status, body and error text; Team adds a host and a
 * player who share a room. Tests build on server state in order: sign up, open a room, start a
 * session, draw a card, answer, reveal, vote, finish. Time comes from the fixture's clock, which
 * moves only when a test advances it, so timestamps can be compared exactly. The final test
 * listens on a real port and talks to it through a socket.
 */
#include "server_fixture.h"

#include "accounts.h"
#include "password_hasher.h"

#include "qm/testsupport.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace devserver::test {
namespace {

// Expected field names of the reply objects. Tests compare a whole list with keysOf, so a field
// added to a reply or dropped from it fails here just as a renamed one does. When a reply's shape
// changes on purpose, change its list too.
const std::vector<std::string> kUserKeys{"id", "email", "display_name", "avatar_url", "is_guest"};
const std::vector<std::string> kRoomKeys{"id", "code", "host_id", "problem", "session_type", "status",
                                         "max_players", "is_locked", "created_at", "expires_at"};
const std::vector<std::string> kMemberKeys{"room_id", "user_id", "display_name", "avatar_url",
                                           "role", "is_ready", "is_connected", "joined_at"};
const std::vector<std::string> kSessionKeys{"id", "room_id", "host_id", "problem", "phase",
                                            "current_session_card_id", "current_round", "card_ids",
                                            "started_at", "finished_at"};
const std::vector<std::string> kSessionCardKeys{"id", "session_id", "card_id", "round_index", "deck",
                                                "is_revealed", "is_locked", "drawn_at", "revealed_at",
                                                "vote_forced"};
// An answer row names its author in user_id, while the event about an answer must not; the event
// test at the end of the Events group holds that difference.
const std::vector<std::string> kAnswerKeys{"id", "session_id", "session_card_id", "user_id", "content",
                                           "content_type", "is_locked", "is_revealed", "created_at"};
const std::vector<std::string> kReactionKeys{"id", "answer_id", "user_id", "reaction", "created_at"};
const std::vector<std::string> kVoteKeys{"id", "session_id", "session_card_id", "user_id", "target_id", "type",
                                         "created_at"};
const std::vector<std::string> kClockKeys{"deadline_at", "paused", "paused_remaining_ms", "server_now"};
// Reply names are in snake case, but a canvas request names the same field in camel case: writing
// "successMetric" is read back as "success_metric".
const std::vector<std::string> kOpportunityKeys{
    "id", "session_id", "problem", "user", "current_workflow", "ai_opportunity", "solution", "ai_role",
    "human_role", "data", "mvp", "value", "success_metric", "risk", "decision", "created_at", "updated_at"};

// ---------------------------------------------------------------- accounts

TEST(Auth, register_givesATokenAndTheUser)
{
    ServerFixture f;
    // The blanks and capitals are deliberate. The address must come back trimmed and in lower
    // case, while the display name is trimmed but keeps its capital letter.
    const Reply reply = f.call("POST", QStringLiteral("/auth/register"),
                               Json{{"email", " Ann@Example.COM "}, {"password", "long enough"}, {"display_name", " Ann "}});
    ASSERT_EQ(reply.status, 201);
    EXPECT_EQ(keysOf(reply.body), (std::vector<std::string>{"token", "user"}));
    // The anchors make the pattern cover the whole token: 64 lower-case hex digits, room for 32
    // bytes. Without them a longer string holding such a run would pass as well.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(text(reply.body["token"])).hasMatch());
    const Json& user = reply.body["user"];
    EXPECT_EQ(keysOf(user), kUserKeys);
    EXPECT_EQ(user["email"], "ann@example.com");
    EXPECT_EQ(user["display_name"], "Ann");
    // An unset avatar is sent as null and not left out; the key list checked above requires the
    // field to be there.
    EXPECT_EQ(user["avatar_url"], nullptr);
    EXPECT_EQ(user["is_guest"], false);
}

TEST(Auth, register_withoutDisplayName_takesTheNameOfTheAddress)
{
    ServerFixture f;
    const Reply reply = f.call("POST", QStringLiteral("/auth/register"),
                               Json{{"email", "kit@example.com"}, {"password", "long enough"}});
    EXPECT_EQ(reply.body["user"]["display_name"], "kit");
}

// One row of the registration refusals: the request body and the answer it must get. Rows share
// one test body, so a new refusal needs only a new row.
struct RegisterCase {
    // Becomes the last part of the generated test's name, so it must be unique in the table and
    // hold only letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Held as free JSON so that a row can leave a field out or give it the wrong type, such as the
    // number 5 for an email.
    Json body;
    int status;
    const char* error;
};

// Carries the parameter only; each row gets a fresh ServerFixture inside the test body, so no
// account leaks from one row into the next.
class RegisterRefusals : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(RegisterRefusals, giveAClearError)
{
    ServerFixture f;
    // Signed up for every row, though only takenEmail collides with it. The other rows must be
    // refused for their own fault.
    f.signUp(QStringLiteral("taken@example.com"));
    const Reply reply = f.call("POST", QStringLiteral("/auth/register"), GetParam().body);
    EXPECT_EQ(reply.status, GetParam().status);
    EXPECT_EQ(reply.error(), QString::fromUtf8(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Auth, RegisterRefusals,
    ::testing::Values(
        RegisterCase{"takenEmail", Json{{"email", "TAKEN@example.com"}, {"password", "long enough"}}, 409,
                     "an account with this email already exists"},
        RegisterCase{"shortPassword", Json{{"email", "a@example.com"}, {"password", "short"}}, 422,
                     "password must be at least 8 characters"},
        RegisterCase{"notAnEmail", Json{{"email", "nobody"}, {"password", "long enough"}}, 422, "invalid email address"},
        RegisterCase{"missingPassword", Json{{"email", "a@example.com"}}, 422, "missing field \"password\""},
        RegisterCase{"numberAsEmail", Json{{"email", 5}, {"password", "long enough"}}, 422,
                     "field \"email\" must be a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Auth, login_withTheRightPassword_givesAFreshToken)
{
    ServerFixture f;
    QString id;
    const QString first = f.signUp(QStringLiteral("ann@example.com"), {}, &id);
    // signUp was given no password, so this login depends on the fixture registering its accounts
    // with "correct horse". Changing the password there breaks this test and turns the
    // unknown-address case below into a weaker one.
    const Reply reply = f.call("POST", QStringLiteral("/auth/login"),
                               Json{{"email", "ANN@example.com"}, {"password", "correct horse"}});
    ASSERT_EQ(reply.status, 200);
    // A login hands out a new token and does not repeat the one from the sign-up; the two requests
    // after this show that it does not cancel the earlier one either.
    EXPECT_NE(text(reply.body["token"]), first);
    EXPECT_EQ(text(reply.body["user"]["id"]), id);
    // Both tokens stay valid.
    EXPECT_EQ(f.call("GET", QStringLiteral("/auth/me"), std::nullopt, first).status, 200);
    EXPECT_EQ(f.call("GET", QStringLiteral("/auth/me"), std::nullopt, text(reply.body["token"])).status, 200);
}

TEST(Auth, login_wrongPasswordOrUnknownEmail_areTheSame401)
{
    ServerFixture f;
    f.signUp(QStringLiteral("ann@example.com"));
    // The first body has a known address with a wrong password, the second an unknown address with
    // a password that would fit the other account. Both must give the same status and text, so
    // that the reply does not tell whether an address has an account.
    for (const Json& body : {Json{{"email", "ann@example.com"}, {"password", "wrong horse"}},
                             Json{{"email", "bob@example.com"}, {"password", "correct horse"}}}) {
        const Reply reply = f.call("POST", QStringLiteral("/auth/login"), body);
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.error(), QStringLiteral("invalid email or password"));
    }
}

TEST(Auth, guest_isAUserWithoutEmail)
{
    ServerFixture f;
    // The nickname is trimmed before use. That is also why three blanks, sent further down, count
    // as no nickname and get a 422, not a guest with an empty name.
    const Reply reply = f.call("POST", QStringLiteral("/auth/guest"), Json{{"nickname", "  Noi "}});
    ASSERT_EQ(reply.status, 201);
    EXPECT_EQ(reply.body["user"]["display_name"], "Noi");
    // A guest has the same user fields as a registered account, with email null and is_guest true,
    // so readers must be ready for a null address.
    EXPECT_EQ(reply.body["user"]["email"], nullptr);
    EXPECT_EQ(reply.body["user"]["is_guest"], true);
    const Reply blank = f.call("POST", QStringLiteral("/auth/guest"), Json{{"nickname", "   "}});
    EXPECT_EQ(blank.status, 422);
    EXPECT_EQ(blank.error(), QStringLiteral("nickname is required"));
}

TEST(Auth, me_tellsWhoTheTokenBelongsTo)
{
    ServerFixture f;
    QString id;
    const QString token = f.signUp(QStringLiteral("ann@example.com"), QStringLiteral("Ann"), &id);
    const Reply me = f.call("GET", QStringLiteral("/auth/me"), std::nullopt, token);
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(keysOf(me.body), kUserKeys);
    EXPECT_EQ(text(me.body["id"]), id);
    // Asks the server object directly, without a request. It must agree with /auth/me for a good
    // token, and an unknown token gives an empty optional, not an error.
    EXPECT_EQ(f.server->userIdForToken(token), id);
    EXPECT_EQ(f.server->userIdForToken(QStringLiteral("nope")), std::nullopt);
}

TEST(Auth, passwords_areKeptOnlyAsSaltedHashes)
{
    // Works on Accounts without a server, because salt and hash do not appear in the user object
    // that the routes return.
    Accounts accounts;
    const PasswordHasher hasher(1000, 1, 1);
    // Registration takes two steps with the hashing between them: prepareRegistration supplies the
    // salt, hashNow hashes the password with that salt, and completeRegistration takes the result.
    // The hash must be made with the salt of this same registration, or a later login could not
    // reproduce it.
    const auto signUp = [&](const char* email) {
        const auto registration = accounts.prepareRegistration(QString::fromLatin1(email), QStringLiteral("same password"), {});
        return accounts.completeRegistration(registration, hasher.hashNow(QStringLiteral("same password"), registration.salt));
    };
    // Both accounts get the same password on purpose. Their hashes can then differ only through
    // their salts, so equal hashes would mean that the salt is not used.
    const auto first = signUp("a@example.com");
    const auto second = signUp("b@example.com");
    EXPECT_EQ(first.second->salt.size(), 16);
    EXPECT_NE(first.second->salt, second.second->salt);
    EXPECT_NE(first.second->passwordHash, second.second->passwordHash);
    // Looks for the plain password inside the stored value, which would catch a hash that merely
    // has the salt added to readable text.
    EXPECT_FALSE(first.second->passwordHash.contains("same password"));
    EXPECT_NE(first.first, second.first);
}

TEST(Auth, everySignedInRoute_refusesARequestWithoutToken)
{
    ServerFixture f;
    // Kept by hand, so a new route that needs a signed-in caller has to be added here to be
    // covered. The ids r, s, c, a, o and e exist nowhere: the token must be checked before the
    // lookup, or these requests would get a 404 and not a 401.
    const std::vector<std::pair<QByteArray, QString>> routes{
        {"GET", "/auth/me"},
        {"POST", "/rooms"},
        {"POST", "/rooms/join"},
        {"GET", "/rooms/r"},
        {"GET", "/rooms/r/members"},
        {"POST", "/rooms/r/leave"},
        {"POST", "/rooms/r/ready"},
        {"POST", "/rooms/r/lock"},
        {"POST", "/rooms/r/kick"},
        {"GET", "/rooms/r/session"},
        {"PATCH", "/rooms/r/problem"},
        {"POST", "/sessions"},
        {"GET", "/sessions/s"},
        {"GET", "/sessions/s/state"},
        {"PATCH", "/sessions/s/phase"},
        {"POST", "/sessions/s/draw"},
        {"POST", "/sessions/s/redraw"},
        {"POST", "/sessions/s/finish"},
        {"PATCH", "/sessions/s/canvas"},
        {"POST", "/sessions/s/votes"},
        {"POST", "/sessions/s/final-vote"},
        {"GET", "/sessions/s/votes/tally?vote_type=insight"},
        {"POST", "/sessions/s/pin"},
        {"POST", "/sessions/s/timer/start"},
        {"POST", "/sessions/s/timer/add"},
        {"POST", "/sessions/s/timer/pause"},
        {"POST", "/sessions/s/timer/resume"},
        {"POST", "/sessions/s/mute-reactions"},
        {"GET", "/session-cards/c/answers"},
        {"POST", "/session-cards/c/answer"},
        {"POST", "/session-cards/c/lock"},
        {"POST", "/session-cards/c/reveal"},
        {"GET", "/session-cards/c/reactions"},
        {"POST", "/answers/a/react"},
        {"GET", "/sessions/s/opportunity"},
        {"GET", "/rooms/r/roles"},
        {"POST", "/rooms/r/roles"},
        {"GET", "/sessions/s/team-notes"},
        {"POST", "/session-cards/c/dissent"},
        {"POST", "/sessions/s/minority"},
        {"PATCH", "/sessions/s/close-draft"},
        {"POST", "/sessions/s/close-acks"},
        {"POST", "/opportunities/o/experiments"},
        {"GET", "/opportunities/o/experiments"},
        {"POST", "/experiments/e/outcome"},
        {"GET", "/me/team-check-ins"},
    };
    for (const auto& [method, path] : routes) {
        // A GET goes out without a body, the rest with an empty object. The empty object lacks the
        // fields that many routes need, so a 401 also shows that the token is checked before the
        // body. The explicit std::optional gives both branches of the conditional a common type.
        const Reply reply = f.call(method, path, method == "GET" ? std::nullopt : std::optional<Json>(Json::object()));
        // The loop stops at no failure, so method and path are printed to tell which route went
        // wrong.
        EXPECT_EQ(reply.status, 401) << method.constData() << ' ' << path.toStdString();
        EXPECT_EQ(reply.error(), QStringLiteral("missing bearer token")) << path.toStdString();
    }
}

// ---------------------------------------------------------------- rooms

TEST(Rooms, createRoom_givesARoomWithACodeAndTheHostAsMember)
{
    ServerFixture f;
    QString hostId;
    const QString host = f.signUp(QStringLiteral("host@example.com"), QStringLiteral("Hana"), &hostId);
    // No session_type is sent, so that the default can be checked below.
    const Reply reply = f.call("POST", QStringLiteral("/rooms"),
                               Json{{"problem", "Slow onboarding"}, {"session_name", "Friday"}, {"max_players", 4}}, host);
    ASSERT_EQ(reply.status, 201) << reply.error().toStdString();
    const Json& room = reply.body;
    EXPECT_EQ(keysOf(room), kRoomKeys);
    // Four digits leave ten thousand possible codes, QM-0000 to QM-9999, so tests elsewhere must
    // not assume that a given code is free.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^QM-[0-9]{4}$")).match(text(room["code"])).hasMatch());
    EXPECT_EQ(text(room["host_id"]), hostId);
    EXPECT_EQ(room["problem"], "Slow onboarding");
    EXPECT_EQ(room["status"], "lobby");
    EXPECT_EQ(room["max_players"], 4);
    EXPECT_EQ(room["is_locked"], false);
    // The fixture's clock starts at this moment and has not been moved. The room expires exactly
    // 24 hours later, at the same time on the next day.
    EXPECT_EQ(room["created_at"], "2025-03-07T09:00:00.000Z");
    EXPECT_EQ(room["expires_at"], "2025-03-08T09:00:00.000Z");
    // Made without a session type: the standard one.
    EXPECT_EQ(room["session_type"], "standard");

    const QString roomId = text(room["id"]);
    const Reply members = f.call("GET", QStringLiteral("/rooms/%1/members").arg(roomId), std::nullopt, host);
    // An ASSERT, because the lines below index the first element, which must not be done on an
    // empty array.
    ASSERT_EQ(members.body.size(), 1u);
    EXPECT_EQ(keysOf(members.body[0]), kMemberKeys);
    EXPECT_EQ(members.body[0]["role"], "host");
    EXPECT_EQ(members.body[0]["display_name"], "Hana");
    // Nobody follows the room over the realtime socket.
    EXPECT_EQ(members.body[0]["is_connected"], false);

    const auto& events = f.server->eventLog().events();
    // Exactly two events: the new room, then the host's membership. The sign-up before them logged
    // nothing, and a third event would mean that clients are told of a change that did not happen.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].channel, QStringLiteral("room:") + roomId);
    EXPECT_EQ(events[0].table(), QStringLiteral("rooms"));
    EXPECT_EQ(events[1].table(), QStringLiteral("room_members"));
}

TEST(Rooms, join_byCodeAsTyped_addsAPlayerOnce)
{
    ServerFixture f;
    // Team has already signed up a host and a player and put both in one room, so the join below
    // is the player's second.
    Team team(f);
    // Taken after the set-up and compared after the repeated join. An unchanged sequence number
    // shows that no event was logged, which the reply alone could not show.
    const qint64 before = f.server->eventLog().lastSequence();
    // Joining again changes nothing.
    const Reply again = f.call("POST", QStringLiteral("/rooms/join"),
                               Json{{"code", "  " + str(team.code.toLower()) + " "}, {"display_name", "Pim"}}, team.player);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(text(again.body["id"]), team.roomId);
    EXPECT_EQ(f.server->eventLog().lastSequence(), before);

    const Reply members = f.call("GET", QStringLiteral("/rooms/%1/members").arg(team.roomId), std::nullopt, team.player);
    // Two members, not three: joining twice must not add a second row for the same user. The host
    // comes first in the list and the player second, an order that other tests rely on when they
    // index it.
    ASSERT_EQ(members.body.size(), 2u);
    EXPECT_EQ(text(members.body[1]["user_id"]), team.playerId);
    EXPECT_EQ(members.body[1]["role"], "player");
    EXPECT_EQ(members.body[1]["is_ready"], false);
}

TEST(Rooms, join_refusesLockedFullAndUnknownRooms)
{
    ServerFixture f;
    // A room for two, already filled by the host and the player, so a third caller meets the limit
    // at once.
    Team team(f, 2);
    const QString third = f.signUp(QStringLiteral("third@example.com"));
    const auto join = [&](const QString& code) {
        return f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", str(code)}, {"display_name", ""}}, third);
    };
    // The room is full but not yet locked here, so the refusal has one possible cause.
    EXPECT_EQ(join(team.code).error(), QStringLiteral("room is full"));
    // The team's code is not known in advance and could be QM-0000 itself. In that case QM-0001 is
    // tried, so the code sent is never the room's own.
    EXPECT_EQ(join(QStringLiteral("QM-0000") == team.code ? QStringLiteral("QM-0001") : QStringLiteral("QM-0000")).error(),
              QStringLiteral("room not found"));
    // Removing the player frees a seat. Without this step the room would be full as well as
    // locked, and the next refusal would not prove that the lock works.
    f.call("POST", QStringLiteral("/rooms/%1/kick").arg(team.roomId), Json{{"user_id", str(team.playerId)}}, team.host);
    EXPECT_EQ(f.call("POST", QStringLiteral("/rooms/%1/lock").arg(team.roomId), Json{{"locked", true}}, team.host).status, 200);
    const Reply locked = join(team.code);
    EXPECT_EQ(locked.status, 409);
    EXPECT_EQ(locked.error(), QStringLiteral("room is locked"));
    EXPECT_EQ(f.call("POST", QStringLiteral("/rooms/%1/lock").arg(team.roomId), Json{{"locked", false}}, team.host).status, 200);
    // The same caller and code as before, now with a free seat and no lock. The blank display
    // name, sent in each of these joins, is no reason for a refusal.
    const Reply joined = join(team.code);
    EXPECT_EQ(joined.status, 200);
}

TEST(Rooms, ready_marksTheCallerOnly)
{
    ServerFixture f;
    Team team(f);
    const Reply reply = f.call("POST", QStringLiteral("/rooms/%1/ready").arg(team.roomId), Json{{"ready", true}}, team.player);
    ASSERT_EQ(reply.status, 200);
    const Reply members = f.call("GET", QStringLiteral("/rooms/%1/members").arg(team.roomId), std::nullopt, team.host);
    // The host's flag is checked along with the player's; a change that marked the whole room
    // ready would otherwise go unnoticed.
    EXPECT_EQ(members.body[0]["is_ready"], false);
    EXPECT_EQ(members.body[1]["is_ready"], true);
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("room_members"));
}

TEST(Rooms, kick_isForTheHostAndShutsTheKickedPlayerOutUntilItJoinsAgainByTheCode)
{
    ServerFixture f;
    Team team(f);
    // The player tries to remove the host. The 403 has to depend on who is asking, since the same
    // route succeeds for the host just below.
    const Reply byPlayer = f.call("POST", QStringLiteral("/rooms/%1/kick").arg(team.roomId),
                                  Json{{"user_id", str(team.hostId)}}, team.player);
    EXPECT_EQ(byPlayer.status, 403);
    EXPECT_EQ(byPlayer.error(), QStringLiteral("only the host can remove players"));
    EXPECT_EQ(f.call("POST", QStringLiteral("/rooms/%1/kick").arg(team.roomId), Json{{"user_id", str(team.playerId)}},
                     team.host).status,
              200);
    const Reply shut = f.call("GET", QStringLiteral("/rooms/%1").arg(team.roomId), std::nullopt, team.player);
    EXPECT_EQ(shut.status, 403);
    EXPECT_EQ(shut.error(), QStringLiteral("you are not a member of this room"));
    // Losing membership closes the room's realtime channel as well as its routes. If only the
    // routes were closed, a removed player could still follow the room through its events.
    EXPECT_FALSE(f.server->maySubscribe(team.playerId, QStringLiteral("room:") + team.roomId));
    EXPECT_TRUE(f.server->maySubscribe(team.hostId, QStringLiteral("room:") + team.roomId));

    // A locked room keeps a removed player out, as it keeps everyone out;
    // unlocked, the code lets it back in as a player.
    const auto rejoin = [&] { return f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", str(team.code)}}, team.player); };
    ASSERT_EQ(f.call("POST", QStringLiteral("/rooms/%1/lock").arg(team.roomId), Json{{"locked", true}}, team.host).status, 200);
    const Reply locked = rejoin();
    EXPECT_EQ(locked.status, 409);
    EXPECT_EQ(locked.error(), QStringLiteral("room is locked"));
    // Read as the host, who must be alone: a refused join may not leave a member row behind.
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1/members").arg(team.roomId), std::nullopt, team.host).body.size(), 1u);
    ASSERT_EQ(f.call("POST", QStringLiteral("/rooms/%1/lock").arg(team.roomId), Json{{"locked", false}}, team.host).status, 200);
    EXPECT_EQ(rejoin().status, 200);
    const Reply members = f.call("GET", QStringLiteral("/rooms/%1/members").arg(team.roomId), std::nullopt, team.host);
    ASSERT_EQ(members.body.size(), 2u);
    EXPECT_EQ(text(members.body[1]["user_id"]), team.playerId);
    // The player returns with the ordinary role and in second place, and the channel opens to it
    // again, so the removal leaves no lasting mark.
    EXPECT_EQ(members.body[1]["role"], "player");
    EXPECT_TRUE(f.server->maySubscribe(team.playerId, QStringLiteral("room:") + team.roomId));
}

TEST(Rooms, aPlayerWhoLeft_mayJoinAgain)
{
    ServerFixture f;
    Team team(f);
    ASSERT_EQ(f.call("POST", QStringLiteral("/rooms/%1/leave").arg(team.roomId), Json::object(), team.player).status, 200);
    // Sent without a display_name, which is optional when joining.
    EXPECT_EQ(f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", str(team.code)}}, team.player).status, 200);
}

TEST(Rooms, hostLeaving_handsTheRoomToTheNextMember)
{
    ServerFixture f;
    Team team(f);
    EXPECT_EQ(f.call("POST", QStringLiteral("/rooms/%1/leave").arg(team.roomId), Json::object(), team.host).status, 200);
    const Reply room = f.call("GET", QStringLiteral("/rooms/%1").arg(team.roomId), std::nullopt, team.player);
    // Ownership is recorded twice, as host_id on the room and as role on the member. Both must
    // move together, so both are checked; routes that only the host may use would otherwise
    // disagree with the member list.
    EXPECT_EQ(text(room.body["host_id"]), team.playerId);
    const Reply members = f.call("GET", QStringLiteral("/rooms/%1/members").arg(team.roomId), std::nullopt, team.player);
    ASSERT_EQ(members.body.size(), 1u);
    EXPECT_EQ(members.body[0]["role"], "host");
    // The last one out closes the room.
    f.call("POST", QStringLiteral("/rooms/%1/leave").arg(team.roomId), Json::object(), team.player);
    // The answer is "room is closed" and not "room not found": an empty room keeps its record and
    // its code can still be looked up, but it takes nobody in, not even its first host.
    EXPECT_EQ(f.call("POST", QStringLiteral("/rooms/join"), Json{{"code", str(team.code)}, {"display_name", ""}},
                     team.host).error(),
              QStringLiteral("room is closed"));
}

TEST(Rooms, problemAndActiveSession)
{
    ServerFixture f;
    Team team(f);
    const Reply none = f.call("GET", QStringLiteral("/rooms/%1/session").arg(team.roomId), std::nullopt, team.player);
    // Having no session is a normal answer with a null id, not a 404, so a client can ask before
    // the host has started one.
    EXPECT_EQ(none.body, (Json{{"session_id", nullptr}}));
    EXPECT_EQ(f.call("PATCH", QStringLiteral("/rooms/%1/problem").arg(team.roomId), Json{{"problem", "Churn"}}, team.player)
                  .error(),
              QStringLiteral("only the host can change the problem"));
    EXPECT_EQ(f.call("PATCH", QStringLiteral("/rooms/%1/problem").arg(team.roomId), Json{{"problem", "Churn"}}, team.host)
                  .body["problem"],
              "Churn");
    // Started after the problem was changed, so that the session read below must show "Churn" and
    // not the text the room was made with.
    const QString sessionId = team.startSession();
    const Reply running = f.call("GET", QStringLiteral("/rooms/%1/session").arg(team.roomId), std::nullopt, team.player);
    EXPECT_EQ(text(running.body["session_id"]), sessionId);
    const Reply session = f.call("GET", QStringLiteral("/sessions/%1").arg(sessionId), std::nullopt, team.player);
    EXPECT_EQ(session.body["problem"], "Churn");
}

// ---------------------------------------------------------------- refusals change nothing

struct Refusal {
    // Used as the suffix of the generated test name, so keep it unique and free of blanks and
    // punctuation other than underscores.
    const char* name;
    QByteArray method;
    const char* path;           // :room :room2 :session :card :answer :host are filled in
    const char* body;           // raw text; empty sends no body
    const char* caller;         // "host", "player", "outsider", "bogus"
    int status;
    const char* error;
};

// Holds one row of the table below. The whole scene is built anew for each row, so rows cannot
// influence each other and may be added in any order.
class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, giveAClear4xxAndChangeNothing)
{
    const Refusal& c = GetParam();
    ServerFixture f;
    Team team(f);
    const QString outsider = f.signUp(QStringLiteral("outsider@example.com"));
    // A second room of the same host without a session. Refusals about a bad recipe are aimed at
    // it, because in the first room the session already running would be refused first.
    const Reply room2 = f.call("POST", QStringLiteral("/rooms"), Json{{"max_players", 4}}, team.host);
    const QString room2Id = text(room2.body["id"]);
    team.startSession();
    const QString cardId = team.draw();
    // The player's answer stays hidden, which rows such as voteForHiddenAnswer, pinHiddenAnswer
    // and reactToHiddenAnswer depend on.
    const QString answerId = team.answer(cardId, team.player, "unrevealed idea");

    // Puts real ids in place of the placeholders, in paths and bodies alike. The order matters
    // where one placeholder begins another: with ":room" replaced first, ":room2" would turn into
    // the first room's id followed by a 2. ":long" becomes 65 characters, one more than a vote
    // target may have.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String(":room2"), room2Id)
            .replace(QLatin1String(":room"), team.roomId)
            .replace(QLatin1String(":session"), team.sessionId)
            .replace(QLatin1String(":card"), cardId)
            .replace(QLatin1String(":answer"), answerId)
            .replace(QLatin1String(":hostId"), team.hostId)
            .replace(QLatin1String(":code"), team.code)
            .replace(QLatin1String(":long"), QString(65, QLatin1Char('x')));
    };
    // Collects what clients can read of both rooms, the session and the card. The session state
    // includes the timer with its server_now, so two snapshots are equal only while the test clock
    // stands still; do not advance it between them.
    const auto snapshot = [&] {
        Json all = Json::array();
        for (const QString& path : {QStringLiteral("/rooms/%1").arg(team.roomId), QStringLiteral("/rooms/%1/members").arg(team.roomId),
                                    QStringLiteral("/rooms/%1").arg(room2Id), QStringLiteral("/sessions/%1/state").arg(team.sessionId),
                                    QStringLiteral("/session-cards/%1/answers").arg(cardId)})
            all.push_back(f.call("GET", path, std::nullopt, team.host).body);
        // The card's answers are read a second time as the player, since a hidden answer is listed
        // to its author. The host's view alone would not show whether a refused request had
        // altered it.
        all.push_back(f.call("GET", QStringLiteral("/session-cards/%1/answers").arg(cardId), std::nullopt, team.player).body);
        return all;
    };
    const Json before = snapshot();
    // Compared again after the second snapshot, so the reads themselves must not log events
    // either.
    const qint64 eventsBefore = f.server->eventLog().lastSequence();

    // The keys are the values a row may give as caller. Another name makes at() throw, which fails
    // the test instead of sending a request without a token.
    const std::map<std::string, QString> tokens{{"host", team.host}, {"player", team.player}, {"outsider", outsider},
                                                {"bogus", QStringLiteral("0123456789abcdef")}};
    // Sends the body as text, because a row may hold something that is not JSON at all, such as
    // "{bad", which a Json value could not express.
    const Reply reply = f.callRaw(c.method, fill(QString::fromUtf8(c.path)), fill(QString::fromUtf8(c.body)).toUtf8(),
                                  tokens.at(c.caller));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.error(), QString::fromUtf8(c.error));
    // A refused request must leave no half-made change. A session wrongly started in the second
    // room, for instance, would show as a changed status of that room.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(f.server->eventLog().lastSequence(), eventsBefore);
}

// Limits are tried just past their edge where they can be: five see cards from a deck of 4, three
// think cards when only 2 are active, a display name of 41 characters against 40, zero seconds
// against a minimum of 1. Names are matched exactly, so "finalVote" and "Build" are unknown. A
// blank reaction to a hidden answer gets the 422, so the body is checked before the answer's
// state. A known path with a wrong method gives 405, an unknown path 404.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Refusals,
    ::testing::Values(
        Refusal{"malformedJson", "POST", "/rooms", "{bad", "host", 400, "malformed JSON body"},
        Refusal{"bodyNotAnObject", "POST", "/rooms/:room/ready", "[true]", "player", 400, "request body must be a JSON object"},
        Refusal{"readyAsText", "POST", "/rooms/:room/ready", R"({"ready":"yes"})", "player", 422, "field \"ready\" must be true or false"},
        Refusal{"readyMissing", "POST", "/rooms/:room/ready", "{}", "player", 422, "missing field \"ready\""},
        Refusal{"maxPlayersAsText", "POST", "/rooms", R"({"max_players":"6"})", "host", 422, "field \"max_players\" must be an integer"},
        Refusal{"maxPlayersTooMany", "POST", "/rooms", R"({"max_players":99})", "host", 422, "max_players must be between 2 and 12"},
        Refusal{"unknownRoom", "GET", "/rooms/nope", "", "host", 404, "room not found"},
        Refusal{"outsiderReadsRoom", "GET", "/rooms/:room", "", "outsider", 403, "you are not a member of this room"},
        Refusal{"outsiderReadsMembers", "GET", "/rooms/:room/members", "", "outsider", 403, "you are not a member of this room"},
        Refusal{"outsiderReadsState", "GET", "/sessions/:session/state", "", "outsider", 403, "you are not a member of this session"},
        Refusal{"outsiderAnswers", "POST", "/session-cards/:card/answer", R"({"content":"x"})", "outsider", 403, "you are not a member of this session"},
        Refusal{"bogusToken", "GET", "/rooms/:room", "", "bogus", 401, "invalid or expired token"},
        Refusal{"playerDraws", "POST", "/sessions/:session/draw", "{}", "player", 403, "only the host can draw cards"},
        Refusal{"playerReveals", "POST", "/session-cards/:card/reveal", "{}", "player", 403, "only the host can reveal answers"},
        Refusal{"playerLocksRoom", "POST", "/rooms/:room/lock", R"({"locked":true})", "player", 403, "only the host can lock the room"},
        Refusal{"unknownPhase", "PATCH", "/sessions/:session/phase", R"({"phase":"finalVote"})", "host", 422, "unknown phase \"finalVote\""},
        Refusal{"phaseAsNumber", "PATCH", "/sessions/:session/phase", R"({"phase":3})", "host", 422, "field \"phase\" must be a string"},
        Refusal{"sessionAlreadyRunning", "POST", "/sessions", R"({"room_id":":room","recipe":{"see":1}})", "host", 409, "a session is already running in this room"},
        Refusal{"unknownDeck", "POST", "/sessions", R"({"room_id":":room2","recipe":{"seee":1}})", "host", 422, "unknown deck \"seee\" in recipe"},
        Refusal{"recipeTooLarge", "POST", "/sessions", R"({"room_id":":room2","recipe":{"see":5}})", "host", 422, "deck \"see\" has only 4 cards"},
        Refusal{"inactiveCardsDoNotCount", "POST", "/sessions", R"({"room_id":":room2","recipe":{"think":3}})", "host", 422, "deck \"think\" has only 2 cards"},
        Refusal{"recipeEmpty", "POST", "/sessions", R"({"room_id":":room2","recipe":{}})", "host", 422, "recipe must ask for at least one card"},
        Refusal{"recipeNotAnObject", "POST", "/sessions", R"({"room_id":":room2","recipe":[1]})", "host", 422, "field \"recipe\" must be an object"},
        Refusal{"recipeCountAsText", "POST", "/sessions", R"({"room_id":":room2","recipe":{"see":"1"}})", "host", 422, "recipe count for \"see\" must be an integer"},
        Refusal{"sessionForUnknownRoom", "POST", "/sessions", R"({"room_id":"nope","recipe":{"see":1}})", "host", 404, "room not found"},
        Refusal{"unknownVoteType", "POST", "/sessions/:session/votes", R"({"session_card_id":":card","target_id":":answer","vote_type":"best"})", "host", 422, "unknown vote_type \"best\""},
        Refusal{"voteForUnknownAnswer", "POST", "/sessions/:session/votes", R"({"session_card_id":":card","target_id":"nope","vote_type":"insight"})", "host", 404, "answer not found"},
        Refusal{"voteForHiddenAnswer", "POST", "/sessions/:session/votes", R"({"session_card_id":":card","target_id":":answer","vote_type":"insight"})", "host", 409, "answer has not been revealed yet"},
        Refusal{"voteOnUnknownCard", "POST", "/sessions/:session/votes", R"({"session_card_id":"nope","target_id":"problem","vote_type":"canvas_field"})", "host", 404, "session card not found"},
        Refusal{"finalVoteOnACard", "POST", "/sessions/:session/votes", R"({"session_card_id":":card","target_id":"build","vote_type":"final_decision"})", "host", 422, "a final vote is one per member for the whole session: send it without session_card_id"},
        Refusal{"voteTargetTooLong", "POST", "/sessions/:session/votes", R"({"session_card_id":":card","target_id":":long","vote_type":"canvas_field"})", "host", 422, "target_id must be at most 64 characters"},
        Refusal{"finalVoteCapitalised", "POST", "/sessions/:session/final-vote", R"({"decision":"Build"})", "player", 422, "decision must be one of build, test, park, kill"},
        Refusal{"tallyWithoutType", "GET", "/sessions/:session/votes/tally", "", "host", 422, "missing query parameter \"vote_type\""},
        Refusal{"tallyUnknownType", "GET", "/sessions/:session/votes/tally?vote_type=best", "", "host", 422, "unknown vote_type \"best\""},
        Refusal{"answerUnknownCard", "POST", "/session-cards/nope/answer", R"({"content":"x"})", "player", 404, "session card not found"},
        Refusal{"answerAsNumber", "POST", "/session-cards/:card/answer", R"({"content":5})", "player", 422, "field \"content\" must be a string"},
        Refusal{"reactToHiddenAnswer", "POST", "/answers/:answer/react", R"({"reaction":"+1"})", "host", 409, "answer has not been revealed yet"},
        Refusal{"reactBlank", "POST", "/answers/:answer/react", R"({"reaction":"  "})", "host", 422, "reaction is required"},
        Refusal{"reactUnknownAnswer", "POST", "/answers/nope/react", R"({"reaction":"+1"})", "host", 404, "answer not found"},
        Refusal{"timerZero", "POST", "/sessions/:session/timer/start", R"({"seconds":0})", "host", 422, "seconds must be between 1 and 3600"},
        Refusal{"timerFraction", "POST", "/sessions/:session/timer/start", R"({"seconds":1.5})", "host", 422, "field \"seconds\" must be an integer"},
        Refusal{"pauseWithoutTimer", "POST", "/sessions/:session/timer/pause", "{}", "host", 409, "no timer is running"},
        Refusal{"resumeUnpaused", "POST", "/sessions/:session/timer/resume", "{}", "host", 409, "the timer is not paused"},
        Refusal{"addWithoutTimer", "POST", "/sessions/:session/timer/add", R"({"seconds":30})", "host", 409, "no timer is running"},
        Refusal{"playerMutes", "POST", "/sessions/:session/mute-reactions", R"({"muted":true})", "player", 403, "only the host can mute reactions"},
        Refusal{"kickSelf", "POST", "/rooms/:room/kick", R"({"user_id":":hostId"})", "host", 422, "the host cannot remove themselves"},
        Refusal{"kickStranger", "POST", "/rooms/:room/kick", R"({"user_id":"nobody"})", "host", 404, "member not found"},
        Refusal{"unknownCanvasField", "PATCH", "/sessions/:session/canvas", R"({"field":"colour","value":"x"})", "player", 422, "unknown canvas field \"colour\""},
        Refusal{"pinHiddenAnswer", "POST", "/sessions/:session/pin", R"({"answer_id":":answer"})", "host", 409, "answer has not been revealed yet"},
        Refusal{"displayNameTooLong", "POST", "/rooms/join", R"({"code":":code","display_name":"12345678901234567890123456789012345678901"})", "outsider", 422, "display_name must be at most 40 characters"},
        Refusal{"wrongMethod", "DELETE", "/rooms/:room", "", "host", 405, "method not allowed"},
        Refusal{"unknownPath", "GET", "/nothing/here", "", "host", 404, "not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a whole session

TEST(Sessions, startToFinish_followsTheTeam)
{
    ServerFixture f;
    Team team(f);
    // Asks for two see cards and one build card, so the session's list must hold three, with the
    // see cards first.
    const QString sessionId = team.startSession(Json{{"see", 2}, {"build", 1}});

    const Reply started = f.call("GET", QStringLiteral("/sessions/%1").arg(sessionId), std::nullopt, team.player);
    ASSERT_EQ(started.status, 200);
    EXPECT_EQ(keysOf(started.body), kSessionKeys);
    EXPECT_EQ(started.body["phase"], "problem_setup");
    EXPECT_EQ(started.body["current_session_card_id"], nullptr);
    // The text comes from the room that Team created; the session takes it over when it starts.
    EXPECT_EQ(started.body["problem"], "Slow onboarding");
    // Kept for the first draw further down, which must deal the card at the head of this list.
    const Json cardIds = started.body["card_ids"];
    ASSERT_EQ(cardIds.size(), 3u);
    EXPECT_TRUE(text(cardIds[0]).startsWith(QLatin1String("see_")));
    EXPECT_LT(text(cardIds[0]), text(cardIds[1])); // number order within a deck
    EXPECT_TRUE(text(cardIds[2]).startsWith(QLatin1String("build_")));
    // Starting a session also changes the room, from "lobby" to "active".
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1").arg(team.roomId), std::nullopt, team.host).body["status"], "active");

    EXPECT_EQ(f.call("PATCH", QStringLiteral("/sessions/%1/phase").arg(sessionId), Json{{"phase", "card_intro"}}, team.host)
                  .body["phase"],
              "card_intro");

    // Draw the first card.
    const Reply drawn = f.call("POST", QStringLiteral("/sessions/%1/draw").arg(sessionId), Json::object(), team.host);
    ASSERT_EQ(drawn.status, 201);
    EXPECT_EQ(keysOf(drawn.body), kSessionCardKeys);
    EXPECT_EQ(drawn.body["card_id"], cardIds[0]);
    EXPECT_EQ(drawn.body["deck"], "see");
    // Rounds count from zero, so the first drawn card is round 0.
    EXPECT_EQ(drawn.body["round_index"], 0);
    EXPECT_EQ(drawn.body["revealed_at"], nullptr);
    const QString cardId = text(drawn.body["id"]);

    // Answers stay private until revealed.
    const QString hostAnswer = team.answer(cardId, team.host, "Shadow a new hire");
    const QString playerAnswer = team.answer(cardId, team.player, "Count drop-offs");
    const Reply own = f.call("GET", QStringLiteral("/session-cards/%1/answers").arg(cardId), std::nullopt, team.player);
    // Two answers exist by now, but the player is shown one, its own.
    ASSERT_EQ(own.body.size(), 1u);
    EXPECT_EQ(keysOf(own.body[0]), kAnswerKeys);
    EXPECT_EQ(text(own.body[0]["id"]), playerAnswer);
    const Reply state = f.call("GET", QStringLiteral("/sessions/%1/state").arg(sessionId), std::nullopt, team.player);
    EXPECT_EQ(keysOf(state.body), (std::vector<std::string>{"session", "session_cards", "members", "answers", "votes",
                                                            "submitted_count", "expected_count", "timer", "reactions_muted"}));
    // The counts say that both members have answered while the answers list beside them holds only
    // the caller's own. Clients can thus show progress without learning what the others wrote.
    EXPECT_EQ(state.body["submitted_count"], 2);
    EXPECT_EQ(state.body["expected_count"], 2);
    EXPECT_EQ(state.body["answers"].size(), 1u);
    EXPECT_EQ(text(state.body["session"]["current_session_card_id"]), cardId);
    // No timer has been started, yet the timer object is present with all its fields, so clients
    // need not handle its absence.
    EXPECT_EQ(keysOf(state.body["timer"]), kClockKeys);

    // Lock, then reveal.
    EXPECT_EQ(f.call("POST", QStringLiteral("/session-cards/%1/lock").arg(cardId), Json::object(), team.host).body["is_locked"],
              true);
    // The player has already answered this card. The lock must stop a changed answer just as it
    // would stop a first one.
    const Reply late = f.call("POST", QStringLiteral("/session-cards/%1/answer").arg(cardId), Json{{"content", "late"}}, team.player);
    EXPECT_EQ(late.status, 409);
    EXPECT_EQ(late.error(), QStringLiteral("answers to this card are locked"));
    const Reply revealed = f.call("POST", QStringLiteral("/session-cards/%1/reveal").arg(cardId), Json::object(), team.host);
    EXPECT_EQ(revealed.body["is_revealed"], true);
    EXPECT_EQ(revealed.body["revealed_at"], "2025-03-07T09:00:00.000Z");
    const Reply all = f.call("GET", QStringLiteral("/session-cards/%1/answers").arg(cardId), std::nullopt, team.player);
    ASSERT_EQ(all.body.size(), 2u);
    // The host answered first and comes first. The player, who saw one answer before the reveal,
    // now sees both.
    EXPECT_EQ(all.body[0]["content"], "Shadow a new hire");
    EXPECT_EQ(all.body[0]["is_revealed"], true);

    // React, then mute.
    const Reply reaction = f.call("POST", QStringLiteral("/answers/%1/react").arg(hostAnswer), Json{{"reaction", "🔥"}}, team.player);
    ASSERT_EQ(reaction.status, 201);
    EXPECT_EQ(keysOf(reaction.body), kReactionKeys);
    // A reference into the live log, so it is read before another request that logs an event is
    // made.
    const auto& afterReaction = f.server->eventLog().events().back();
    EXPECT_EQ(afterReaction.channel, QStringLiteral("session:") + sessionId);
    EXPECT_EQ(afterReaction.table(), QStringLiteral("reactions"));
    // The request named only the answer. The event adds the card, which is the id needed to fetch
    // that card's reactions again.
    EXPECT_EQ(afterReaction.payload["session_card_id"], str(cardId));
    EXPECT_EQ(f.call("GET", QStringLiteral("/session-cards/%1/reactions").arg(cardId), std::nullopt, team.host).body.size(), 1u);
    EXPECT_EQ(f.call("POST", QStringLiteral("/sessions/%1/mute-reactions").arg(sessionId), Json{{"muted", true}}, team.host).body,
              (Json{{"reactions_muted", true}}));
    // Same player and same answer as the reaction that was accepted above; only the mute has
    // changed in between.
    EXPECT_EQ(f.call("POST", QStringLiteral("/answers/%1/react").arg(hostAnswer), Json{{"reaction", "👍"}}, team.player).error(),
              QStringLiteral("reactions are muted in this session"));

    // Insight votes, once the vote is open; voting again moves the vote.
    f.call("PATCH", QStringLiteral("/sessions/%1/phase").arg(sessionId), Json{{"phase", "voting"}}, team.host);
    // Votes for an answer on this one card. Token and target vary, so the calls below can show one
    // member changing their mind and two members agreeing.
    const auto vote = [&](const QString& token, const QString& target) {
        return f.call("POST", QStringLiteral("/sessions/%1/votes").arg(sessionId),
                      Json{{"session_card_id", str(cardId)}, {"target_id", str(target)}, {"vote_type", "insight"}}, token);
    };
    const Reply firstVote = vote(team.player, playerAnswer);
    ASSERT_EQ(firstVote.status, 201);
    EXPECT_EQ(keysOf(firstVote.body), kVoteKeys);
    EXPECT_EQ(firstVote.body["type"], "insight");
    vote(team.player, hostAnswer);
    vote(team.host, hostAnswer);
    const Reply tally = f.call("GET", QStringLiteral("/sessions/%1/votes/tally?vote_type=insight&session_card_id=%2").arg(sessionId, cardId),
                               std::nullopt, team.host);
    // The player voted first for its own answer and then for the host's, and the host voted for
    // the host's: three requests, two votes. The player's answer is missing from the tally and not
    // listed with 0. If a second vote were added instead of replacing the first, it would still be
    // there with 1.
    EXPECT_EQ(tally.body, (Json{{str(hostAnswer), 2}}));

    // Pin the winner and write the canvas.
    const Reply pinned = f.call("POST", QStringLiteral("/sessions/%1/pin").arg(sessionId), Json{{"answer_id", str(hostAnswer)}}, team.host);
    // Pinning creates a record, a team note, hence 201 and an event from team_notes.
    EXPECT_EQ(pinned.status, 201);
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("team_notes"));
    // Sent by the player: writing the canvas is not kept for the host. The value comes back in the
    // finished opportunity below.
    EXPECT_EQ(f.call("PATCH", QStringLiteral("/sessions/%1/canvas").arg(sessionId),
                     Json{{"field", "successMetric"}, {"value", "Day-7 retention"}}, team.player).status,
              200);
    EXPECT_EQ(f.server->eventLog().events().back().table(), QStringLiteral("opportunities"));

    // Final votes and the finish.
    f.call("PATCH", QStringLiteral("/sessions/%1/phase").arg(sessionId), Json{{"phase", "final_vote"}}, team.host);
    EXPECT_EQ(f.call("POST", QStringLiteral("/sessions/%1/final-vote").arg(sessionId), Json{{"decision", "test"}}, team.player).status, 201);
    // Replaces the "test" vote that the player cast just before, as with the insight votes.
    f.call("POST", QStringLiteral("/sessions/%1/final-vote").arg(sessionId), Json{{"decision", "build"}}, team.player);
    f.call("POST", QStringLiteral("/sessions/%1/final-vote").arg(sessionId), Json{{"decision", "build"}}, team.host);
    // Sent without a session_card_id, because a final vote belongs to the session as a whole.
    const Reply finalTally = f.call("GET", QStringLiteral("/sessions/%1/votes/tally?vote_type=final_decision").arg(sessionId),
                                    std::nullopt, team.player);
    EXPECT_EQ(finalTally.body, (Json{{"build", 2}}));

    // Finishing returns the opportunity, which draws together earlier steps: the decision from the
    // final votes, here build with 2 to 0, the problem from the session and the success metric
    // from the canvas.
    const Reply finished = f.call("POST", QStringLiteral("/sessions/%1/finish").arg(sessionId), Json::object(), team.host);
    ASSERT_EQ(finished.status, 200);
    EXPECT_EQ(keysOf(finished.body), kOpportunityKeys);
    EXPECT_EQ(finished.body["decision"], "build");
    EXPECT_EQ(finished.body["problem"], "Slow onboarding");
    EXPECT_EQ(finished.body["success_metric"], "Day-7 retention");
    const Reply done = f.call("GET", QStringLiteral("/sessions/%1").arg(sessionId), std::nullopt, team.player);
    EXPECT_EQ(done.body["phase"], "completed");
    EXPECT_EQ(done.body["finished_at"], "2025-03-07T09:00:00.000Z");
    // A finished session can still be read by its id, as just shown, but it is no longer the
    // room's current one.
    EXPECT_EQ(f.call("GET", QStringLiteral("/rooms/%1/session").arg(team.roomId), std::nullopt, team.host).body["session_id"], nullptr);
    EXPECT_EQ(f.call("POST", QStringLiteral("/sessions/%1/draw").arg(sessionId), Json::object(), team.host).error(),
              QStringLiteral("session has finished"));
}

TEST(Sessions, tiedFinalVote_decidesNothing)
{
    ServerFixture f;
    Team team(f);
    const QString sessionId = team.startSession();
    f.call("PATCH", QStringLiteral("/sessions/%1/phase").arg(sessionId), Json{{"phase", "final_vote"}}, team.host);
    // Both votes are asserted to have been accepted. Otherwise a null decision could simply mean
    // that no vote had counted.
    EXPECT_EQ(f.call("POST", QStringLiteral("/sessions/%1/final-vote").arg(sessionId), Json{{"decision", "park"}}, team.player).status, 201);
    EXPECT_EQ(f.call("POST", QStringLiteral("/sessions/%1/final-vote").arg(sessionId), Json{{"decision", "kill"}}, team.host).status, 201);
    const Reply finished = f.call("POST", QStringLiteral("/sessions/%1/finish").arg(sessionId), Json::object(), team.host);
    // One vote for park and one for kill: neither leads, so the decision stays null and is not
    // settled by order or by the host's vote. Finishing still works.
    EXPECT_EQ(finished.body["decision"], nullptr);
}

TEST(Sessions, draws_followTheCardListAndStopAtItsEnd)
{
    ServerFixture f;
    Team team(f);
    const QString sessionId = team.startSession(Json{{"think", 2}});
    const Reply session = f.call("GET", QStringLiteral("/sessions/%1").arg(sessionId), std::nullopt, team.host);
    // think_03 is inactive, so both others are dealt.
    EXPECT_EQ(session.body["card_ids"], (Json{"think_01", "think_02"}));
    // Deals think_01; the draw after it must give think_02 in round 1.
    team.draw();
    const Reply second = f.call("POST", QStringLiteral("/sessions/%1/draw").arg(sessionId), Json::object(), team.host);
    EXPECT_EQ(second.body["card_id"], "think_02");
    EXPECT_EQ(second.body["round_index"], 1);
    const Reply none = f.call("POST", QStringLiteral("/sessions/%1/draw").arg(sessionId), Json::object(), team.host);
    EXPECT_EQ(none.status, 409);
    EXPECT_EQ(none.error(), QStringLiteral("no cards left to draw"));
    // The refused draw must not move the session on: current_round stays at 1, the round of the
    // last card dealt.
    EXPECT_EQ(f.call("GET", QStringLiteral("/sessions/%1").arg(sessionId), std::nullopt, team.host).body["current_round"], 1);
}

TEST(Sessions, redraw_replacesTheCurrentCardFromItsDeck)
{
    ServerFixture f;
    Team team(f);
    // Three of the four see cards go into the list. That leaves exactly one spare, enough for one
    // redraw and not for two.
    const QString sessionId = team.startSession(Json{{"see", 3}});
    const QString cardId = team.draw();
    team.answer(cardId, team.player, "dropped with the card");
    // The answer given above belongs to the card being replaced, so the redraw has something to
    // discard.
    const Reply redrawn = f.call("POST", QStringLiteral("/sessions/%1/redraw").arg(sessionId), Json::object(), team.host);
    ASSERT_EQ(redrawn.status, 201) << redrawn.error().toStdString();
    EXPECT_NE(text(redrawn.body["id"]), cardId);
    EXPECT_EQ(redrawn.body["deck"], "see");
    // The new card takes over the round of the old one, and its place in the session's card list
    // too, as checked below. A redraw does not use up a round.
    EXPECT_EQ(redrawn.body["round_index"], 0);
    const Reply session = f.call("GET", QStringLiteral("/sessions/%1").arg(sessionId), std::nullopt, team.host);
    EXPECT_EQ(session.body["card_ids"][0], redrawn.body["card_id"]);
    EXPECT_EQ(session.body["current_session_card_id"], redrawn.body["id"]);
    // The replaced card is gone together with its answers, so its old id leads to a 404 even for
    // the host.
    EXPECT_EQ(f.call("GET", QStringLiteral("/session-cards/%1/answers").arg(cardId), std::nullopt, team.host).status, 404);
    // The four see cards are all dealt now.
    const Reply none = f.call("POST", QStringLiteral("/sessions/%1/redraw").arg(sessionId), Json::object(), team.host);
    // The discarded card does not return to the deck: three listed cards and one discarded make
    // four. The refusal therefore comes although one see card is no longer in the list.
    EXPECT_EQ(none.status, 409);
    EXPECT_EQ(none.error(), QStringLiteral("no other card is left in the deck \"see\""));
}

// ---------------------------------------------------------------- timer

TEST(Timer, runsOnTheServersClock)
{
    ServerFixture f;
    Team team(f);
    const QString sessionId = team.startSession();
    // Sends a timer action as the host and returns the body alone. A refused action shows up as a
    // body without the expected timer fields.
    const auto timer = [&](const char* action, const Json& body) {
        return f.call("POST", QStringLiteral("/sessions/%1/timer/%2").arg(sessionId, QLatin1String(action)), body, team.host).body;
    };
    const Json started = timer("start", Json{{"seconds", 60}});
    EXPECT_EQ(keysOf(started), kClockKeys);
    // Sixty seconds from 09:00:00 gives 09:01:00. The reply carries server_now next to the
    // deadline, so a client can work out the time left without trusting its own clock.
    EXPECT_EQ(started, (Json{{"deadline_at", "2025-03-07T09:01:00.000Z"}, {"paused", false},
                             {"paused_remaining_ms", nullptr}, {"server_now", "2025-03-07T09:00:00.000Z"}}));

    f.clock.advance(std::chrono::milliseconds(12500));
    const Json paused = timer("pause", Json::object());
    EXPECT_EQ(paused["deadline_at"], "2025-03-07T09:01:00.000Z");
    EXPECT_EQ(paused["paused"], true);
    // 60000 ms less the 12500 that have passed leaves 47500. The old deadline is still reported
    // while paused, so paused has to be looked at before deadline_at is used.
    EXPECT_EQ(paused["paused_remaining_ms"], 47500);

    // Five minutes pass during the pause, far more than was left. None of it may be taken off:
    // adding 10 seconds to 47500 ms must give 57500.
    f.clock.advance(std::chrono::minutes(5));
    EXPECT_EQ(timer("add", Json{{"seconds", 10}})["paused_remaining_ms"], 57500);
    const Json resumed = timer("resume", Json::object());
    // The clock now stands at 09:05:12.500, which is 12.5 seconds plus five minutes after the
    // start. Adding the remaining 57.5 seconds gives 09:06:10.000.
    EXPECT_EQ(resumed["deadline_at"], "2025-03-07T09:06:10.000Z");
    EXPECT_EQ(resumed["server_now"], "2025-03-07T09:05:12.500Z");

    // Time added after the deadline counts from now.
    f.clock.advance(std::chrono::minutes(2));
    // It is 09:07:12.500 and the deadline of 09:06:10 has passed. Thirty seconds from now is
    // 09:07:42.500; added to the old deadline they would give 09:06:40, a time already gone by.
    EXPECT_EQ(timer("add", Json{{"seconds", 30}})["deadline_at"], "2025-03-07T09:07:42.500Z");
    // Read as the player, to show that the time added by the host is what other members get.
    const Reply state = f.call("GET", QStringLiteral("/sessions/%1/state").arg(sessionId), std::nullopt, team.player);
    EXPECT_EQ(state.body["timer"]["deadline_at"], "2025-03-07T09:07:42.500Z");
}

// ---------------------------------------------------------------- flooding

TEST(RateLimit, aFloodingCallerGets429UntilItSlowsDown)
{
    // Starts with no limits at all and sets only the one on requests, so that no other throttle
    // can cause the 429.
    Throttles throttles = Throttles::none();
    // Three requests may come at once; after that, one second of the clock makes room for another.
    // The clock stands still between calls, so nothing is regained while the loop runs.
    throttles.requests = {3, 1};
    ServerFixture f(throttles);
    const QString token = f.signUp(QStringLiteral("ann@example.com"));
    // All three pass even though a sign-up came first: that request had no token yet and was not
    // charged to the account.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.call("GET", QStringLiteral("/auth/me"), std::nullopt, token).status, 200);
    const Reply flooded = f.call("GET", QStringLiteral("/auth/me"), std::nullopt, token);
    EXPECT_EQ(flooded.status, 429);
    EXPECT_EQ(flooded.error(), QStringLiteral("too many requests; slow down"));
    f.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.call("GET", QStringLiteral("/auth/me"), std::nullopt, token).status, 200);
}

TEST(RateLimit, isKeyedOnTheVerifiedAccount_madeUpTokensShareTheirAddress)
{
    Throttles throttles = Throttles::none();
    throttles.requests = {3, 1};
    ServerFixture f(throttles);
    // The sign-up spent one of the address's three.
    const QString ann = f.signUp(QStringLiteral("ann@example.com"));
    // These two use up the rest of the address's budget, 1 for the sign-up plus 2 making 3. They
    // still get a 401, since the limit is not yet exceeded.
    for (const char* madeUp : {"made-up-1", "made-up-2"})
        EXPECT_EQ(f.call("GET", QStringLiteral("/auth/me"), std::nullopt, QString::fromLatin1(madeUp)).status, 401);
    // A fresh made-up token is the same caller as the others: no new bucket.
    const Reply flooded = f.call("GET", QStringLiteral("/auth/me"), std::nullopt, QStringLiteral("made-up-3"));
    EXPECT_EQ(flooded.status, 429);
    // A request without a token draws on the same address budget, even on a route that needs no
    // sign-in.
    EXPECT_EQ(f.call("GET", QStringLiteral("/health")).status, 429);
    // The account has a budget of its own.
    EXPECT_EQ(f.call("GET", QStringLiteral("/auth/me"), std::nullopt, ann).status, 200);
}

// ---------------------------------------------------------------- events

TEST(Events, subscribersHearOfEachChangeOnceItIsComplete)
{
    ServerFixture f;
    Team team(f);
    std::vector<std::pair<QString, QString>> heard;
    Json stateSeen;
    // Subscribed after Team has built the room, so the events of that set-up are not heard. The
    // callback runs during the request that caused the event and keeps references to the locals
    // above, which must outlive the last request.
    f.server->eventLog().subscribe([&](const ServerEvent& event) {
        heard.emplace_back(event.channel, event.table());
        // Sends a request from inside the callback, so the server has to cope with being asked
        // while it is telling of an event. By the time a card is drawn, startSession has filled
        // team.sessionId.
        if (event.table() == QLatin1String("session_cards"))
            stateSeen = f.call("GET", QStringLiteral("/sessions/%1").arg(team.sessionId), std::nullopt, team.host).body;
    });
    team.startSession();
    const QString cardId = team.draw();
    const QString room = QStringLiteral("room:") + team.roomId;
    const QString session = QStringLiteral("session:") + team.sessionId;
    // Starting the session gives the first two events, the room's new status and the session
    // itself. The draw gives the other two, the card and the session that now points at it. Order
    // and count are both part of the check.
    EXPECT_EQ(heard, (std::vector<std::pair<QString, QString>>{
                         {room, "rooms"}, {session, "sessions"}, {session, "session_cards"}, {session, "sessions"}}));
    // By the time the card event is told, the session already points at the card.
    EXPECT_EQ(text(stateSeen["current_session_card_id"]), cardId);
    EXPECT_TRUE(f.server->maySubscribe(team.playerId, session));
    // An unknown session is simply refused, with no separate error to handle.
    EXPECT_FALSE(f.server->maySubscribe(team.playerId, QStringLiteral("session:nope")));
}

TEST(Events, answerEvents_carryIdsButNoContentNorWhoAnswered)
{
    ServerFixture f;
    Team team(f);
    team.startSession();
    const QString cardId = team.draw();
    const QString answerId = team.answer(cardId, team.player, "secret idea");
    // The last event belongs to the answer just given, because nothing else has been requested
    // since.
    const ServerEvent& event = f.server->eventLog().events().back();
    EXPECT_EQ(event.channel, QStringLiteral("session:") + team.sessionId);
    // The payload is compared as a whole, so any added field, such as user_id, fails the test.
    // Everyone in the session hears this event before the reveal, and it may tell only that some
    // answer has arrived.
    EXPECT_EQ(event.payload, (Json{{"table", "answers"}, {"action", "insert"}, {"id", str(answerId)},
                                   {"session_card_id", str(cardId)}, {"session_id", str(team.sessionId)}}));
    // Searches the whole serialised payload, so the text would be found under any key; indexOf
    // gives -1 when it is absent.
    EXPECT_EQ(QString::fromStdString(event.payload.dump()).indexOf(QStringLiteral("secret idea")), -1);
}

// ---------------------------------------------------------------- over the network

TEST(Network, listensOnLoopbackAndAnswersHttp)
{
    ServerFixture f;
    // Port 0 lets the system pick a free one, so runs side by side do not collide. The port
    // actually taken has to be asked for afterwards.
    ASSERT_TRUE(f.server->listen(0));
    EXPECT_EQ(f.server->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(f.server->port()));
    QTcpSocket socket;
    QByteArray received;
    // The reply may arrive in several pieces, so they are appended and not treated as one message.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, f.server->port());
    // Written before the connection stands; the socket keeps the bytes and sends them once it is
    // connected. The empty line ends the request headers, and without it the server would go on
    // waiting.
    socket.write("GET /auth/me HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // A closing brace marks the end of the reply. That works because the expected body is one flat
    // object, whose only closing brace is its last byte; a nested body could stop the wait too
    // early. The connection need not be closed for the wait to end.
    ASSERT_TRUE(qm::test::runUntil([&] { return received.endsWith("}"); }));
    EXPECT_TRUE(received.startsWith("HTTP/1.1 401 Unauthorized\r\n"));
    EXPECT_TRUE(received.endsWith("{\"error\":\"missing bearer token\"}"));
}

} // namespace
} // namespace devserver::test
