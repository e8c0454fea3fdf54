// The lobby on the development server: host and guests, each with their own
// container and window, meet, get ready, hand roles around, lose a member,
// lock, edit the problem and start; every member follows the room into its
// session on the team card route (a stand-in page here).

#include "support/team_world.h"

#include "app/quillmere_app.h"
#include "core/routing/app_routes.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/confirm_destructive.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/snack_bar.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/engine/team_norms.h"
#include "features/multiplayer/screens/lobby_screen.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/widgets/player_tile.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

AppScreens lobbyScreens(qm::ProviderContainer& container)
{
    AppScreens screens;
    screens.lobby = standardScreens(container).lobby;
    return screens;
}

void openLobby(TeamPlayer& player, const Room& room)
{
    player.world().open(AppRoutes::pathTeamLobby(room.id()), lobbyScreens(player.container()));
}

QString textOf(TeamPlayer& player, const QString& key)
{
    auto* text = player.world().find<KitText>(key);
    return text ? text->text() : QString();
}

int tileCount(TeamPlayer& player)
{
    QWidget* list = player.world().find(QStringLiteral("lobby_players"));
    if (!list)
        return -1;
    int shown = 0;
    for (PlayerTile* tile : list->findChildren<PlayerTile*>()) {
        if (tile->isVisibleTo(list))
            ++shown;
    }
    return shown;
}

// The holder line of a role in the member's roles panel.
QString holderOf(TeamPlayer& player, const QString& role)
{
    QWidget* row = player.world().find(QStringLiteral("team_role_") + role);
    if (!row)
        return {};
    auto* holder = row->findChild<KitText*>(QStringLiteral("team_role_holder"));
    return holder ? holder->text() : QString();
}

bool showsKick(TeamPlayer& player, const QString& userId)
{
    return player.world().find(QStringLiteral("lobby_kick_") + userId) != nullptr;
}

QString snackText(TeamPlayer& player)
{
    SnackBar* bar = SnackBarHost::of(player.world().window())->current();
    return bar ? bar->text() : QString();
}

TeamRoleMap storedRoles(TeamPlayer& player, const QString& roomId)
{
    return await(player.container().read(teamSessionRepositoryProvider)->roomRoles(roomId));
}

class LobbyScreenTest : public ::testing::Test {
protected:
    TeamWorld team;
};

TEST_F(LobbyScreenTest, threeMembersMeetGetReadyLoseOneAndFollowTheStartIntoTheSession)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    TeamPlayer& oat = team.guest(QStringLiteral("Oat"));
    const Room room = team.gather();
    for (TeamPlayer* player : {&hana, &pim, &oat})
        openLobby(*player, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 3 && tileCount(pim) == 3 && tileCount(oat) == 3; }));

    // What each one sees: the host's controls, the guests' ready button.
    EXPECT_EQ(textOf(hana, QStringLiteral("lobby_players_label")), QStringLiteral("PLAYERS  3 / 8"));
    EXPECT_TRUE(hana.world().shows(QStringLiteral("lobby_edit_problem")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("lobby_edit_problem")));
    EXPECT_TRUE(hana.world().shows(QStringLiteral("lobby_start_button")));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("lobby_ready_button")));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("lobby_waiting_host")));
    EXPECT_TRUE(pim.world().shows(QStringLiteral("lobby_waiting_host")));
    EXPECT_FALSE(showsKick(hana, hana.user.id()));
    EXPECT_TRUE(showsKick(hana, pim.user.id()));
    EXPECT_TRUE(showsKick(hana, oat.user.id()));
    EXPECT_FALSE(showsKick(pim, oat.user.id()));
    EXPECT_FALSE(showsKick(pim, hana.user.id()));
    EXPECT_EQ(textOf(hana, QStringLiteral("lobby_problem")), QStringLiteral("New hires quit in week one"));
    EXPECT_EQ(textOf(hana, QStringLiteral("lobby_start_hint")),
              QStringLiteral("Some players are not ready yet — you can start anyway."));
    EXPECT_TRUE(hana.world().find(QStringLiteral("lobby_start_button"))->isEnabled());
    // No roles are stored yet: every holder rotates, on every client alike.
    EXPECT_TRUE(holderOf(hana, QStringLiteral("owner")).endsWith(QStringLiteral(" · หมุนเวียน")));
    EXPECT_EQ(holderOf(pim, QStringLiteral("scribe")), holderOf(hana, QStringLiteral("scribe")));

    // Both guests get ready; the label follows the server, not the press.
    pim.world().click(QStringLiteral("lobby_ready_button"));
    oat.world().click(QStringLiteral("lobby_ready_button"));
    ASSERT_TRUE(team.waitUntil([&] {
        return textOf(hana, QStringLiteral("lobby_start_hint")) == QStringLiteral("Everyone is ready.");
    }));
    ASSERT_TRUE(team.waitUntil([&] {
        auto* ready = pim.world().find<KitButton>(QStringLiteral("lobby_ready_button"));
        return ready && ready->label() == QStringLiteral("NOT READY");
    }));
    EXPECT_EQ(pim.world().haptics().played.size(), 1u);

    // The host hands the scribe's pen to the guest who does not hold it by
    // rotation; the panel shows it, no longer rotating.
    const bool oatWrites = holderOf(hana, QStringLiteral("scribe")).startsWith(QStringLiteral("Oat"));
    TeamPlayer& picked = oatWrites ? pim : oat;
    TeamPlayer& stays = oatWrites ? oat : pim;
    const QString pickedName = picked.user.displayName();
    hana.world().click(QStringLiteral("team_role_scribe"));
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().find(QStringLiteral("role_pick_") + picked.user.id()) != nullptr; }));
    hana.world().click(QStringLiteral("role_pick_") + picked.user.id());
    const bool reassigned = team.waitUntil([&] {
        return holderOf(hana, QStringLiteral("scribe")) == pickedName;
    });
    ASSERT_TRUE(reassigned) << holderOf(hana, QStringLiteral("scribe")).toStdString();
    EXPECT_EQ(storedRoles(hana, room.id()), (TeamRoleMap{{TeamRole::scribe, picked.user.id()}}));

    // The new scribe is removed after the confirm, and lands on the join screen.
    hana.world().click(QStringLiteral("lobby_kick_") + picked.user.id());
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().find(ConfirmDestructiveKeys::confirm) != nullptr; }));
    hana.world().click(ConfirmDestructiveKeys::confirm);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 2 && tileCount(stays) == 2; }));
    ASSERT_TRUE(team.waitUntil([&] { return picked.world().location() == AppRoutes::teamJoin; }));
    EXPECT_TRUE(picked.world().shows(QStringLiteral("join_room_page")));
    // ... and is told why.
    SnackBar* told = SnackBarHost::of(picked.world().find(QStringLiteral("join_room_page")))->current();
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(), QStringLiteral("The host removed you from this room."));
    EXPECT_EQ(await(picked.container().read(activeRoomStoreProvider)->read()), std::nullopt);
    // A removed holder loses the role on the server: it goes back to the
    // rotation, shown with the rotating mark.
    ASSERT_TRUE(team.waitUntil([&] { return !holderOf(hana, QStringLiteral("scribe")).startsWith(pickedName); }));
    EXPECT_TRUE(team.waitUntil([&] { return holderOf(hana, QStringLiteral("scribe")).endsWith(QStringLiteral(" · หมุนเวียน")); }));

    // The start pins the derived roles, and both members arrive in the session.
    const TeamRoleMap derived = effectiveRoles(storedRoles(hana, room.id()),
                                               await(hana.rooms()->members(room.id())), room.id());
    hana.world().click(QStringLiteral("lobby_start_button"));
    ASSERT_TRUE(team.waitUntil([&] {
        return hana.world().location().startsWith(QStringLiteral("/team/play/")) &&
               stays.world().location().startsWith(QStringLiteral("/team/play/"));
    }));
    EXPECT_EQ(hana.world().location(), stays.world().location());
    EXPECT_TRUE(stays.world().shows(QStringLiteral("team_card_page")));
    EXPECT_EQ(picked.world().location(), AppRoutes::teamJoin);
    const TeamRoleMap pinned = storedRoles(hana, room.id());
    for (TeamRole role : {TeamRole::owner, TeamRole::scribe, TeamRole::timekeeper})
        EXPECT_EQ(pinned.holder(role), derived.holder(role)) << wireName(role).toStdString();
    // Owner, scribe, timekeeper: the changed roles in that order.
    ASSERT_EQ(pinned.size(), 3);
    EXPECT_EQ(pinned.entries()[0].first, TeamRole::owner);
}

TEST_F(LobbyScreenTest, aRoleTheHostHandsOnReachesEveryOtherMemberAtOnce)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    TeamPlayer& oat = team.guest(QStringLiteral("Oat"));
    const Room room = team.gather();
    for (TeamPlayer* player : {&hana, &pim, &oat})
        openLobby(*player, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 3 && tileCount(pim) == 3 && tileCount(oat) == 3; }));

    // The timekeeper's watch goes to a guest who does not hold it by
    // rotation; nothing else about the room changes.
    const QString rotating = holderOf(hana, QStringLiteral("timekeeper"));
    TeamPlayer& picked = rotating.startsWith(QStringLiteral("Pim")) ? oat : pim;
    const QString pickedName = picked.user.displayName();
    hana.world().click(QStringLiteral("team_role_timekeeper"));
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().find(QStringLiteral("role_pick_") + picked.user.id()) != nullptr; }));
    hana.world().click(QStringLiteral("role_pick_") + picked.user.id());

    // Every member's panel names the new holder, no longer rotating.
    const bool everyoneSees = team.waitUntil([&] {
        return holderOf(hana, QStringLiteral("timekeeper")) == pickedName &&
               holderOf(pim, QStringLiteral("timekeeper")) == pickedName &&
               holderOf(oat, QStringLiteral("timekeeper")) == pickedName;
    });
    ASSERT_TRUE(everyoneSees) << holderOf(pim, QStringLiteral("timekeeper")).toStdString() << " / "
                              << holderOf(oat, QStringLiteral("timekeeper")).toStdString();
    // The roles the host did not touch still rotate, alike on every client.
    for (const QString& role : {QStringLiteral("owner"), QStringLiteral("scribe")}) {
        EXPECT_TRUE(holderOf(pim, role).endsWith(QStringLiteral(" · หมุนเวียน"))) << role.toStdString();
        EXPECT_EQ(holderOf(pim, role), holderOf(hana, role)) << role.toStdString();
        EXPECT_EQ(holderOf(oat, role), holderOf(hana, role)) << role.toStdString();
    }
    EXPECT_EQ(await(pim.rooms()->byId(room.id()))->problem(), room.problem());
    EXPECT_FALSE(await(pim.rooms()->byId(room.id()))->isLocked());
}

TEST_F(LobbyScreenTest, aHostAloneCannotStartAndTheRoomLockReachesTheGuest)
{
    TeamPlayer& hana = team.host();
    const Room room = team.gather(QStringLiteral("   "));
    openLobby(hana, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 1; }));
    EXPECT_FALSE(hana.world().find(QStringLiteral("lobby_start_button"))->isEnabled());
    EXPECT_EQ(textOf(hana, QStringLiteral("lobby_start_hint")), QStringLiteral("You need at least one more player."));
    EXPECT_EQ(textOf(hana, QStringLiteral("lobby_problem")), QStringLiteral("No problem set yet"));
    EXPECT_EQ(textOf(hana, QStringLiteral("lobby_game_mode_type")), QStringLiteral("STANDARD · 10 cards"));
    EXPECT_FALSE(hana.world().shows(QStringLiteral("lobby_locked_note")));
    // LOCK with a closed lock, UNLOCK with an open one.
    const auto glyphOf = [&] {
        const std::optional<AppIcon> glyph = hana.world().find<KitButton>(QStringLiteral("lobby_lock_button"))->glyph();
        return glyph ? uint(glyph->codepoint) : 0u;
    };
    EXPECT_EQ(glyphOf(), 0xe897u);

    hana.world().click(QStringLiteral("lobby_lock_button"));
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().shows(QStringLiteral("lobby_locked_note")); }));
    EXPECT_EQ(hana.world().find<KitButton>(QStringLiteral("lobby_lock_button"))->label(), QStringLiteral("UNLOCK"));
    EXPECT_EQ(glyphOf(), 0xe898u);
    // A locked room keeps newcomers out.
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    EXPECT_THROW(await(pim.rooms()->joinRoom(room.code(), QStringLiteral("Pim"))), ApiError);
    hana.world().click(QStringLiteral("lobby_lock_button"));
    ASSERT_TRUE(team.waitUntil([&] { return !hana.world().shows(QStringLiteral("lobby_locked_note")); }));
    await(pim.rooms()->joinRoom(room.code(), QStringLiteral("Pim")));
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 2; }));
    EXPECT_TRUE(hana.world().find(QStringLiteral("lobby_start_button"))->isEnabled());
}

// Locked from the footer on a window where the room code reaches the list's
// foot: the note comes into view above the footer, not under it.
TEST_F(LobbyScreenTest, theLockedNoteComesIntoViewAboveTheFooter)
{
    TeamPlayer& hana = team.host();
    const Room room = team.gather(QStringLiteral("ลูกค้าใหม่เลิกใช้ภายในสัปดาห์แรก"));
    hana.world().open(AppRoutes::pathTeamLobby(room.id()), lobbyScreens(hana.container()), QSize(900, 700));
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 1; }));
    auto* list = hana.world().find<QScrollArea>(QStringLiteral("lobby_list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    hana.world().click(QStringLiteral("lobby_lock_button"));
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().shows(QStringLiteral("lobby_locked_note")); }));
    QCoreApplication::processEvents();
    QWidget* note = hana.world().find(QStringLiteral("lobby_locked_note"));
    const QRect shown(note->mapTo(list->viewport(), QPoint(0, 0)), note->size());
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << shown.top() << ".." << shown.bottom() << " in "
                                                           << list->viewport()->height();
}

TEST_F(LobbyScreenTest, theProblemSheetSendsOnlyAChangedText)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = team.gather(QStringLiteral("Onboarding is slow"));
    openLobby(hana, room);
    openLobby(pim, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 2 && tileCount(pim) == 2; }));

    const auto saveWith = [&](const QString& text) {
        hana.world().click(QStringLiteral("lobby_edit_problem"));
        ASSERT_TRUE(team.waitUntil([&] { return hana.world().find(QStringLiteral("lobby_problem_field")) != nullptr; }));
        auto* field = hana.world().find<GrowingTextField>(QStringLiteral("lobby_problem_field"));
        field->setText(text);
        hana.world().click(QStringLiteral("lobby_problem_save"));
        ASSERT_TRUE(team.waitUntil([&] { return hana.world().find(QStringLiteral("lobby_problem_field")) == nullptr; }));
    };
    // Unchanged (after trimming) and emptied: nothing reaches the server.
    saveWith(QStringLiteral("  Onboarding is slow  "));
    saveWith(QStringLiteral("   "));
    team.waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(await(pim.rooms()->byId(room.id()))->problem(), QStringLiteral("Onboarding is slow"));

    // Markup stays text on every client.
    saveWith(QStringLiteral("  <b>Week one</b> & after  "));
    // The host's own lobby shows it once the room comes back to it too.
    for (TeamPlayer* player : {&pim, &hana}) {
        EXPECT_TRUE(team.waitUntil([&] {
            return textOf(*player, QStringLiteral("lobby_problem")) == QStringLiteral("<b>Week one</b> & after");
        })) << textOf(*player, QStringLiteral("lobby_problem")).toStdString();
    }

    // The sheet keeps to the 240 characters the create form allows.
    saveWith(QString(250, u'a'));
    ASSERT_TRUE(team.waitUntil([&] { return textOf(pim, QStringLiteral("lobby_problem")).startsWith(u'a'); }));
    EXPECT_EQ(textOf(pim, QStringLiteral("lobby_problem")), QString(240, u'a'));
}

TEST_F(LobbyScreenTest, aMemberCannotStartAndSeesTheRefusal)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = team.gather();
    openLobby(pim, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(pim) == 2; }));
    // No START SESSION on a member's screen; the flow itself is refused.
    EXPECT_EQ(pim.world().find(QStringLiteral("lobby_start_button")), nullptr);
    auto* screen = pim.world().find<LobbyScreen>(QStringLiteral("lobby_screen"));
    ASSERT_NE(screen, nullptr);
    screen->start();
    ASSERT_TRUE(team.waitUntil([&] { return !snackText(pim).isEmpty(); }));
    EXPECT_EQ(snackText(pim), QStringLiteral("Only the host can start the session."));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(pim.world().location().startsWith(QStringLiteral("/team/lobby/")));
    EXPECT_EQ(await(hana.rooms()->byId(room.id()))->status(), RoomStatus::lobby);
}

TEST_F(LobbyScreenTest, aMemberWhoseListIsNotInYetReadiesUpAndAnyMemberCanLeave)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = team.gather();
    openLobby(hana, room);
    openLobby(pim, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 2 && tileCount(pim) == 2; }));
    auto* ready = pim.world().find<KitButton>(QStringLiteral("lobby_ready_button"));
    EXPECT_EQ(ready->label(), QStringLiteral("I'M READY"));

    // Leaving asks first; STAY keeps the member in.
    pim.world().click(QStringLiteral("page_back"));
    ASSERT_TRUE(team.waitUntil([&] { return pim.world().find(ConfirmDestructiveKeys::cancel) != nullptr; }));
    pim.world().click(ConfirmDestructiveKeys::cancel);
    team.waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(pim.world().location().startsWith(QStringLiteral("/team/lobby/")));
    EXPECT_EQ(tileCount(hana), 2);

    pim.world().click(QStringLiteral("page_back"));
    ASSERT_TRUE(team.waitUntil([&] { return pim.world().find(ConfirmDestructiveKeys::confirm) != nullptr; }));
    pim.world().click(ConfirmDestructiveKeys::confirm);
    ASSERT_TRUE(team.waitUntil([&] { return pim.world().location() == AppRoutes::team; }));
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 1; }));
    EXPECT_EQ(await(pim.container().read(activeRoomStoreProvider)->read()), std::nullopt);
}

// The name and status lines of a member's tile in a window.
QString tileLine(TeamPlayer& window, const TeamPlayer& member, const char* line)
{
    QWidget* tile = window.world().find(QStringLiteral("player_tile_") + member.user.id());
    auto* text = tile ? tile->findChild<KitText*>(QString::fromLatin1(line)) : nullptr;
    return text ? text->text() : QString();
}

// A member who leaves and comes back by the code in the same running app is
// a member again in full: connected for the host, itself in its own list,
// and its readiness heard by everyone.
TEST_F(LobbyScreenTest, aMemberWhoLeavesAndJoinsAgainByTheCode_isAFullMemberAgain)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    // The members' time runs no faster than the server's: no reconnect (after
    // a silence that only the members' clocks saw) asks for the channels anew.
    const auto inStep = [&](const std::function<bool()>& holds) {
        return qm::test::runUntil([&] {
            for (TeamPlayer* player : {&hana, &pim})
                player->world().advance(std::chrono::milliseconds(1));
            return holds();
        });
    };
    const Room room = team.gather();
    openLobby(hana, room);
    // Pim's app has every screen, as the application has.
    pim.world().open(AppRoutes::pathTeamLobby(room.id()), standardScreens(pim.container()));
    ASSERT_TRUE(inStep([&] { return tileCount(hana) == 2 && tileCount(pim) == 2; }));

    pim.world().click(QStringLiteral("page_back"));
    ASSERT_TRUE(inStep([&] { return pim.world().find(ConfirmDestructiveKeys::confirm) != nullptr; }));
    pim.world().click(ConfirmDestructiveKeys::confirm);
    ASSERT_TRUE(inStep([&] { return pim.world().location() == AppRoutes::team; }));
    ASSERT_TRUE(inStep([&] { return tileCount(hana) == 1; }));
    // A while on the team home: the room's member list, kept for the run and
    // refused since the leave, stops asking again (its listener stays).

    ASSERT_TRUE(inStep([&] {
        auto* card = pim.world().find<AppCard>(QStringLiteral("team_join_card"));
        return card && card->isEnabled() && card->pressScale();
    }));
    ScreenWorld::click(pim.world().find<AppCard>(QStringLiteral("team_join_card"))->pressScale());
    ASSERT_TRUE(inStep([&] { return pim.world().find(QStringLiteral("join_code_field")) != nullptr; }));
    auto* field = pim.world().find<QLineEdit>(QStringLiteral("join_code_field"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, room.code());
    ScreenWorld::settle();
    pim.world().click(QStringLiteral("join_room_cta"));
    ASSERT_TRUE(inStep([&] { return pim.world().location() == AppRoutes::pathTeamLobby(room.id()); }));

    const QString me = pim.user.label() + QStringLiteral(" (you)");
    ASSERT_TRUE(inStep([&] {
        return tileLine(hana, pim, "player_status") == QStringLiteral("Not ready") &&
               tileLine(pim, pim, "player_name") == me;
    })) << tileLine(hana, pim, "player_status").toStdString() << " / " << tileLine(pim, pim, "player_name").toStdString();

    pim.world().click(QStringLiteral("lobby_ready_button"));
    ASSERT_TRUE(inStep([&] {
        auto* ready = pim.world().find<KitButton>(QStringLiteral("lobby_ready_button"));
        return tileLine(hana, pim, "player_status") == QStringLiteral("Ready") && ready &&
               ready->label() == QStringLiteral("NOT READY");
    })) << tileLine(hana, pim, "player_status").toStdString();

    // The host's start takes the member along into the session.
    hana.world().click(QStringLiteral("lobby_start_button"));
    ASSERT_TRUE(inStep([&] {
        return hana.world().location().startsWith(QStringLiteral("/team/play/")) &&
               pim.world().location() == hana.world().location();
    })) << pim.world().location().toStdString();
}

TEST_F(LobbyScreenTest, theRolesPanelIsTheHostsToEditAndPickingTheHolderSendsNothing)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = team.gather();
    openLobby(hana, room);
    openLobby(pim, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 2 && tileCount(pim) == 2; }));
    EXPECT_TRUE(hana.world().shows(QStringLiteral("team_roles_hint")));
    EXPECT_FALSE(pim.world().shows(QStringLiteral("team_roles_hint")));

    // A member's row does not open the sheet.
    pim.world().click(QStringLiteral("team_role_owner"));
    team.waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(pim.world().find(QStringLiteral("role_pick_sheet")), nullptr);

    // The host picks the owner's current holder: nothing is stored.
    const QString ownerLine = holderOf(hana, QStringLiteral("owner"));
    const QString holderName = ownerLine.left(ownerLine.indexOf(QStringLiteral(" · ")));
    const QString holderId = holderName == QStringLiteral("Hana") ? hana.user.id() : pim.user.id();
    hana.world().click(QStringLiteral("team_role_owner"));
    ASSERT_TRUE(team.waitUntil([&] { return hana.world().find(QStringLiteral("role_pick_") + holderId) != nullptr; }));
    EXPECT_NE(hana.world().find(QStringLiteral("role_pick_sheet"))->findChild<QWidget*>(QStringLiteral("role_pick_check")),
              nullptr);
    hana.world().click(QStringLiteral("role_pick_") + holderId);
    team.waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(storedRoles(hana, room.id()).isEmpty());
    EXPECT_EQ(holderOf(hana, QStringLiteral("owner")), ownerLine);
}

TEST_F(LobbyScreenTest, theStartGoesOnWhenTheLobbyClosesWhileItPinsTheRoles)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = team.gather();
    openLobby(hana, room);
    openLobby(pim, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 2 && tileCount(pim) == 2; }));
    QPointer<LobbyScreen> lobby = hana.world().find<LobbyScreen>(QStringLiteral("lobby_screen"));
    ASSERT_NE(lobby, nullptr);

    // The host starts, and the window closes with the lobby before the roles
    // request answers.
    hana.world().click(QStringLiteral("lobby_start_button"));
    hana.world().open(AppRoutes::team, lobbyScreens(hana.container()));
    ASSERT_EQ(lobby, nullptr);

    // The roles were pinned and the session started: the guest follows it.
    ASSERT_TRUE(team.waitUntil([&] { return pim.world().location().startsWith(QStringLiteral("/team/play/")); }));
    EXPECT_EQ(storedRoles(hana, room.id()).size(), 3);
    EXPECT_EQ(hana.world().location(), AppRoutes::team);
}

// The session type is the room's: every member reads the host's choice,
// though only the host's device remembers it.
TEST_F(LobbyScreenTest, everyMemberSeesTheSessionTypeTheRoomCarries)
{
    TeamPlayer& hana = team.host();
    TeamPlayer& pim = team.guest(QStringLiteral("Pim"));
    const Room room = await(hana.rooms()->createRoom(8, QStringLiteral("Onboarding is slow"), QStringLiteral("Friday"),
                                                     QStringLiteral("quick")));
    await(pim.rooms()->joinRoom(room.code(), QStringLiteral("Pim")));
    openLobby(hana, room);
    openLobby(pim, room);
    ASSERT_TRUE(team.waitUntil([&] { return tileCount(hana) == 2 && tileCount(pim) == 2; }));
    for (TeamPlayer* player : {&hana, &pim}) {
        EXPECT_EQ(textOf(*player, QStringLiteral("lobby_game_mode_type")), QStringLiteral("QUICK · 6 cards"));
        EXPECT_EQ(textOf(*player, QStringLiteral("lobby_game_mode_duration")), QStringLiteral("About 15 minutes"));
    }
    EXPECT_EQ(await(pim.container().read(activeRoomStoreProvider)->readSessionType(room.id())), std::nullopt);

    // The start deals the room's recipe.
    hana.world().click(QStringLiteral("lobby_start_button"));
    ASSERT_TRUE(team.waitUntil([&] { return pim.world().location().startsWith(QStringLiteral("/team/play/")); }));
    const QString sessionId = pim.world().location().mid(QStringLiteral("/team/play/").size());
    ASSERT_TRUE(team.waitUntil([&] {
        const std::optional<TeamGameView> view = pim.view(sessionId);
        return view && view->cardCount > 0;
    }));
    EXPECT_EQ(pim.view(sessionId)->cardCount, 6);
}

} // namespace
} // namespace qm::test

