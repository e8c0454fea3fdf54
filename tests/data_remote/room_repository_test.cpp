/*
 * Checks RoomRepositoryImpl through a real transport and a Responder: each call must send the
 * right method, path and body, and turn the reply into a room, an id, a list or nothing. Replies
 * are queued before the call that uses them, and the request is read back with last() afterwards.
 * Much of the checking concerns which failures become an empty result and which reach the caller
 * as ApiError or TypeError.
 */
#include "support/remote_fixture.h"

#include "data/remote/api_error.h"
#include "data/remote/room_repository_impl.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using qm::test::await;

// One room as the server sends it, used where a reply has to decode. Its null expires_at must be
// accepted.
const char* kRoom = R"({"id":"r1","code":"QM-1234","host_id":"u1","problem":"p","status":"lobby","max_players":4,"is_locked":false,"created_at":"2025-03-07T09:00:00.000Z","expires_at":null})";

class Rooms : public ::testing::Test {
protected:
    QNetworkAccessManager http;
    Responder responder;
    // Comes after http and responder, which it uses, and before rooms, which is built from its
    // transport.
    Client client{http, responder.baseUrl(), QStringLiteral("tok")};
    RoomRepositoryImpl rooms{client.transport};
};

TEST_F(Rooms, createRoom_sendsItsFieldsInOrderAndDecodesTheRoom)
{
    responder.reply(201, kRoom);
    const Room room = await(rooms.createRoom(4, QStringLiteral("Slow onboarding"), QStringLiteral("Friday")));
    EXPECT_EQ(room.code(), QStringLiteral("QM-1234"));
    EXPECT_EQ(responder.last().target, "/rooms");
    // Compared as text, so the order of the keys counts: max_players is the first argument but the
    // last field.
    EXPECT_EQ(responder.last().body, R"({"problem":"Slow onboarding","session_name":"Friday","max_players":4})");
}

TEST_F(Rooms, createRoom_emptyReply_isATypeErrorNotAnApiError)
{
    responder.reply(201, "");
    // The status is a success, so there is no ApiError; the call fails because an empty reply
    // holds no room to decode.
    EXPECT_THROW(await(rooms.createRoom(4, {}, {})), qm::TypeError);
}

TEST_F(Rooms, joinRoom_sendsTheCodeTrimmedInUpperCaseAndTheNameAsGiven)
{
    responder.reply(200, kRoom);
    // Only the code is normalised: "  qm-1234 " becomes "QM-1234", while the spaces around the
    // name are kept.
    await(rooms.joinRoom(QStringLiteral("  qm-1234 "), QStringLiteral(" Pim ")));
    EXPECT_EQ(responder.last().target, "/rooms/join");
    EXPECT_EQ(responder.last().body, R"({"code":"QM-1234","display_name":" Pim "})");
}

TEST_F(Rooms, byId_hiddenOrGone_isNoneAndOtherFailuresPassOn)
{
    // 403 and 404 both mean that this user has no such room to see. Any wider rule would hide the
    // 500 below as a missing room.
    for (int status : {403, 404}) {
        responder.reply(status, R"({"error":"no"})");
        EXPECT_EQ(await(rooms.byId(QStringLiteral("r1"))), std::nullopt) << status;
    }
    responder.reply(500, R"({"error":"boom"})");
    try {
        await(rooms.byId(QStringLiteral("r1")));
        FAIL() << "no failure";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
    responder.reply(200, kRoom);
    EXPECT_EQ(await(rooms.byId(QStringLiteral("r1")))->id(), QStringLiteral("r1"));
}

TEST_F(Rooms, activeSessionId_isNoneWithoutOneOrFor404)
{
    // A missing key, a null and a 404 all give no session.
    responder.reply(200, "{}");
    EXPECT_EQ(await(rooms.activeSessionId(QStringLiteral("r1"))), std::nullopt);
    responder.reply(200, R"({"session_id":null})");
    EXPECT_EQ(await(rooms.activeSessionId(QStringLiteral("r1"))), std::nullopt);
    responder.reply(404, R"({"error":"room not found"})");
    EXPECT_EQ(await(rooms.activeSessionId(QStringLiteral("r1"))), std::nullopt);
    responder.reply(200, R"({"session_id":"s9"})");
    EXPECT_EQ(await(rooms.activeSessionId(QStringLiteral("r1"))), QStringLiteral("s9"));
    EXPECT_EQ(responder.last().target, "/rooms/r1/session");
    // A number is not converted to the text "9"; a value of the wrong type is an error, unlike a
    // missing one.
    responder.reply(200, R"({"session_id":9})");
    EXPECT_THROW(await(rooms.activeSessionId(QStringLiteral("r1"))), qm::TypeError);
}

TEST_F(Rooms, members_emptyListOrEmptyReply_givesNoMembers)
{
    responder.reply(200, "[]");
    EXPECT_TRUE(await(rooms.members(QStringLiteral("r1"))).isEmpty());
    responder.reply(200, "");
    EXPECT_TRUE(await(rooms.members(QStringLiteral("r1"))).isEmpty());
    // The first entry is complete, so the failure comes from "stray". One bad entry fails the
    // whole list and is not skipped.
    responder.reply(200, R"([{"room_id":"r1","user_id":"u1","joined_at":"2025-03-07T09:00:00.000Z"},"stray"])");
    EXPECT_THROW(await(rooms.members(QStringLiteral("r1"))), qm::TypeError);
}

TEST_F(Rooms, requestsWithoutUsedReplies_sendTheirBodies)
{
    struct Case {
        // Holds a function and not a task, because a QCoro task starts when it is created. Tasks
        // in the table would send their requests before the loop could compare each with last().
        std::function<QCoro::Task<>()> call;
        QByteArray method;
        QByteArray target;
        QByteArray body;
    };
    const std::vector<Case> cases{
        {[&] { return rooms.leaveRoom(QStringLiteral("r1")); }, "POST", "/rooms/r1/leave", "{}"},
        {[&] { return rooms.setReady(QStringLiteral("r1"), true); }, "POST", "/rooms/r1/ready", R"({"ready":true})"},
        {[&] { return rooms.lockRoom(QStringLiteral("r1"), false); }, "POST", "/rooms/r1/lock", R"({"locked":false})"},
        {[&] { return rooms.kickPlayer(QStringLiteral("r1"), QStringLiteral("u2")); }, "POST", "/rooms/r1/kick",
         R"({"user_id":"u2"})"},
        {[&] { return rooms.updateProblem(QStringLiteral("r1"), QStringLiteral(" churn ")); }, "PATCH",
         "/rooms/r1/problem", R"({"problem":" churn "})"},
    };
    responder.setDefault(204, {}, {});
    for (const Case& c : cases) {
        await(c.call());
        EXPECT_EQ(responder.last().method, c.method);
        EXPECT_EQ(responder.last().target, c.target);
        EXPECT_EQ(responder.last().body, c.body);
    }
}

TEST_F(Rooms, idsInPaths_arePercentEncoded)
{
    responder.reply(200, "[]");
    await(rooms.members(QStringLiteral("a/b?c#d e")));
    // Left unescaped, the slash would add a path segment, the "?" would start a query and the "#"
    // a fragment. Decoded again, the path still has three segments with the id whole.
    EXPECT_EQ(responder.last().target, "/rooms/a%2Fb%3Fc%23d%20e/members");
    EXPECT_EQ(responder.last().segments, (QStringList{"rooms", "a/b?c#d e", "members"}));
}

} // namespace
} // namespace qm::test
