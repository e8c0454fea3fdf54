/*
 * Checks the team home in each state it can open in: signed out, guest, account, and with a stored
 * room to resume. Most tests bring the app into that state through its repositories and stores
 * first, then open /team and compare the cards, their texts and the routes they lead to. The
 * banner test swaps the connection state for a stream it feeds itself, and the last test builds
 * the entry pages without the router and looks only for painted pixels.
 */
#include "entry_screens.h"

#include "core/theme/theme_controller.h"
#include "core/widgets/app_card.h"
#include "core/widgets/press_scale.h"
#include "core/widgets/kit_text.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/widgets/connection_banner.h"

#include "qm/testsupport.h"


#include "core/widgets/keyboard_support.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Gives an empty string both for a missing card and for a card without a subtitle, so it can be
// polled while the screen is changing without touching a null pointer.
QString subtitleOf(ScreenWorld& world, const QString& card)
{
    auto* view = world.find(card);
    if (!view)
        return {};
    auto* line = view->findChild<KitText*>(QStringLiteral("action_card_subtitle"));
    return line ? line->text() : QString();
}

// A real click on the card's pressable box.
void tapCard(ScreenWorld& world, const QString& key)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // to its next check. gtest allows it here because the function returns void.
    auto* card = world.find<AppCard>(key);
    ASSERT_NE(card, nullptr) << key.toStdString();
    if (!card->pressScale())
        return; // a disabled card has nothing to press
    ScreenWorld::click(card->pressScale());
}

// The server in team is built before the app that takes its address and is destroyed after it.
// Opening is left to the tests, so they can sign in or store a room first and meet the screen in
// that state.
class TeamHomeTest : public ::testing::Test {
protected:
    LiveTeam team;
    EntryWorld entry{team.server.baseUrl()};
    ScreenWorld& world = entry.world;
    void open() { world.open(QStringLiteral("/team"), entryScreens(world.container())); }
};

TEST_F(TeamHomeTest, signedOut_offersSignInAndCloseGoesHome)
{
    open();
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_signed_out")));
    EXPECT_FALSE(world.shows(QStringLiteral("team_sign_out")));
    // The first route: a close button that goes home.
    world.click(QStringLiteral("page_close"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/")));
}

TEST_F(TeamHomeTest, guest_seesCreateLockedAndTheWayToHost)
{
    entry.signInAsGuest(QStringLiteral("Gus"));
    open();
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_signed_in")));
    EXPECT_EQ(world.find<KitText>(QStringLiteral("team_playing_as"))->text(), QStringLiteral("Playing as Gus"));
    EXPECT_EQ(world.find<KitText>(QStringLiteral("team_identity"))->text(),
              QStringLiteral("Guest — you can join a room and play."));
    EXPECT_FALSE(world.find(QStringLiteral("team_create_card"))->isEnabled());
    EXPECT_EQ(subtitleOf(world, QStringLiteral("team_create_card")),
              QStringLiteral("Guests cannot create rooms. Sign in with your email to host a session."));
    // Whether the disabled card has no press area or takes a click without effect, the route must
    // stay the same; settling first gives a wrong navigation time to happen.
    tapCard(world, QStringLiteral("team_create_card"));
    ScreenWorld::settle();
    EXPECT_EQ(world.location(), QStringLiteral("/team"));
    EXPECT_TRUE(world.shows(QStringLiteral("team_guest_sign_in")));
    tapCard(world, QStringLiteral("team_join_card"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/team/join")));
}

// Team play needs the game server: the home says so at its top while the
// realtime connection is not up, as every team screen does.
TEST(TeamHomeBanner, showsAboveTheContentWhileTheConnectionIsNotUp)
{
    LiveTeam team;
    // Overrides are handed to the world when it is built, so this test assembles its own instead
    // of using the fixture's.
    auto tokens = std::make_shared<FakeTokenStore>();
    std::vector<qm::Override> overrides = teamServerAt(team.server.baseUrl(), tokens);
    // The override holds a reference to this controller, so it is declared before the world and
    // outlives it.
    qm::StreamController<ConnState> connection{qm::StreamMode::Broadcast};
    overrides.push_back(connectionStateProvider.overrideWith([&connection](qm::Ref&) { return connection.stream(); }));
    ScreenWorld world(overrides);
    await(world.container().read(authRepositoryProvider)->signInAsGuest(QStringLiteral("Gus")));
    world.open(QStringLiteral("/team"), entryScreens(world.container()));
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_signed_in")));
    auto* banner = world.page()->findChild<ConnectionBanner*>();
    ASSERT_NE(banner, nullptr);
    // Nothing has been sent on the stream yet: the banner is already part of the page, but stays
    // hidden until a state is known.
    EXPECT_FALSE(banner->isVisibleTo(world.page()));

    connection.add(ConnState::reconnecting);
    // The banner has a view only while it has something to say, so the pointer turning non-null,
    // and null again after connected, marks the change.
    ASSERT_TRUE(runUntil([&] { return banner->view() != nullptr; }));
    ScreenWorld::settle();
    EXPECT_EQ(banner->view()->label(), QStringLiteral("Reconnecting…. Nothing you've typed is lost."));
    EXPECT_TRUE(banner->isVisibleTo(world.page()));
    QWidget* content = world.find(QStringLiteral("team_signed_in"));
    // Both edges are mapped to the page to be comparable: the banner's bottom must not lie below
    // the content's top, so it never covers the cards.
    EXPECT_LE(banner->mapTo(world.page(), QPoint(0, banner->height())).y(), content->mapTo(world.page(), QPoint()).y());

    connection.add(ConnState::connected);
    ASSERT_TRUE(runUntil([&] { return banner->view() == nullptr; }));
    EXPECT_FALSE(banner->isVisibleTo(world.page()));
}

// The guest's dimmed CREATE ROOM card is one tone from its top to its
// bottom, in both themes.
TEST_F(TeamHomeTest, guest_theDimmedCreateCardIsOneTone)
{
    entry.signInAsGuest(QStringLiteral("Gus"));
    open();
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_signed_in")));
    ThemeController theme(false);
    theme.attach(world.window());
    // Both themes are applied to the same open screen, so the card has to repaint on a change and
    // not only when it is first built.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        theme.setDark(dark, false);
        ScreenWorld::settle();
        auto* card = world.find<AppCard>(QStringLiteral("team_create_card"));
        ASSERT_NE(card, nullptr);
        const QImage shot = world.window()->grab().toImage();
        // The picture is of the whole window, so the card's corner is mapped to window coordinates
        // before pixels are picked from it.
        const QRect box(card->mapTo(world.window(), QPoint()), card->size());
        // Down a column right of the texts, left of the chevron.
        const int x = box.right() - 64;
        // The samples lie a quarter and three quarters down: in a card 80 high, at 20 and 60. The
        // colour names compared below leave out the alpha value.
        const QColor top = shot.pixelColor(x, box.top() + box.height() / 4);
        const QColor bottom = shot.pixelColor(x, box.top() + 3 * box.height() / 4);
        EXPECT_EQ(top.name(), bottom.name());
    }
}

TEST_F(TeamHomeTest, account_createsAndSignsOut)
{
    // Registered without a name, so the identity line has the email to show.
    entry.registerAccount(QStringLiteral("ann@example.com"), QString());
    open();
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_signed_in")));
    EXPECT_FALSE(world.shows(QStringLiteral("team_guest_sign_in")));
    EXPECT_TRUE(world.find(QStringLiteral("team_create_card"))->isEnabled());
    EXPECT_EQ(world.find<KitText>(QStringLiteral("team_identity"))->text(), QStringLiteral("ann@example.com"));
    tapCard(world, QStringLiteral("team_create_card"));
    ASSERT_TRUE(world.wentTo(QStringLiteral("/team/create")));
    world.router().pop();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/team")));
    // The screen (reached again on leaving a room) opens on its content, not
    // on Sign out in its bar.
    KeyboardSupport::install();
    QWidget* first = KeyboardSupport::firstControl(world.page());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->objectName(), QStringLiteral("team_sign_out"));
    // Stricter than the check before it: the first control must lie inside the content, so no
    // other button of the bar will do either.
    EXPECT_TRUE(world.find(QStringLiteral("team_signed_in"))->isAncestorOf(first)) << first->objectName().toStdString();
    world.click(QStringLiteral("team_sign_out"));
    EXPECT_TRUE(world.waitFor(QStringLiteral("team_signed_out")));
}

TEST_F(TeamHomeTest, resume_opensTheLobbyOfARoomThatHasNotStarted)
{
    entry.registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    const auto rooms = world.container().read(roomRepositoryProvider);
    // Two rooms, since the card words them differently: with a problem it shows the code and the
    // problem, without one it says that the room is still going.
    const Room withProblem = await(rooms->createRoom(6, QStringLiteral("Leads wait"), QStringLiteral("S")));
    const Room blank = await(rooms->createRoom(6, QString(), QStringLiteral("S")));
    const auto store = world.container().read(activeRoomStoreProvider);
    await(store->write(blank.id()));
    open();
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_resume_card")));
    EXPECT_EQ(subtitleOf(world, QStringLiteral("team_resume_card")),
              QStringLiteral("Room ") + blank.code() + QStringLiteral(" is still going."));
    // The card is read on its press area, which takes the focus.
    auto* card = world.find<AppCard>(QStringLiteral("team_resume_card"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->pressScale(), nullptr);
    EXPECT_EQ(card->pressScale()->accessibleName(),
              QStringLiteral("RESUME SESSION. Room ") + blank.code() + QStringLiteral(" is still going."));

    await(store->write(withProblem.id()));
    // The provider is made to compute again so that it picks up the other room id just stored; the
    // new subtitle arrives later and is polled for.
    world.container().invalidate(activeTeamRoomProvider);
    ASSERT_TRUE(qm::test::runUntil([&] {
        return subtitleOf(world, QStringLiteral("team_resume_card")) == withProblem.code() + QStringLiteral(" — Leads wait");
    }));
    tapCard(world, QStringLiteral("team_resume_card"));
    // The route carries the room's id, while the card shows its code.
    EXPECT_TRUE(world.wentTo(QStringLiteral("/team/lobby/") + withProblem.id()));
}

TEST_F(TeamHomeTest, resume_hidesWithoutAUserAndComesBackAfterSignIn)
{
    entry.registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    const Room room = await(world.container().read(roomRepositoryProvider)->createRoom(6, QStringLiteral("P"), QString()));
    await(world.container().read(activeRoomStoreProvider)->write(room.id()));
    // Signing out must leave the stored room in place: nothing writes it again, yet the card is
    // expected back after the login.
    await(entry.auth()->signOut());
    open();
    ASSERT_TRUE(world.waitFor(QStringLiteral("team_signed_out")));
    EXPECT_FALSE(world.shows(QStringLiteral("team_resume_card")));
    // The login happens while the screen is open, so the screen has to follow the user by itself
    // without being opened again.
    await(entry.auth()->login(QStringLiteral("ann@example.com"), QStringLiteral("password1")));
    EXPECT_TRUE(world.waitFor(QStringLiteral("team_resume_card")));
}

// Each route opens and paints its first frame. How long that takes is measured
// in bench/team_screens.
TEST_F(TeamHomeTest, everyEntryRoute_opensAndPaints)
{
    entry.registerAccount(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    const AppScreens screens = entryScreens(world.container());
    const std::vector<std::pair<const char*, AppScreens::Plain>> routes{
        {"/team", screens.teamHome},
        {"/auth/sign-in", screens.signIn},
        {"/team/create", screens.createRoom},
        {"/team/join", screens.joinRoom},
    };
    QImage blank(420, 900, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    for (const auto& [location, make] : routes) {
        // The page has no parent, so the pointer owns it and each page is gone before the next is
        // built.
        std::unique_ptr<QWidget> page(make());
        page->resize(blank.size());
        // A copy, so blank stays transparent for the comparison: a single painted pixel makes the
        // two differ.
        QImage frame = blank;
        page->render(&frame);
        EXPECT_NE(frame, blank) << location << " painted nothing";
    }
}

} // namespace
} // namespace qm::test
