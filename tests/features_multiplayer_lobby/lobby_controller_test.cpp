// The lobby's rules apart from its screen: the start hint, who was removed,
// and the start with the roles pinned, against the development server.

#include "support/team_world.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/engine/lobby_controller.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Checks the lobby controller without opening a window. The first tests feed it hand-built member
// lists, made by this helper, and compare its answers with a table or with a fixed expectation.
// Removal depends on the order of those lists, since one controller remembers what it was given
// before. The later tests gather a real room on the development server, so that leaving and
// starting go through requests, and then read the outcome back from the server.
RoomMember memberOf(const QString& userId, bool ready, RoomRole role = RoomRole::player)
{
    return RoomMember({.roomId = QStringLiteral("r1"), .userId = userId, .displayName = userId, .role = role,
                       .isReady = ready});
}

TEST(LobbyRules, theStartHintCountsTheMembersAndWhoIsReady)
{
    const RoomMember host = memberOf(QStringLiteral("hana"), false, RoomRole::host);
    struct Case {
        QList<RoomMember> members;
        bool everyoneReady;
        QString hint;
    };
    // The host's own flag does not count: hana is not ready in any row, yet alone she gives true,
    // and with a ready pim the hint is "Everyone is ready." The head count goes before readiness,
    // so a host alone is still told to find another player. An empty list is not ready, although
    // no one in it is unready.
    const std::vector<Case> cases{
        {{}, false, QStringLiteral("You need at least one more player.")},
        {{host}, true, QStringLiteral("You need at least one more player.")},
        {{host, memberOf(QStringLiteral("pim"), false)}, false,
         QStringLiteral("Some players are not ready yet — you can start anyway.")},
        {{host, memberOf(QStringLiteral("pim"), true)}, true, QStringLiteral("Everyone is ready.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members.size());
        EXPECT_EQ(LobbyController::everyoneReady(c.members), c.everyoneReady);
        EXPECT_EQ(LobbyController::startHint(c.members), c.hint);
    }
}

TEST(LobbyRules, removedOnceByAListWithoutMeAfterOneWithMe_orByTheServerHidingThem)
{
    TeamWorld team;
    TeamPlayer& pim = team.host(QStringLiteral("Pim"));
    const AuthUser me = pim.user;
    using Members = qm::AsyncValue<QList<RoomMember>>;
    const Members withMe = Members::data({memberOf(me.id(), false), memberOf(QStringLiteral("hana"), false)});
    const Members withoutMe = Members::data({memberOf(QStringLiteral("hana"), false)});
    const Members hidden = Members::error(std::make_exception_ptr(ApiError(403, QStringLiteral("not a member"))));
    const Members lost = Members::error(std::make_exception_ptr(ApiError(500, QStringLiteral("boom"))));
    struct Case {
        const char* name;
        std::vector<Members> lists;
        std::vector<bool> removed;
    };
    // A removal needs an earlier list with me in it, so the first row stays false even for the
    // 403. In the second row the repeated list gives false again, because a removal is reported
    // once. A 403 after being listed counts as removal, while a 500 says nothing about membership.
    const std::vector<Case> cases{
        {"never listed: a list without me is not yet in", {withoutMe, hidden}, {false, false}},
        {"listed, then left out", {withMe, withoutMe, withoutMe}, {false, true, false}},
        {"listed, then hidden from me", {withMe, hidden}, {false, true}},
        {"listed, then another failure", {withMe, lost, withMe}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh controller, or a list seen in one row would count as the earlier
        // list of the next.
        LobbyController lobby(pim.container(), QStringLiteral("r1"));
        for (std::size_t i = 0; i < c.lists.size(); ++i)
            EXPECT_EQ(lobby.removedBy(c.lists[i], me), c.removed[i]) << i;
        // The last row tests this hardest: its controller has just seen me listed, so only the
        // absent user keeps the answer false.
        EXPECT_FALSE(lobby.removedBy(withoutMe, std::nullopt)) << "signed out";
    }
}

// The list without me that my own leave brings, before or after the leave's
// reply, is no removal.
TEST(LobbyRules, aListWithoutMeAfterILeave_isNoRemoval)
{
    TeamWorld team;
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = team.gather();
    using Members = qm::AsyncValue<QList<RoomMember>>;
    const Members withMe = Members::data({memberOf(pim.user.id(), false), memberOf(hana.user.id(), false)});
    const Members withoutMe = Members::data({memberOf(hana.user.id(), false)});
    const Members hidden = Members::error(std::make_exception_ptr(ApiError(403, QStringLiteral("not a member"))));

    LobbyController lobby(pim.container(), room.id());
    // Being listed first matters: without it the later lists would give false anyway and prove
    // nothing about the leave.
    EXPECT_FALSE(lobby.removedBy(withMe, pim.user));
    // A QCoro task runs at once up to its first suspension, so the leave has begun before the next
    // check, though it is awaited only afterwards.
    QCoro::Task<> leaving = lobby.leave();
    EXPECT_FALSE(lobby.removedBy(withoutMe, pim.user)) << "while the leave is on its way";
    await(std::move(leaving));
    EXPECT_FALSE(lobby.removedBy(withoutMe, pim.user)) << "after it";
    EXPECT_FALSE(lobby.removedBy(hidden, pim.user));
    EXPECT_FALSE(lobby.isRemoved());
    // Only the host is left on the server, so the leave did take effect there.
    EXPECT_EQ(await(hana.rooms()->members(room.id())).size(), 1);
}

TEST(LobbyController, startPinsTheDerivedRolesThenStartsTheRoomsSession)
{
    TeamWorld team;
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = team.gather();
    const QList<RoomMember> members = await(hana.container().read(roomRepositoryProvider)->members(room.id()));
    ASSERT_EQ(members.size(), 2);
    const std::shared_ptr<TeamSessionRepository> sessions = hana.container().read(teamSessionRepositoryProvider);
    // Nothing is stored beforehand, so the three roles found after the start were pinned by it.
    ASSERT_TRUE(await(sessions->roomRoles(room.id())).isEmpty());

    // A member may not start one.
    try {
        await(LobbyController(pim.container(), room.id()).startSession(room, members));
        ADD_FAILURE() << "a member started a session";
    } catch (const ApiError& error) {
        EXPECT_EQ(error.statusCode(), 403);
    }

    LobbyController lobby(hana.container(), room.id());
    const GameSession session = await(lobby.startSession(room, members));
    EXPECT_EQ(session.roomId(), room.id());
    // Three roles for two members: at least one of them holds more than one.
    EXPECT_EQ(await(sessions->roomRoles(room.id())).size(), 3);
    // Asked through the guest's own container, so the matching id shows that the session is known
    // beyond the host's client.
    const std::optional<GameSession> running = await(LobbyController(pim.container(), room.id()).runningSession());
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->id(), session.id());
}

} // namespace
} // namespace qm::test
