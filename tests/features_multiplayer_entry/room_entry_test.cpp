/*
 * Drives the create and join screens by keys and clicks, and checks the route they reach, the
 * stored active room and what the server was sent. The fixture tests run against a development
 * server with actual rooms and members on it. The scripted ones use a Responder, whose reply is
 * set before the action that asks for it, to force a status and read the request body. Sign-in
 * goes through EntryWorld, and who is signed in decides which view a screen shows. Answers arrive
 * later, so the tests wait for a widget, route or error before they look.
 */
#include "entry_screens.h"

#include "data/providers/preferences_provider.h"
#include "data/remote/api_error.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/state_views.h"
#include "features/multiplayer/screens/create_room_screen.h"
#include "features/multiplayer/screens/join_room_screen.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/model/room_code.h"

#include "qm/testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QGuiApplication>

#include "core/widgets/inputs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm::test {
namespace {

// A fresh fixture is built for each test, so two tests can register the same email. The member
// order matters: the server must exist before entry takes its address, and members are destroyed
// in reverse, so the application's world is gone before the server it talks to. world only
// shortens entry.world.
class RoomEntryTest : public ::testing::Test {
protected:
    LiveTeam team;
    EntryWorld entry{team.server.baseUrl()};
    ScreenWorld& world = entry.world;

    // The reference lasts only as long as the container holds the store, so it must not outlive
    // world.
    const ActiveRoomStore& store() { return *world.container().read(activeRoomStoreProvider); }
    void open(const QString& location) { world.open(location, entryScreens(world.container())); }
    // A room hosted by another account on the server.
    Room hostedRoom(std::unique_ptr<TeamMember>& host, int maxPlayers = 6)
    {
        host = team.member();
        // A full account rather than a guest, as hosting needs one.
        await(host->auth->registerAccount(QStringLiteral("host@example.com"), QStringLiteral("password1"),
                                          QStringLiteral("Hana")));
        return await(host->rooms->createRoom(maxPlayers, QStringLiteral("Leads wait too long"), QStringLiteral("Sales")));
    }
};

TEST_F(RoomEntryTest, create_withTheDefaults_remembersTheRoomAndEntersItsLobby)
{
    entry.registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    open(QStringLiteral("/team/create"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("create_room_cta")));
    EXPECT_FALSE(world.shows(QStringLiteral("create_guest_view")));
    // Seven characters and spaces are not a problem yet.
    type(world, QStringLiteral("create_problem_field"), QStringLiteral("  Leads w  "));
    EXPECT_FALSE(enabled(world, QStringLiteral("create_room_cta")));
    EXPECT_TRUE(world.shows(QStringLiteral("create_problem_hint")));
    // The a lands after the trailing spaces, which now lie inside the text and count: trimmed, it
    // grows from 7 characters ("Leads w") to 10 ("Leads w  a").
    type(world, QStringLiteral("create_problem_field"), QStringLiteral("a"));
    ASSERT_TRUE(enabled(world, QStringLiteral("create_room_cta")));
    EXPECT_FALSE(world.shows(QStringLiteral("create_problem_hint")));

    world.click(QStringLiteral("create_room_cta"));
    // The server picks the id, so the wait can only match the route's prefix; the id is then cut
    // from what follows it.
    ASSERT_TRUE(qm::test::runUntil([&] { return world.location().startsWith(QStringLiteral("/team/lobby/")); }));
    const QString roomId = world.location().mid(QStringLiteral("/team/lobby/").size());
    EXPECT_TRUE(world.waitFor(QStringLiteral("lobby_page")));
    EXPECT_EQ(await(store().read()), roomId);
    // Nothing was chosen on the form, so this type and the two-minute timer are its defaults,
    // stored under the room's id.
    EXPECT_EQ(await(store().readSessionType(roomId)), QStringLiteral("standard"));
    EXPECT_EQ(await(store().readTimer(roomId)), TeamTimer::twoMinutes);
    const std::optional<Room> room = await(world.container().readFuture(activeTeamRoomProvider));
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(room->id(), roomId);
    EXPECT_EQ(room->maxPlayers(), 6);
    EXPECT_EQ(room->problem(), QStringLiteral("Leads w  a"));
    EXPECT_EQ(world.haptics().played.size(), 1u);
}

TEST_F(RoomEntryTest, create_withItsChoices_storesTypeAndNoTimer)
{
    entry.registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    open(QStringLiteral("/team/create"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("create_room_cta")));
    type(world, QStringLiteral("create_problem_field"), QStringLiteral("Invoices pile up every month"));
    world.click(QStringLiteral("create_players_4"));
    world.click(QStringLiteral("create_type_deep"));
    world.click(QStringLiteral("create_timer_none"));
    world.click(QStringLiteral("create_room_cta"));
    ASSERT_TRUE(qm::test::runUntil([&] { return world.location().startsWith(QStringLiteral("/team/lobby/")); }));
    const QString roomId = world.location().mid(QStringLiteral("/team/lobby/").size());
    EXPECT_EQ(await(store().readSessionType(roomId)), QStringLiteral("deep"));
    EXPECT_EQ(await(store().readTimer(roomId)), TeamTimer::none);
    // No timer is itself a stored choice, so readTimer yields a value to dereference; only its
    // duration is missing.
    EXPECT_EQ(TeamTimerX::duration(*await(store().readTimer(roomId))), std::nullopt);
    const std::optional<Room> room = await(world.container().read(roomRepositoryProvider)->byId(roomId));
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(room->maxPlayers(), 4);
}

TEST_F(RoomEntryTest, create_asAGuest_showsOnlyWhyHostingNeedsAnAccount)
{
    entry.signInAsGuest(QStringLiteral("Gus"));
    open(QStringLiteral("/team/create"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("create_guest_view")));
    EXPECT_FALSE(world.shows(QStringLiteral("create_room_cta")));
    ScreenWorld::click(world.find<EmptyStateView>(QStringLiteral("create_guest_view"))->actionButton());
    EXPECT_TRUE(world.wentTo(QStringLiteral("/auth/sign-in")));
}

// The centred code field opens focused, and still shows its "QM-0000" hint
// until something is typed.
TEST_F(RoomEntryTest, join_theFocusedEmptyCodeFieldShowsItsHint)
{
    // Without a sign-in the route shows join_signed_out and has no code field.
    entry.signInAsGuest(QStringLiteral("Gus"));
    open(QStringLiteral("/team/join"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_code_field")));
    auto* field = world.find<QLineEdit>(QStringLiteral("join_code_field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("QM-0000"));
    // A widget has focus only while its window is active, so the window is activated first;
    // otherwise hasFocus() below could fail.
    world.window()->activateWindow();
    QApplication::setActiveWindow(world.window());
    field->setFocus(Qt::OtherFocusReason);
    ScreenWorld::settle();
    ASSERT_TRUE(field->hasFocus());
    // The field as drawn with its hint and without one differ across more
    // than a cursor's width.
    const QImage withHint = field->grab().toImage();
    field->setPlaceholderText(QString());
    const QImage without = field->grab().toImage();
    field->setPlaceholderText(QStringLiteral("QM-0000"));
    ASSERT_EQ(withHint.size(), without.size());
    // With no differing pixel these values stay, and right - left is -1 minus the width, so the
    // check against 60 fails as it should.
    int left = withHint.width();
    int right = -1;
    for (int y = 0; y < withHint.height(); ++y)
        for (int x = 0; x < withHint.width(); ++x)
            if (withHint.pixel(x, y) != without.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(right - left, 60) << "no hint drawn";
}

// The code field is named by the heading that asks for it; the line between
// them describes it.
TEST_F(RoomEntryTest, join_theCodeFieldIsNamedByItsHeading)
{
    entry.signInAsGuest(QStringLiteral("Gus"));
    open(QStringLiteral("/team/join"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_code_field")));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(world.find(QStringLiteral("join_code_field")));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::EditableText);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Enter the room code"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("It is on the host's screen."));
}

TEST_F(RoomEntryTest, join_byTypedCode_remembersTheRoomAndEntersItsLobby)
{
    std::unique_ptr<TeamMember> host;
    const Room room = hostedRoom(host);
    entry.signInAsGuest(QStringLiteral("Gus"));
    // Stored first so the read at the end shows that joining replaces an earlier room, not just
    // fills an empty store.
    await(store().write(QStringLiteral("older-room")));
    open(QStringLiteral("/team/join"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_code_field")));
    // Three digits: not yet a code, and enter does nothing.
    type(world, QStringLiteral("join_code_field"), room.code().right(4).left(3));
    EXPECT_FALSE(enabled(world, QStringLiteral("join_room_cta")));
    QTest::keyClick(world.find(QStringLiteral("join_code_field")), Qt::Key_Return);
    ScreenWorld::settle();
    EXPECT_TRUE(errorText(world, QStringLiteral("join_error")).isEmpty());
    // For QM-7532 the field got 753 above and now 2 and 9: the 2 completes the code and the 9, a
    // fifth digit, is dropped.
    type(world, QStringLiteral("join_code_field"), room.code().right(1) + QStringLiteral("9"));
    EXPECT_EQ(world.find<QLineEdit>(QStringLiteral("join_code_field"))->text(), room.code());
    ASSERT_TRUE(enabled(world, QStringLiteral("join_room_cta")));
    world.click(QStringLiteral("join_room_cta"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/team/lobby/") + room.id()));
    EXPECT_EQ(await(store().read()), room.id());
    // Asked with the host's session, so the server's own list is checked; the host comes first and
    // the newcomer second.
    const QList<RoomMember> members = await(host->rooms->members(room.id()));
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[1].displayName(), QStringLiteral("Gus"));
}

TEST_F(RoomEntryTest, join_byPastedInviteLink)
{
    std::unique_ptr<TeamMember> host;
    const Room room = hostedRoom(host);
    entry.signInAsGuest(QStringLiteral("Gus"));
    open(QStringLiteral("/team/join"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_code_field")));
    QGuiApplication::clipboard()->setText(RoomCode::inviteLink(room.code().toLower()));
    world.find<QLineEdit>(QStringLiteral("join_code_field"))->paste();
    ScreenWorld::settle();
    EXPECT_EQ(world.find<QLineEdit>(QStringLiteral("join_code_field"))->text(), room.code());
    ASSERT_TRUE(enabled(world, QStringLiteral("join_room_cta")));
    // Enter joins once the code is complete; with three digits it does nothing.
    QTest::keyClick(world.find(QStringLiteral("join_code_field")), Qt::Key_Return);
    EXPECT_TRUE(world.wentTo(QStringLiteral("/team/lobby/") + room.id()));
}

TEST_F(RoomEntryTest, join_refusals_sayWhyAndKeepTheForm)
{
    std::unique_ptr<TeamMember> host;
    // The room has two places: the host holds one and Olu takes the other, so Gus finds it full.
    const Room full = hostedRoom(host, 2);
    auto other = team.member();
    other->join(QStringLiteral("Olu"));
    await(other->rooms->joinRoom(full.code(), QStringLiteral("Olu")));
    entry.signInAsGuest(QStringLiteral("Gus"));
    open(QStringLiteral("/team/join"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_code_field")));

    // The full room is the only one made here, so a code other than its own is unknown. The choice
    // between two codes covers the chance that the room drew QM-0000.
    const QString unknown = full.code() == QStringLiteral("QM-0000") ? QStringLiteral("QM-0001") : QStringLiteral("QM-0000");
    struct Case {
        QString code;
        QString text;
    };
    const std::vector<Case> cases{
        {full.code(), QStringLiteral("Room ") + full.code() +
                          QStringLiteral(" is full. Ask the host to make space, or wait for the next session.")},
        {unknown, QStringLiteral("No room with the code ") + unknown + QStringLiteral(". Check the code and try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // The second round finds the first code still in the field, and a further digit would be
        // dropped, so the field is emptied first.
        clearField(world, QStringLiteral("join_code_field"));
        type(world, QStringLiteral("join_code_field"), c.code.right(4));
        world.click(QStringLiteral("join_room_cta"));
        ASSERT_TRUE(qm::test::runUntil([&] { return !errorText(world, QStringLiteral("join_error")).isEmpty(); }));
        EXPECT_EQ(errorText(world, QStringLiteral("join_error")), c.text);
        EXPECT_EQ(world.location(), QStringLiteral("/team/join"));
        EXPECT_TRUE(enabled(world, QStringLiteral("join_code_field")));
        // Typing clears the error.
        type(world, QStringLiteral("join_code_field"), QStringLiteral("1"));
        // The code was complete, so the 1 is a dropped fifth digit: the error goes though the code
        // stays the same.
        EXPECT_TRUE(errorText(world, QStringLiteral("join_error")).isEmpty());
    }
    // Nothing was stored at the start, and a refused join must not store its room.
    EXPECT_EQ(await(store().read()), std::nullopt);
}

TEST_F(RoomEntryTest, join_signingOut_replacesTheCodeEntry)
{
    // Opened once, while signed out; the view must then change in place at sign-in and again at
    // sign-out, with no second visit to the route.
    open(QStringLiteral("/team/join"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_signed_out")));
    entry.signInAsGuest(QStringLiteral("Gus"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_code_field")));
    await(entry.auth()->signOut());
    EXPECT_TRUE(world.waitFor(QStringLiteral("join_signed_out")));
}

TEST(RoomEntryTexts, createByStatusAndJoinByWordsThenStatus)
{
    struct CreateCase {
        int status;
        const char* text;
    };
    // Only the status counts here. 409 and 0 have no text of their own and take the general one.
    for (const CreateCase& c : std::vector<CreateCase>{
             {400, "Check the room details and try again."},
             {422, "Check the room details and try again."},
             {401, "Your session expired. Sign in again to create a room."},
             {403, "Guests cannot create rooms. Sign in with your email to host a session."},
             {409, "Could not create the room. Try again."},
             {0, "Could not create the room. Try again."},
         })
        EXPECT_EQ(CreateRoomScreen::friendlyError(c.status), QString::fromUtf8(c.text)) << c.status;

    const QString code = QStringLiteral("QM-7532");
    struct JoinCase {
        int status;
        const char* message;
        const char* text;
    };
    // Words in the message win over the status, in capitals or not: 409 with "Room is FULL" says
    // full and 409 with "already active" says started, while 409 with no words gets the vaguer
    // text. The last row matches neither a word nor a status and takes the general text.
    for (const JoinCase& c : std::vector<JoinCase>{
             {409, "Room is FULL", "Room QM-7532 is full. Ask the host to make space, or wait for the next session."},
             {403, "room is locked", "Room QM-7532 is locked. Ask the host to unlock it and try again."},
             {500, "session in progress", "That session has already started. You can only join before it begins — ask the host to start a new room."},
             {409, "already active", "That session has already started. You can only join before it begins — ask the host to start a new room."},
             {401, "", "Your session expired. Sign in again to join."},
             {403, "", "You cannot join room QM-7532. It may be locked or invite-only — ask the host."},
             {404, "", "No room with the code QM-7532. Check the code and try again."},
             {409, "", "Room QM-7532 is not accepting players right now. It may be full or already started."},
             {0, "cannot reach the server", "Could not join room QM-7532. Try again."},
         })
        EXPECT_EQ(JoinRoomScreen::friendlyError(ApiError(c.status, QString::fromUtf8(c.message)), code),
                  QString::fromUtf8(c.text))
            << c.status << " " << c.message;
}

TEST(RoomEntryScripted, create_sendsTheTrimmedOrDefaultName_andAFailureLeavesTheActiveRoom)
{
    Responder server;
    EntryWorld entry(server.baseUrl());
    ScreenWorld& world = entry.world;
    // The reply decides who is signed in: the call asks for a guest, but the user that comes back
    // has an email, and the create form opens instead of the guest view.
    server.reply(200, R"({"token":"t","user":{"id":"u1","display_name":"","email":"a@b.co"}})");
    entry.signInAsGuest(QStringLiteral("x"));
    const auto store = world.container().read(activeRoomStoreProvider);
    await(store->write(QStringLiteral("kept-room")));
    world.open(QStringLiteral("/team/create"), entryScreens(world.container()));
    ASSERT_TRUE(world.waitFor(QStringLiteral("create_room_cta")));
    type(world, QStringLiteral("create_problem_field"), QStringLiteral("Leads wait too long"));
    // Nothing but spaces counts as no name, so "Team session" is sent below.
    type(world, QStringLiteral("create_room_name_field"), QStringLiteral("   "));
    for (const int status : {422, 403, 500}) {
        server.reply(status, R"({"error":"no"})");
        world.click(QStringLiteral("create_room_cta"));
        // 422 and 403 have different texts, so a note left from the first round would fail the
        // comparison that follows.
        ASSERT_TRUE(qm::test::runUntil([&] { return !errorText(world, QStringLiteral("create_error")).isEmpty(); }));
        EXPECT_EQ(errorText(world, QStringLiteral("create_error")), CreateRoomScreen::friendlyError(status));
        EXPECT_EQ(server.lastBody()["session_name"], "Team session");
        EXPECT_EQ(server.lastBody()["max_players"], 6);
        EXPECT_EQ(server.lastBody()["problem"], "Leads wait too long");
        EXPECT_TRUE(enabled(world, QStringLiteral("create_room_cta")));
        EXPECT_EQ(await(store->read()), QStringLiteral("kept-room"));
    }
    // Typed after the three spaces already there, so the name has spaces on both sides and both
    // must go.
    type(world, QStringLiteral("create_room_name_field"), QStringLiteral("Sales  "));
    server.reply(500, R"({"error":"no"})");
    world.click(QStringLiteral("create_room_cta"));
    // Counted by room requests: the realtime socket's attempts reach this server too.
    const auto roomPosts = [&] {
        return std::count_if(server.requests().begin(), server.requests().end(), [](const devserver::HttpRequest& r) {
            return r.method == "POST" && r.target == "/rooms";
        });
    };
    // Three posts came from the loop and this is the fourth. The count is awaited rather than the
    // note, because the last round failed with the same status and its note would read the same.
    ASSERT_TRUE(qm::test::runUntil([&] { return roomPosts() == 4; }));
    EXPECT_EQ(server.lastBody()["session_name"], "Sales");
}

// The room name and the problem keep their characters as seen and say what
// they kept; what is sent is whole characters.
TEST(RoomEntryScripted, create_aLongNameOrProblemIsCutWholeAndSaysSo)
{
    Responder server;
    EntryWorld entry(server.baseUrl());
    ScreenWorld& world = entry.world;
    server.reply(200, R"({"token":"t","user":{"id":"u1","display_name":"","email":"a@b.co"}})");
    entry.signInAsGuest(QStringLiteral("x"));
    world.open(QStringLiteral("/team/create"), entryScreens(world.container()));
    ASSERT_TRUE(world.waitFor(QStringLiteral("create_room_cta")));
    // One character as seen, but 8 UTF-16 units: three emoji of two units each and two joiners.
    const QString family = QStringLiteral("👨‍👩‍👧");
    auto* name = world.find<LineField>(QStringLiteral("create_room_name_field"));
    auto* problem = world.find<GrowingTextField>(QStringLiteral("create_problem_field"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(problem, nullptr);
    EXPECT_FALSE(world.shows(QStringLiteral("create_room_name_cut")));
    // The 47 letters and one family make the 48 characters allowed, though they take 55 units; the
    // second family is dropped whole.
    name->setText(QString(47, u'n') + family + family);
    // The word has 8 units but 6 visible characters, as two marks sit on their letters. Forty of
    // them fill 240 characters, and the family, which would be the next, is dropped.
    problem->setText(QStringLiteral("ลูกค้ารอ").repeated(40) + family);
    ScreenWorld::settle();
    EXPECT_EQ(name->text(), QString(47, u'n') + family);
    EXPECT_EQ(problem->text(), QStringLiteral("ลูกค้ารอ").repeated(40));
    ASSERT_TRUE(world.shows(QStringLiteral("create_room_name_cut")));
    EXPECT_EQ(world.find<QWidget>(QStringLiteral("create_room_name_cut"))->accessibleName(),
              QStringLiteral("Only the first 48 characters were kept."));
    EXPECT_TRUE(world.shows(QStringLiteral("create_problem_cut")));
    server.reply(500, R"({"error":"no"})");
    world.click(QStringLiteral("create_room_cta"));
    ASSERT_TRUE(qm::test::runUntil([&] { return !errorText(world, QStringLiteral("create_error")).isEmpty(); }));
    EXPECT_EQ(server.lastBody()["session_name"], (QString(47, u'n') + family).toStdString());
}

TEST(RoomEntryScripted, join_aBlankNameJoinsAsPlayer)
{
    Responder server;
    EntryWorld entry(server.baseUrl());
    ScreenWorld& world = entry.world;
    // The name is blank and comes from the server, so the x passed to the call plays no part and
    // the join has to fall back to Player.
    server.reply(200, R"({"token":"t","user":{"id":"u1","display_name":"  "}})");
    entry.signInAsGuest(QStringLiteral("x"));
    world.open(QStringLiteral("/team/join"), entryScreens(world.container()));
    ASSERT_TRUE(world.waitFor(QStringLiteral("join_code_field")));
    type(world, QStringLiteral("join_code_field"), QStringLiteral("7532"));
    // Set only now, after the sign-in was answered; the id in it, r1, is where the route must
    // lead.
    server.reply(200, R"({"id":"r1","code":"QM-7532","host_id":"h","created_at":"2025-03-07T08:00:00Z"})");
    world.click(QStringLiteral("join_room_cta"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/team/lobby/r1")));
    EXPECT_EQ(server.lastBody()["display_name"], "Player");
    EXPECT_EQ(server.lastBody()["code"], "QM-7532");
}

} // namespace
} // namespace qm::test
