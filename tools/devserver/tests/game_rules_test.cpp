// The rules of the team game that the server holds against any member:
// bodies no parser can choke on, one ballot per member in its own phase,
// ballots secret until their round closes, and one writer of the close.

#include "server_fixture.h"

#include <gtest/gtest.h>

namespace devserver::test {
namespace {

// {"page":"experiment","draft":{"x":[[[...]]]}} with the array nested `depth` deep.
QByteArray nestedDraft(int depth)
{
    return QByteArray(R"({"page":"experiment","draft":{"x":)") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}}";
}

TEST(HostileBodies, aDeeplyNestedBody_isRefused400_andTheServerGoesOn)
{
    ServerFixture f;
    Team team(f);
    f.call("POST", QStringLiteral("/rooms/%1/roles").arg(team.roomId), Json{{"roles", {{"scribe", str(team.hostId)}}}},
           team.host);
    team.startSession();
    for (const int depth : {12000, 200000}) {
        const Reply reply = f.callRaw("PATCH", team.sessionPath("/close-draft"), nestedDraft(depth), team.host);
        EXPECT_EQ(reply.status, 400) << depth;
        EXPECT_TRUE(reply.error().contains(QStringLiteral("nested"))) << reply.error().toStdString();
    }
    // A draft of ordinary depth is still taken, and the server still answers.
    EXPECT_EQ(f.callRaw("PATCH", team.sessionPath("/close-draft"), nestedDraft(20), team.host).status, 200);
    EXPECT_EQ(f.call("GET", team.sessionPath("/team-notes"), std::nullopt, team.host).status, 200);
}

} // namespace
} // namespace devserver::test
