/*
 * Drives the home page through widget keys, clicks and key presses, and checks what it shows and
 * where it leads. Most tests store their sessions first and then call open(), because the page
 * does not notice later writes until it is refreshed or its session data is invalidated. The page
 * is built in two stages, its last sections following the first paint, so waiting comes before any
 * check on them. Tests of that first frame skip open() and put a HomeScreen into a plain window
 * with an event filter. The last two replace providers to hold the page in its loading or failed
 * state.
 */
#include "home_world.h"
#include "support/keyboard_reach.h"

#include "core/theme/deck_style.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_views.h"
#include "core/widgets/view_finder.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_screen.h"
#include "features/home/widgets/daily_hero_card.h"
#include "features/home/widgets/home_card.h"
#include "features/home/widgets/stat_tile.h"

#include <algorithm>

#include <QApplication>
#include <QCoroSignal>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// Fills in the home route alone. The factory keeps a reference to the world's container, so the
// world has to outlive the screens returned here.
AppScreens homeScreens(HomeWorld& world)
{
    AppScreens screens;
    screens.home = [&c = world.container()] { return new HomeScreen(c); };
    return screens;
}

// Each test gets a new fixture and with it a world of its own, so sessions stored by one test are
// not seen by another. Rows meant for the first load have to be written before open().
class HomeScreenTest : public ::testing::Test {
protected:
    // Can be called again in the same test to come back to the page after a tap has led away. The
    // default width gives the single column layout.
    void open(int width = 420)
    {
        world.open(QStringLiteral("/"), homeScreens(world), QSize(width, 900));
        // The order matters: the recent section appears only after the first paint, and its
        // skeleton has to be gone before the rows or the empty state can be checked. A failed wait
        // ends this helper, not the test that called it.
        ASSERT_TRUE(world.waitFor(QStringLiteral("home_recent_section")));
        ASSERT_TRUE(qm::test::runUntil([this] { return !world.shows(QStringLiteral("home_recent_skeleton")); }));
        ScreenWorld::settle();
    }
    // Gives null when the page now shown is not the home screen.
    HomeScreen* screen() const { return qobject_cast<HomeScreen*>(world.page()); }
    HomeCard* card(const QString& key) const { return world.find<HomeCard>(key); }
    // The click goes to the card's accessible node, in that widget's own coordinates, and not to
    // the card around it. A missing card fails here and returns before it is used.
    void tap(HomeCard* card)
    {
        ASSERT_NE(card, nullptr);
        QWidget* node = card->accessibleNode();
        QTest::mouseClick(node, Qt::LeftButton, {}, node->rect().center());
    }
    // A missing tile gives a marker text instead of a null pointer, so the comparison in the test
    // fails with a readable value.
    QString tileValue(const char* key) const
    {
        auto* tile = world.find<StatTile>(QString::fromLatin1(key));
        return tile ? tile->valueText()->text() : QStringLiteral("<missing>");
    }

    HomeWorld world;
};

// At the largest text scale on a small window Tab reaches the home page's
// cards and buttons and each is shown when it takes the focus.
TEST_F(HomeScreenTest, atTheLargestTextScaleEveryControlIsReachedAndShown)
{
    // A finished session, an active one and an opportunity together give several sections a card,
    // so the Tab walk has more to pass than the header.
    world.session(QStringLiteral("done"), SoloMode::guidedSprint, SessionStatus::completed,
                  QStringLiteral("Leads wait too long because nobody sees the queue of new leads"), 4, 3, 3h);
    world.answer(QStringLiteral("done"), QStringLiteral("see_01"), QStringLiteral("ลีดรอ 3 วัน"));
    world.session(QStringLiteral("flip"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 1, 2h);
    world.opportunity({.id = QStringLiteral("o1"), .sessionId = QStringLiteral("done"),
                       .problem = QStringLiteral("Leads wait too long")});
    open(800);
    // The page is opened at the ordinary scale and only then enlarged and made shorter, so a live
    // page has to lay itself out again.
    LargeText large(world.window());
    world.resize(QSize(800, 600));
    world.window()->activateWindow();
    // Without an active window no widget has the focus and the Tab walk would have nothing to
    // follow.
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    ScreenWorld::settle();
    const TabWalk walk = walkTabs(world.window());
    // Guards the two checks below, which would also hold for a walk that stopped nowhere.
    EXPECT_GE(walk.stops.size(), 4) << walk.stops.join(QStringLiteral(" > ")).toStdString();
    EXPECT_TRUE(walk.outOfView.isEmpty()) << walk.outOfView.join(u',').toStdString();
    EXPECT_TRUE(walk.unreachable.isEmpty()) << walk.unreachable.join(u',').toStdString();
}

TEST_F(HomeScreenTest, anEmptyStoreShowsTheHeaderTheDailyCardAndTheEmptySectionsWithoutStatistics)
{
    open();
    EXPECT_TRUE(world.shows(QStringLiteral("home_daily_hero")));
    EXPECT_FALSE(world.shows(QStringLiteral("home_continue_section")));
    // Section and skeleton are both absent: with nothing finished the statistics are left out, not
    // merely still loading.
    EXPECT_FALSE(world.shows(QStringLiteral("home_stats_section")));
    EXPECT_FALSE(world.shows(QStringLiteral("home_stats_skeleton")));
    EXPECT_EQ(card(QStringLiteral("home_ideas"))->titleLabel()->text(), QStringLiteral("No opportunities yet"));
    EXPECT_EQ(card(QStringLiteral("home_ideas"))->subtitleLabel()->text(),
              QStringLiteral("Finish a session to capture your first one"));
    EXPECT_TRUE(world.shows(QStringLiteral("home_recent_empty")));
    EXPECT_FALSE(screen()->twoColumns());
}

TEST_F(HomeScreenTest, leftOpenOverMidnight_theDailyHeroTakesTheNewDaysWeekdayAndCard)
{
    // A Friday night before a Saturday whose card is of another deck.
    const std::shared_ptr<CardRepository> cards = world.container().read(cardRepositoryProvider);
    // Asks the repository at noon of the day, so the test follows whatever deck it deals and holds
    // no fixed expectation of its own.
    const auto deckOn = [&](int day) { return qm::test::await(cards->dailyCard(qm::Instant::local(2025, 3, day, 12))).deck(); };
    // The 7th of March 2025 is a Friday and steps of seven keep to Fridays: 7, 14, 21. The search
    // ends at the first one whose Saturday has another deck. Without that difference the colour
    // check after midnight would pass on a card that had not changed.
    int friday = 7;
    while (friday < 28 && deckOn(friday) == deckOn(friday + 1))
        friday += 7;
    // Reaching 28 means that no Friday tried so far had a differing Saturday, so the test stops
    // instead of checking nothing.
    ASSERT_LT(friday, 28);
    // Set before the page opens, so that it comes up on the Friday.
    world.clock().set(qm::Instant::local(2025, 3, friday, 23, 59));
    open();
    // Looked up afresh at each use, since the card may be replaced when the day changes and a kept
    // pointer would then be stale.
    const auto hero = [&] { return world.find<DailyHeroCard>(QStringLiteral("home_daily_hero")); };
    ASSERT_NE(hero(), nullptr);
    struct Moment {
        const char* name;
        QString today;
        DeckId deck;
    };
    const Moment before{"23:59", QStringLiteral("TODAY · FRIDAY"), deckOn(friday)};
    const Moment after{"00:01", QStringLiteral("TODAY · SATURDAY"), deckOn(friday + 1)};
    // The trace names the moment in a failure. A missing card ends only this lambda, and the test
    // goes on.
    const auto expectShows = [&](const Moment& m) {
        SCOPED_TRACE(m.name);
        ASSERT_NE(hero(), nullptr);
        EXPECT_EQ(hero()->todayLabel()->text(), m.today);
        EXPECT_EQ(hero()->cardColor(), DeckStyle::of(m.deck).color);
    };
    expectShows(before);

    // The clock is put past midnight first and time is let pass afterwards, so when the page looks
    // at the date again it already finds Saturday.
    world.clock().set(qm::Instant::local(2025, 3, friday + 1, 0, 1));
    world.advance(60s);
    ASSERT_TRUE(qm::test::runUntil([&] { return hero() && hero()->todayLabel()->text() == after.today; }));
    expectShows(after);

    // A day that ends unseen by the timer (the machine slept through the
    // night) is taken up by home's refresh.
    world.clock().set(qm::Instant::local(2025, 3, friday + 2, 7, 30));
    invalidateSessionData(world.container());
    EXPECT_TRUE(qm::test::runUntil([&] { return hero() && hero()->todayLabel()->text() == QStringLiteral("TODAY · SUNDAY"); }));
}

TEST_F(HomeScreenTest, theHeaderButtonsLeadToSoloAndTeamPlay)
{
    open();
    world.find<KitButton>(QStringLiteral("home_team_cta"))->click();
    EXPECT_TRUE(world.wentTo(QStringLiteral("/team")));
}

TEST_F(HomeScreenTest, theHeaderButtonsCarryTheirIcons)
{
    open();
    EXPECT_EQ(world.find<KitButton>(QStringLiteral("home_solo_cta"))->glyph(), AppIcons::cardStack);
    EXPECT_EQ(world.find<KitButton>(QStringLiteral("home_team_cta"))->glyph(), KitIcons::group);
}

TEST_F(HomeScreenTest, flipSoloOpensTheModes)
{
    open();
    world.find<KitButton>(QStringLiteral("home_solo_cta"))->click();
    EXPECT_TRUE(world.wentTo(QStringLiteral("/modes")));
}

TEST_F(HomeScreenTest, sessionsOfEveryKindFillContinueRecentIdeasAndStatistics)
{
    // A finished sprint with one SEE answer naming a number and one without,
    // an active quick flip without a problem, and a finished daily card.
    world.session(QStringLiteral("done"), SoloMode::guidedSprint, SessionStatus::completed,
                  QStringLiteral("Leads wait too long"), 4, 3, 3h);
    // The first answer holds a digit and counts as concrete, the second does not: 1 of 2 is the
    // 50% expected on the tile below.
    world.answer(QStringLiteral("done"), QStringLiteral("see_01"), QStringLiteral("ลีดรอ 3 วัน"));
    world.answer(QStringLiteral("done"), QStringLiteral("see_02"), QStringLiteral("ลูกค้าไม่พอใจ"));
    world.session(QStringLiteral("daily"), SoloMode::dailyThinking, SessionStatus::completed, QString(), 1, 0, 26h);
    // The last three arguments are the number of cards, the position counted from zero and the
    // age. Here 3, 1 and 2h turn into card 2 of 3 and 2 hr ago.
    world.session(QStringLiteral("flip"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 1, 2h);
    world.opportunity({.id = QStringLiteral("o1"), .sessionId = QStringLiteral("done"),
                       .problem = QStringLiteral("Leads wait too long")});
    // A blank draft is not an idea.
    world.opportunity({.id = QStringLiteral("o2"), .sessionId = QStringLiteral("flip")});
    open();

    HomeCard* resume = card(QStringLiteral("home_continue"));
    ASSERT_NE(resume, nullptr);
    // The session has no problem text, so the name of its mode serves as the title too.
    EXPECT_EQ(resume->titleLabel()->text(), QStringLiteral("Quick Flip"));
    EXPECT_EQ(resume->subtitleLabel()->text(), QStringLiteral("Quick Flip · card 2 of 3 · 2 hr ago"));

    // Two opportunities are stored and one is counted, as the one for the flip session has no
    // content.
    EXPECT_EQ(card(QStringLiteral("home_ideas"))->titleLabel()->text(), QStringLiteral("1 opportunity"));
    EXPECT_EQ(card(QStringLiteral("home_ideas"))->subtitleLabel()->text(), QStringLiteral("Review, decide and export"));

    struct Row {
        const char* id;
        QString title;
        QString subtitle;
    };
    // The rows are found by key, so this checks their texts and not their order. An active session
    // shows its number of cards here, not its position as on the continue card, and an age of 26
    // hours reads as Yesterday.
    for (const Row& row : {Row{"flip", QStringLiteral("Quick Flip"), QStringLiteral("Quick Flip · 3 cards · 2 hr ago")},
                           Row{"done", QStringLiteral("Leads wait too long"),
                               QStringLiteral("Guided Sprint · 4 cards · 3 hr ago")},
                           Row{"daily", QStringLiteral("Daily Thinking"),
                               QStringLiteral("Daily Thinking · 1 cards · Yesterday")}}) {
        SCOPED_TRACE(row.id);
        HomeCard* recent = card(QStringLiteral("home_recent_") + QString::fromLatin1(row.id));
        ASSERT_NE(recent, nullptr);
        EXPECT_EQ(recent->titleLabel()->text(), row.title);
        EXPECT_EQ(recent->subtitleLabel()->text(), row.subtitle);
    }

    EXPECT_EQ(tileValue("stat_see_concrete"), QStringLiteral("50%"));
    // Nothing was stored that these two could be worked out from, and a dash tells that apart from
    // a result of zero.
    EXPECT_EQ(tileValue("stat_calibration"), QStringLiteral("—"));
    EXPECT_EQ(tileValue("stat_retests"), QStringLiteral("—"));
}

TEST_F(HomeScreenTest, aRecentSessionOpensItsSummaryWhenFinishedElseItsPlay)
{
    world.session(QStringLiteral("done"), SoloMode::guidedSprint, SessionStatus::completed, QStringLiteral("p"), 4, 3, 3h);
    world.session(QStringLiteral("flip"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 1, 2h);
    open();
    // A tap leads away from home, which is why the page is opened again before each of the
    // following ones. The continue card ends at the same place as the recent row of the active
    // session.
    tap(card(QStringLiteral("home_recent_done")));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/summary/done")));

    open();
    tap(card(QStringLiteral("home_recent_flip")));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/play/flip")));

    open();
    tap(card(QStringLiteral("home_continue")));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/play/flip")));

    open();
    tap(card(QStringLiteral("home_ideas")));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/ideas")));
}

TEST_F(HomeScreenTest, oneFinishedSessionWithoutSeeAnswersReadsADashOnEveryTile)
{
    world.session(QStringLiteral("done"), SoloMode::deepSession, SessionStatus::completed, QString(), 2, 1, 1h);
    open();
    // The finished session is enough to bring the statistics in, but with no SEE answers there is
    // nothing to divide by, so the tile shows a dash and not 0%.
    EXPECT_EQ(tileValue("stat_see_concrete"), QStringLiteral("—"));
}

TEST_F(HomeScreenTest, refreshAndF5ReadTheStoreAgain)
{
    open();
    ASSERT_TRUE(world.shows(QStringLiteral("home_recent_empty")));
    // Written behind the page's back. The settling that follows gives it the chance to reload, so
    // that finding it still empty means something.
    world.session(QStringLiteral("later"), SoloMode::guidedSprint, SessionStatus::completed, QStringLiteral("p"), 4, 3, 1h);
    ScreenWorld::settle();
    EXPECT_TRUE(world.shows(QStringLiteral("home_recent_empty"))) << "nothing reloads by itself";

    world.find<IconButton>(QStringLiteral("home_refresh"))->click();
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_recent_later")));

    world.session(QStringLiteral("again"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 0, 1min);
    world.window()->activateWindow();
    // The key press is sent to the window itself, which has to be active for a shortcut to
    // respond.
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    QTest::keyClick(world.window(), Qt::Key_F5);
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_recent_again")));
    // The second session is active, so F5 has to bring in the continue card as well as the new
    // recent row.
    EXPECT_TRUE(world.shows(QStringLiteral("home_continue")));
}

TEST_F(HomeScreenTest, twoColumnsFromElevenHundredPixels)
{
    // One pixel below the limit and then exactly on it. The window is resized while the page is
    // open, so the change of layout happens on a live page.
    open(1099);
    EXPECT_FALSE(screen()->twoColumns());
    EXPECT_FALSE(world.shows(QStringLiteral("home_two_column")));
    world.window()->resize(1100, 900);
    ScreenWorld::settle();
    EXPECT_TRUE(screen()->twoColumns());
    EXPECT_TRUE(world.shows(QStringLiteral("home_two_column")));
    // The sections have to be there again in the new arrangement, not just the column holder.
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_daily_hero")));
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_recent_empty")));
}

// A write that brings a section in above sections left as they were (the
// unfinished sprint above the daily card) keeps Tab walking the page from top
// to bottom.
TEST_F(HomeScreenTest, tabWalksThePageTopToBottomAfterASectionInTheMiddleIsBuiltAgain)
{
    world.session(QStringLiteral("flip"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 1, 2h);
    open();
    // An active session has nothing to close. The card must be absent now, or its later arrival
    // would not test an insertion.
    ASSERT_FALSE(world.shows(QStringLiteral("pending_sprint_card")));
    // Completed and without a decision, so it is due for closing and brings in the card above the
    // daily one.
    world.session(QStringLiteral("sprint"), SoloMode::guidedSprint, SessionStatus::completed,
                  QStringLiteral("Leads wait"), 4, 3, 3h);
    // Makes the page take up the write without being opened again, so the sections already there
    // stay in place while the new one is inserted.
    invalidateSessionData(world.container());
    ASSERT_TRUE(world.waitFor(QStringLiteral("pending_sprint_card")));
    ScreenWorld::settle();

    world.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(world.window()));
    // Positions are measured against the scrolled content, so they stay the same when moving the
    // focus scrolls the page.
    QWidget* body = world.find<StepColumn>(QStringLiteral("home_list"))->body();
    // One round of Tab over the window, keeping the stops on the page.
    QList<QWidget*> stops;
    QWidget* first = nullptr;
    // The limit keeps a Tab order that never returns to its first stop from looping forever. The
    // first stop may lie outside the page; it marks the end of the round either way, while only
    // stops inside the body are kept.
    for (int presses = 0; presses < 200; ++presses) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : world.window(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        if (now == first)
            break;
        if (!first)
            first = now;
        if (body->isAncestorOf(now))
            stops << now;
    }
    // Tells a completed round from a loop that ran out of presses.
    ASSERT_EQ(QApplication::focusWidget(), first) << "Tab came back round";
    const auto top = [body](QWidget* stop) { return stop->mapTo(body, QPoint(0, 0)).y(); };
    // The round may start anywhere: read it from the stop nearest the top.
    const auto highest = std::min_element(stops.begin(), stops.end(),
                                          [&top](QWidget* a, QWidget* b) { return top(a) < top(b); });
    // A rotation moves the starting point and leaves the order alone: tops of 300, 500, 0, 100
    // become 0, 100, 300, 500. Sorting here would hide the very disorder the test looks for.
    std::rotate(stops.begin(), highest, stops.end());
    // Each stop by the nearest key above it and its top, for a failure's message.
    QStringList walked;
    for (QWidget* stop : stops) {
        QWidget* named = stop;
        while (named->objectName().isEmpty() && named->parentWidget())
            named = named->parentWidget();
        walked << named->objectName() + QLatin1Char('@') + QString::number(top(stop));
    }
    // Stops with equal tops are accepted, so controls side by side may follow in either order.
    EXPECT_TRUE(std::is_sorted(stops.begin(), stops.end(),
                               [&top](QWidget* a, QWidget* b) { return top(a) < top(b); }))
        << walked.join(QStringLiteral(", ")).toStdString();
    // The focus may land on a widget inside the named one, so a stop counts for the view itself
    // and for any of its ancestors.
    const auto reached = [&stops](QWidget* view) {
        return std::any_of(stops.begin(), stops.end(),
                           [view](QWidget* stop) { return view == stop || view->isAncestorOf(stop); });
    };
    // Needed beside the order check, because an order that skips a card, or has no stops at all,
    // would still be sorted.
    for (const char* key : {"home_solo_cta", "pending_sprint_card", "home_daily_hero", "home_continue", "home_ideas",
                            "home_recent_flip"})
        EXPECT_TRUE(reached(world.find(QString::fromLatin1(key)))) << key;
}

// The first frame holds the top of the page; the recent sessions and the
// statistics, last in one column and in two, are built once it is painted.
TEST_F(HomeScreenTest, thePartsLastOnThePageAreBuiltOnceItsFirstFrameIsPainted)
{
    world.session(QStringLiteral("done"), SoloMode::guidedSprint, SessionStatus::completed,
                  QStringLiteral("Leads wait too long"), 4, 3, 3h);
    // One width for the single column and one for two columns, as the limit lies at 1100.
    for (const int width : {420, 1280}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.resize(width, 900);
        auto* screen = new HomeScreen(world.container(), {}, &window);
        // The plain window has no layout to stretch its child, so the screen has to be given its
        // size by hand.
        screen->resize(window.size());
        const auto part = [screen](const char* key) {
            return screen->findChild<HomeSection*>(QString::fromLatin1(key));
        };
        // Present straight after construction, before any event has been handled.
        ASSERT_NE(part("home_daily_section"), nullptr);
        // The window is still hidden, so events are processed here but no paint can be among them.
        ScreenWorld::settle();
        // Events come and go, but without a frame the last parts wait.
        EXPECT_EQ(part("home_recent_section"), nullptr);
        EXPECT_EQ(part("home_stats_section"), nullptr);

        // Showing the window brings the first paint, which is what the remaining sections wait
        // for.
        window.show();
        ASSERT_TRUE(qm::test::runUntil([&] { return ViewFinder::exists(screen, QStringLiteral("home_recent_done")); }));
        EXPECT_TRUE(ViewFinder::exists(screen, QStringLiteral("home_stats")));
    }
}

// Putting the last parts in lays out only what they change: what the first
// frame showed neither moves nor changes size (which would also paint it
// again), on a page that scrolls, in one column and in two.
TEST_F(HomeScreenTest, thePartsBuiltLaterMoveNothingTheFirstFrameShowed)
{
    world.session(QStringLiteral("done"), SoloMode::guidedSprint, SessionStatus::completed,
                  QStringLiteral("Leads wait too long"), 4, 3, 3h);
    world.session(QStringLiteral("flip"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 1, 2h);
    // From the first paint of the page's body on, the moves and resizes of
    // the parts made with the page.
    struct Shifts : QObject {
        QWidget* body = nullptr;
        // The widgets whose geometry must hold still, filled before the page is shown. Parts added
        // later are not in it and may move freely.
        QList<QWidget*> shown;
        // Stays true after the first paint. Moves and resizes before it belong to the ordinary
        // first layout and are not recorded.
        bool painted = false;
        QStringList shifted;
        // Sees the events of the whole application, so it has to pick out the widgets it cares
        // about. It returns false throughout, which lets each event go on to its receiver.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == body && event->type() == QEvent::Paint)
                painted = true;
            else if (painted && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
                     shown.contains(watched)) {
                // Most inner widgets have no name, so the nearest named parent is reported to make
                // the failure readable.
                QObject* named = watched;
                while (named->objectName().isEmpty() && named->parent())
                    named = named->parent();
                shifted << named->objectName();
            }
            return false;
        }
    };
    for (const int width : {420, 1280}) {
        SCOPED_TRACE(width);
        // Made in a window already on screen, as the app navigates, and too
        // short for the page.
        QWidget window;
        window.resize(width, 500);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A child added to a window already on screen stays hidden until show() is called, which
        // leaves time to set up the filter first.
        auto* screen = new HomeScreen(world.container(), {}, &window);
        screen->resize(window.size());
        Shifts shifts;
        shifts.body = screen->findChild<StepColumn*>()->body();
        // A card that this page does not have is passed over. The inner widgets are watched along
        // with their card, so a shift within a card is noticed even if the card itself stays put.
        for (const char* key : {"home_header", "home_daily_hero", "home_continue", "pending_sprint_card"}) {
            if (QWidget* part = ViewFinder::find(screen, QString::fromLatin1(key))) {
                shifts.shown << part;
                shifts.shown << part->findChildren<QWidget*>();
            }
        }
        // Makes sure that something is being watched, since an empty list would pass without a
        // test.
        ASSERT_GE(shifts.shown.size(), 3);
        // Installed before show(), or the first paint that starts the recording could be missed.
        qApp->installEventFilter(&shifts);
        screen->show();
        ASSERT_TRUE(qm::test::runUntil([&] { return ViewFinder::exists(screen, QStringLiteral("home_recent_done")); }));
        ScreenWorld::settle();
        qApp->removeEventFilter(&shifts);
        // Without a recorded paint the list of shifts would be empty for the wrong reason.
        EXPECT_TRUE(shifts.painted);
        EXPECT_TRUE(shifts.shifted.isEmpty()) << shifts.shifted.join(QStringLiteral(", ")).toStdString();
    }
}

// The page is as tall in its first frame as the parts built later make it,
// so that its scroll bar is there from the first frame exactly when the
// complete page scrolls: in a window too short for the page, one just too
// short, one just tall enough and a tall one, in one column and in two.
TEST_F(HomeScreenTest, theFirstFrameScrollsExactlyWhenTheCompletePageDoes)
{
    world.session(QStringLiteral("done"), SoloMode::guidedSprint, SessionStatus::completed,
                  QStringLiteral("Leads wait too long"), 4, 3, 3h);
    world.session(QStringLiteral("flip"), SoloMode::quickFlip, SessionStatus::active, QString(), 3, 1, 2h);
    // The scroll bar and the page's height when its body first paints.
    struct FirstFrame : QObject {
        // Has to be set before the filter is installed, because each event that arrives reads it.
        StepColumn* list = nullptr;
        bool painted = false;
        bool scrolled = false;
        int range = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Only the first paint is taken. A filter runs before the widget handles the event, so
            // the scroll bar is read as it stands when the first frame is about to be drawn.
            if (!painted && watched == list->body() && event->type() == QEvent::Paint) {
                painted = true;
                scrolled = list->verticalScrollBar()->isVisible();
                range = list->verticalScrollBar()->maximum();
            }
            return false;
        }
    };
    // The first frame and the finished page side by side. The lambda below fills it by position.
    struct Shown {
        bool firstScrolled;
        bool scrolled;
        int firstRange;
        int range;
        int pageHeight;
    };
    // Builds a page of its own for each size, because the first frame can be observed only once
    // per page. It returns a value, so its checks use EXPECT, as ASSERT would need a void
    // function.
    const auto show = [this](int width, int height) {
        QWidget window;
        window.resize(width, height);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* screen = new HomeScreen(world.container(), {}, &window);
        screen->resize(window.size());
        FirstFrame first;
        first.list = screen->findChild<StepColumn*>();
        first.list->body()->installEventFilter(&first);
        screen->show();
        EXPECT_TRUE(qm::test::runUntil([&] { return ViewFinder::exists(screen, QStringLiteral("home_recent_done")); }));
        ScreenWorld::settle();
        EXPECT_TRUE(first.painted);
        QScrollBar* bar = first.list->verticalScrollBar();
        // The scroll range is what the page has beyond the viewport, so the two add up to its
        // height: a range of 700 over a viewport of 500 makes 1200. On a page that does not scroll
        // the range is 0 and the sum is just the viewport, so the height is taken from a short
        // window.
        return Shown{first.scrolled, bar->isVisible(), first.range, bar->maximum(),
                     bar->maximum() + first.list->viewport()->height()};
    };
    for (const int width : {420, 1280}) {
        SCOPED_TRACE(width);
        // Run first because it must scroll, and so gives the true height from which the other
        // window heights are derived.
        const Shown shortWindow = show(width, 500);
        EXPECT_TRUE(shortWindow.firstScrolled);
        EXPECT_TRUE(shortWindow.scrolled);
        // Never taller than the parts make it (the page would shrink back),
        // and with every text on one line, as tall.
        EXPECT_LE(shortWindow.firstRange, shortWindow.range);
        if (width == 1280)
            EXPECT_EQ(shortWindow.firstRange, shortWindow.range);
        const int page = shortWindow.pageHeight;
        // Twenty pixels short of the page still needs the bar, forty to spare does not, and the
        // tall window leaves plenty of empty room. In each case the first frame has to agree with
        // the finished page.
        for (const auto& [height, scrolls] : {std::pair{page - 20, true}, std::pair{page + 40, false},
                                              std::pair{page + 2000, false}}) {
            SCOPED_TRACE(height);
            const Shown shown = show(width, height);
            EXPECT_EQ(shown.firstScrolled, scrolls);
            EXPECT_EQ(shown.scrolled, scrolls);
        }
    }
}

// Statistics and sessions that never arrive: the skeletons hold their place.
TEST(HomeScreenLoading, showsSkeletonsUntilStatisticsAndSessionsArrive)
{
    // Not started yet, so both providers stay suspended and the loading state lasts as long as the
    // checks need. Declared before the world, it is still alive when the world and anything
    // waiting on it are torn down.
    QTimer gate;
    gate.setSingleShot(true);
    HomeWorld world({
        recentSessionsProvider.overrideWith([&gate](qm::Ref&) -> QCoro::Task<QList<SoloSession>> {
            co_await qCoro(&gate, &QTimer::timeout);
            co_return QList<SoloSession>();
        }),
        thinkingStatsProvider.overrideWith([&gate](qm::Ref&) -> QCoro::Task<ThinkingStats> {
            co_await qCoro(&gate, &QTimer::timeout);
            // One finished session is reported because statistics without any are not shown, and
            // the section awaited at the end would never appear.
            co_return ThinkingStats{.completedSessions = 1};
        }),
    });
    world.open(QStringLiteral("/"), homeScreens(world));
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_recent_skeleton")));
    EXPECT_TRUE(world.shows(QStringLiteral("home_stats_skeleton")));
    // Fires on the next pass of the event loop and lets both providers finish through the same
    // timeout.
    gate.start(0);
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_recent_empty")));
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_stats")));
    EXPECT_FALSE(world.shows(QStringLiteral("home_stats_skeleton")));
}

TEST(HomeScreenFailure, failedSessionsShowTheErrorWithARetryThatReloads)
{
    // Declared before the world, since the provider counts into it for as long as the world lives.
    int calls = 0;
    HomeWorld world({
        recentSessionsProvider.overrideWith([&calls](qm::Ref&) -> QCoro::Task<QList<SoloSession>> {
            // Only the first load fails. Any later one gives an empty list, so the empty state can
            // appear only after the provider has run again.
            if (++calls == 1)
                throw std::runtime_error("disk gone");
            co_return QList<SoloSession>();
        }),
    });
    world.open(QStringLiteral("/"), homeScreens(world));
    ASSERT_TRUE(world.waitFor(QStringLiteral("home_recent_error")));
    auto* error = world.find<ErrorStateView>(QStringLiteral("home_recent_error"));
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("Could not load your sessions"));
    EXPECT_EQ(error->retryButton()->label(), QStringLiteral("TRY AGAIN"));
    error->retryButton()->click();
    EXPECT_TRUE(world.waitFor(QStringLiteral("home_recent_empty")));
    // One failed load and one from the button: the failure did not set off further loads, and a
    // single click caused a single reload.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace qm::test
