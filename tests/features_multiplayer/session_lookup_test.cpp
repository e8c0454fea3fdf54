// The session lookup of a room: its requests, and how it reads replies and
// failures.

#include "support/remote_fixture.h"

#include "data/remote/api_error.h"
#include "data/remote/room_repository_impl.h"
#include "data/remote/team_session_repository_impl.h"
#include "features/multiplayer/realtime/session_lookup.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace session_lookup_test {

using qm::test::await;

// Both repositories send through the one client's transport to the one responder, so the request
// count covers the room request and any session fetch that follows it. Member order matters:
// client needs http and the responder's address, and lookup needs the client's transport and the
// clock.
class Lookup : public ::testing::Test {
protected:
    QNetworkAccessManager http;
    Responder responder;
    Client client{http, responder.baseUrl(), QStringLiteral("tok")};
    qm::FakeClock clock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    HttpSessionLookup lookup{std::make_shared<RoomRepositoryImpl>(client.transport),
                             std::make_shared<TeamSessionRepositoryImpl>(client.transport, clock)};
};

TEST_F(Lookup, roomWithoutARunningSession_asksNoFurther)
{
    // A missing, empty or null id all mean that no session runs. Each must cost exactly one
    // request, as a second would be a fetch for an id that isn't there.
    for (const char* reply : {"{}", R"({"session_id":""})", R"({"session_id":null})"}) {
        const std::size_t before = responder.requests().size();
        responder.reply(200, reply);
        EXPECT_EQ(await(lookup.forRoom(QStringLiteral("r1"))), std::nullopt) << reply;
        EXPECT_EQ(responder.requests().size(), before + 1) << reply;
        EXPECT_EQ(responder.last().target, "/rooms/r1/session");
    }
}

TEST_F(Lookup, runningSession_isFetchedByItsId)
{
    // Replies are served in the order queued: this one answers the room request, the next one the
    // session fetch. The slash in the id must go out as %2F, or it would split the path into
    // another segment.
    responder.reply(200, R"({"session_id":"s/2"})");
    responder.reply(200, R"({"id":"s/2","room_id":"r1","host_id":"u1","started_at":"2025-03-07T09:00:00Z"})");
    const auto session = await(lookup.forRoom(QStringLiteral("r1")));
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->id(), QStringLiteral("s/2"));
    EXPECT_EQ(responder.last().target, "/sessions/s%2F2");
    // A session that is gone by the time it is fetched (404) reads as no session, while the 502
    // below, met by the room request, reaches the caller as an error.
    responder.reply(200, R"({"session_id":"s3"})");
    responder.reply(404, "");
    EXPECT_EQ(await(lookup.forRoom(QStringLiteral("r1"))), std::nullopt);
    responder.reply(502, "");
    EXPECT_EQ(statusOf([&] { await(lookup.forRoom(QStringLiteral("r1"))); }), 502);
}

} // namespace session_lookup_test
} // namespace qm::test
