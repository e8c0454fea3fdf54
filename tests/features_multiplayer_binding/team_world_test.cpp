// The team screens' world itself: members who each have their own container
// and fake scheduler follow one session on the development server.

#include "support/team_world.h"

#include "domain/models/session_phase.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

TEST(TeamWorld, gatheredMembersFollowTheHostsSessionCardByCard)
{
    TeamWorld team;
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    TeamPlayer& oat = team.guest(QStringLiteral("Oat"));
    const Room room = team.gather();
    const QString id = team.start();

    ASSERT_TRUE(team.waitForAll(id, [](const TeamGameView& v) {
        return v.phase == SessionPhase::thinking && v.sessionCard && v.card;
    }));
    const TeamGameView first = *oat.view(id);
    EXPECT_EQ(first.roomId, room.id());
    EXPECT_EQ(first.players.size(), 3);
    EXPECT_EQ(first.myUserId, oat.user.id());
    EXPECT_EQ(first.hostId(), hana.user.id());
    EXPECT_EQ(pim.view(id)->sessionCard->id(), first.sessionCard->id());

    await(hana.engine(id).skipCard());
    ASSERT_TRUE(team.waitForAll(id, [&](const TeamGameView& v) {
        return v.sessionCard && v.sessionCard->id() != first.sessionCard->id() && v.card;
    }));
    EXPECT_EQ(pim.view(id)->sessionCard->id(), oat.view(id)->sessionCard->id());
}

} // namespace
} // namespace qm::test
