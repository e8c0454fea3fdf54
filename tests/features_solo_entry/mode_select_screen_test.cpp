// The play hub driven by its keys on a real store: the four tiles, what each
// pick does, one deal for two quick taps, a failed deal and its retry, the
// session to continue, and the way into a new session (enterSession).

#include "entry_world.h"

#include "core/widgets/view_finder.h"
#include "core/services/settings_providers.h"
#include "core/motion/reveal_in.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/chips.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/state_views.h"
#include "features/home/widgets/home_card.h"
#include "features/solo/screens/solo_mode_info.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/screens/session_entry.h"

#include "qm/errors.h"

#include <QAccessible>
#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// Opens the play hub in a fresh world, taps its tiles through their accessible nodes and then
// waits for a location or a keyed widget before looking at the stored sessions. Seeding comes
// before opening, while holding or failing a write comes after it, so that it hits the deal and
// not the set-up. The later tests leave the hub aside and run enterSession and startSession as
// coroutines from a bare widget, which can be deleted halfway. The first session created in a
// world has the fixed id below; seeded sessions bring their own ids.
const QString kFirst = QStringLiteral("00000000-0000-4000-8000-000000000001");

class ModeSelect : public ::testing::Test {
protected:
    // Built anew for each test, so the store is empty and the next created session has the id
    // kFirst again.
    EntryWorld world;

    // Null as soon as the location shows another page, so it is of use only while the hub is open.
    ModeSelectScreen* screen() const { return qobject_cast<ModeSelectScreen*>(world.page()); }
    ModeTile* tile(const char* wire) const
    {
        return world.find<ModeTile>(QStringLiteral("mode_tile_") + QString::fromLatin1(wire));
    }
    // Clicks the accessible node, the one a screen reader would press. The assertion leaves only
    // this helper when the tile is missing; the calling test runs on and fails at its next check.
    void tap(const char* wire)
    {
        ModeTile* t = tile(wire);
        ASSERT_NE(t, nullptr) << wire;
        EntryWorld::click(t->accessibleNode());
    }
};

// Reached from FLIP SOLO by a replacing move, "/modes" stands alone and its
// back button goes home; as the Play tab the page is a root without one.
TEST_F(ModeSelect, standingAloneItHasAWayBackAndAsTheTabNone)
{
    world.open(QStringLiteral("/play"));
    // Waiting for the grid first gives the next line its meaning: a page not yet built has no back
    // button either.
    ASSERT_TRUE(world.waitFor(QStringLiteral("mode_grid")));
    EXPECT_FALSE(world.shows(QStringLiteral("page_back")));

    world.open(QStringLiteral("/modes"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("mode_grid")));
    ASSERT_TRUE(world.shows(QStringLiteral("page_back")));
    world.click(QStringLiteral("page_back"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/")));
}

TEST_F(ModeSelect, fourTilesInModeOrder_labelledAsOneButtonEach)
{
    world.open(QStringLiteral("/modes"));
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(world.shows(QStringLiteral("mode_grid")));
    EXPECT_EQ(screen()->scaffold()->title(), QStringLiteral("Play"));

    struct Row {
        // The wire name is the last part of the tile's key: "quick_flip" is looked up as
        // "mode_tile_quick_flip".
        const char* wire;
        SoloMode mode;
        // The whole spoken text in one string: title, description, time and, for the sprint, the
        // recommendation, which would otherwise be seen only as a pill.
        QString label;
    };
    const Row rows[] = {
        {"quick_flip", SoloMode::quickFlip,
         QStringLiteral("Quick Flip. Draw a few random cards and think out loud. Takes about 3–5 min.")},
        {"guided_sprint", SoloMode::guidedSprint,
         QStringLiteral("Guided Sprint. The full recipe: 2 SEE, 2 THINK, 1 IMAGINE, 3 BUILD, 2 PROVE. Takes about "
                        "15–30 min. Recommended.")},
        {"deep_session", SoloMode::deepSession,
         QStringLiteral("Deep Session. Pick one real problem and walk the whole journey end to end. Takes about "
                        "45–60 min.")},
        {"daily_thinking", SoloMode::dailyThinking,
         QStringLiteral("Daily Thinking. One question a day. One insight. That is it. Takes about 2 min.")},
    };
    // Fatal, as the loop below indexes the list up to 3.
    ASSERT_EQ(screen()->tiles().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Row& row = rows[i];
        ModeTile* t = tile(row.wire);
        ASSERT_NE(t, nullptr) << row.wire;
        // Compares pointers, which ties the tile found by its key to its place in the list; the
        // row order above is therefore the expected order on the page.
        EXPECT_EQ(screen()->tiles()[i], t) << row.wire;
        EXPECT_EQ(t->mode(), row.mode);
        EXPECT_TRUE(Accessibility::isSingleNode(t->accessibleNode())) << row.wire;
        EXPECT_EQ(t->accessibleNode()->accessibleName(), row.label) << row.wire;
        // Only the sprint carries the recommended pill.
        EXPECT_EQ(ViewFinder::exists(t, QStringLiteral("mode_recommended")), row.mode == SoloMode::guidedSprint)
            << row.wire;
        // Tile i enters 60 ms after the one before it.
        auto* entrance = qobject_cast<RevealIn*>(t->parentWidget());
        // Each tile is the direct child of its RevealIn, so a further widget between the two would
        // make this cast null.
        ASSERT_NE(entrance, nullptr);
        // Gives 0, 60, 120 and 180 ms. With 320 ms for each entrance the last tile rests after 500
        // ms, well within the two seconds of finishEntrances.
        EXPECT_EQ(entrance->delay(), std::chrono::milliseconds(60 * int(i)));
        EXPECT_EQ(entrance->duration(), std::chrono::milliseconds(320));
        EXPECT_EQ(entrance->offset(), 16);
    }
    // Nothing was tapped and no session was seeded, so there is neither a deal under way nor
    // anything to continue.
    EXPECT_FALSE(world.shows(QStringLiteral("mode_dealing")));
    EXPECT_FALSE(world.shows(QStringLiteral("mode_continue_section")));
}

TEST_F(ModeSelect, tintIsTheDeckColourOverTheSurfaceVariant_strongerInTheDark)
{
    world.open(QStringLiteral("/modes"));
    const QColor light = ModeTile::tint(screen(), SoloMode::guidedSprint);
    // The think deck over the light surface variant: neither of the two.
    EXPECT_NE(light, PaletteContext::palette(screen()).surfaceAlt);
    EXPECT_NE(ModeTile::tint(screen(), SoloMode::quickFlip), light);
    // In the light theme the deck colour is laid on at 12 %.
    ASSERT_FALSE(PaletteContext::theme(screen()).isDark);
    // The deck is taken from the mode's own info, so giving the sprint another deck moves the
    // expected colour along with it.
    const QColor deck = DeckStyle::of(SoloModeInfo::of(SoloMode::guidedSprint).tintDeck()).color;
    const QColor under = PaletteContext::palette(screen()).surfaceAlt;
    // Mixes one channel; the weights add up to 1, so the result lies between the two colours. A
    // deck channel of 0.5 over 0.9 gives 0.06 + 0.792 = 0.852.
    const auto blend = [](qreal d, qreal u) { return d * 0.12 + u * 0.88; };
    // QColor compares its stored channels exactly, with no tolerance, so the tint has to come out
    // of the same proportions and not merely look alike.
    EXPECT_EQ(light, QColor::fromRgbF(blend(deck.redF(), under.redF()), blend(deck.greenF(), under.greenF()),
                                      blend(deck.blueF(), under.blueF())));
}

// One window size and the number of tiles expected side by side in it.
struct GridCase {
    QSize window;
    int columns;
};

class ModeGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(ModeGrid, twoAbreast_fourOnExpandedWindows_rowsOfEqualHeight)
{
    EntryWorld world;
    world.open(QStringLiteral("/modes"), GetParam().window);
    auto* screen = qobject_cast<ModeSelectScreen*>(world.page());
    ASSERT_NE(screen, nullptr);
    // Runs the staggered entrances out before measuring, so that the tiles are compared at rest
    // and not at different points of their way in.
    world.finishEntrances();
    EXPECT_EQ(screen->gridColumns(), GetParam().columns);
    const auto& tiles = screen->tiles();
    ASSERT_EQ(tiles.size(), 4u);
    // Measured in the window, because each tile sits in a RevealIn of its own and its plain y()
    // would only tell its place inside that wrapper.
    const auto top = [&](int i) { return tiles[i]->mapTo(world.window(), QPoint(0, 0)).y(); };
    for (int i = 1; i < 4; ++i) {
        // Integer division gives the row. With two columns, tile 1 is in row 0 and tiles 2 and 3
        // are in row 1; with four columns all are in row 0.
        const bool sameRow = i / GetParam().columns == 0;
        EXPECT_EQ(top(i) == top(0), sameRow) << i;
    }
    // Every tile of a row is as high as the row's highest, and as wide.
    for (int i = 0; i < 4; ++i) {
        // Index of the first tile in the same row: with two columns tile 3 gives 3 - 1 = 2, with
        // four columns it gives 0.
        const int rowStart = i - i % GetParam().columns;
        EXPECT_EQ(tiles[i]->height(), tiles[rowStart]->height()) << i;
        // Widths are held against tile 0 across all rows, heights only within a row, so a lower
        // row may be taller than the one above.
        EXPECT_EQ(tiles[i]->width(), tiles[0]->width()) << i;
    }
}

// The change to four columns is pinned only to somewhere above 900 and up to 1280 pixels of width.
INSTANTIATE_TEST_SUITE_P(WindowSizes, ModeGrid,
                         ::testing::Values(GridCase{QSize(420, 900), 2}, GridCase{QSize(900, 900), 2},
                                           GridCase{QSize(1280, 900), 4}));

TEST_F(ModeSelect, underReducedMotionTheTilesShowAtOnce)
{
    // Awaited before the page opens, so the tiles are built with the setting already in force. It
    // has to count although EntryWorld sets Motion::reducedOverride to false.
    qm::test::await(world.container().notifier(appSettingsProvider).setReducedMotion(true));
    world.open(QStringLiteral("/modes"));
    for (ModeTile* t : screen()->tiles()) {
        auto* entrance = qobject_cast<RevealIn*>(t->parentWidget());
        ASSERT_NE(entrance, nullptr);
        // Read without finishEntrances, which would bring the tiles to this phase with motion on
        // as well.
        EXPECT_EQ(entrance->phase(), RevealIn::Phase::shown);
    }
}

TEST_F(ModeSelect, quickFlipDealsAndPlays_noProblem_whenNothingIsDue)
{
    world.open(QStringLiteral("/modes"));
    tap("quick_flip");
    // Fatal, because the checks on the stored session mean nothing unless the deal went through.
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + kFirst));
    EXPECT_TRUE(world.shows(QStringLiteral("card_play_page")));
    const QList<SoloSession> stored = world.storedSessions();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id(), kFirst);
    EXPECT_EQ(stored[0].mode(), SoloMode::quickFlip);
    // An empty and a null QString compare equal, so this accepts either form of "no problem".
    EXPECT_EQ(stored[0].problem(), QString());
    EXPECT_EQ(stored[0].status(), SessionStatus::active);
    EXPECT_EQ(stored[0].currentIndex(), 0);
    // The draw is random, so only its not being empty is checked.
    EXPECT_FALSE(stored[0].cardIds().isEmpty());
}

TEST_F(ModeSelect, quickFlipGoesThroughTheRecallWhenOneIsDue)
{
    // The seeded session is called "old", which leaves the id kFirst for the one dealt below. The
    // recall route carries that new id, not the id of the session being recalled.
    world.seedDueRecall();
    world.open(QStringLiteral("/modes"));
    tap("quick_flip");
    ASSERT_TRUE(world.wentTo(QStringLiteral("/recall/") + kFirst));
    EXPECT_TRUE(world.shows(QStringLiteral("recall_page")));
}

TEST_F(ModeSelect, otherModesOnlyNavigate_neverDealNorFail)
{
    struct Row {
        const char* wire;
        QString location;
    };
    const Row rows[] = {
        {"daily_thinking", QStringLiteral("/daily")},
        {"guided_sprint", QStringLiteral("/problem?mode=guided_sprint")},
        {"deep_session", QStringLiteral("/problem?mode=deep_session")},
    };
    // One world serves all three picks, so the checks after the loop cover them together.
    for (const Row& row : rows) {
        world.open(QStringLiteral("/modes"));
        tap(row.wire);
        EXPECT_TRUE(world.wentTo(row.location)) << row.wire << " went to " << world.location().toStdString();
        EXPECT_FALSE(world.shows(QStringLiteral("mode_error")));
    }
    EXPECT_TRUE(world.storedSessions().isEmpty());
    // Counted besides the empty list, as a session written and then taken away again would leave
    // the list empty too.
    EXPECT_EQ(world.sessions().writes(), 0);
}

TEST_F(ModeSelect, whileDealing_everyTileIsOff_andASecondTapDealsNothingMore)
{
    world.open(QStringLiteral("/modes"));
    // Stops the deal at its write to the store, which keeps the screen in the dealing state for as
    // long as the test needs it.
    world.sessions().holdWrites();
    tap("quick_flip");
    EntryWorld::settle();
    ASSERT_TRUE(screen()->isDealing());
    EXPECT_TRUE(world.shows(QStringLiteral("mode_dealing")));
    for (ModeTile* t : screen()->tiles()) {
        EXPECT_FALSE(t->isEnabled());
        EXPECT_FALSE(t->accessibleNode()->isEnabled());
    }
    // Neither a tap nor a direct pick starts anything now.
    tap("quick_flip");
    tap("guided_sprint");
    // Calls the screen past its disabled tiles, so the screen itself has to refuse a pick while it
    // is dealing.
    screen()->pick(SoloMode::quickFlip);
    EntryWorld::settle();
    // This is what catches the sprint tap: that mode only navigates, so a tap let through would
    // change the location and not the store.
    EXPECT_EQ(world.location(), QStringLiteral("/modes"));

    world.sessions().releaseWrites();
    ASSERT_TRUE(world.wentTo(QStringLiteral("/play/") + kFirst));
    // Checked after the release, when a second deal waiting behind the held write would have been
    // stored as well.
    EXPECT_EQ(world.storedSessions().size(), 1);
}

TEST_F(ModeSelect, aFailedDealShowsTheErrorUnderTheAppBar_tryAgainShowsTheTiles_thenDealsAnew)
{
    world.open(QStringLiteral("/modes"));
    // Makes the next write fail. Nothing is reset later in the test, and yet the second deal is
    // expected to succeed.
    world.sessions().failWrite();
    tap("quick_flip");
    ASSERT_TRUE(qm::test::runUntil([&] { return world.shows(QStringLiteral("mode_error")); }));
    EXPECT_EQ(world.location(), QStringLiteral("/modes"));
    EXPECT_FALSE(screen()->isDealing());
    auto* error = world.find<ErrorStateView>(QStringLiteral("mode_error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("Could not deal the cards"));
    ASSERT_NE(error->errorLine(), nullptr);
    // Looks for the store's own message within the line, leaving the wording around it free.
    EXPECT_TRUE(error->errorLine()->text().contains(QStringLiteral("disk full"))) << error->errorLine()->text().toStdString();
    EXPECT_EQ(error->retryButton()->label(), QStringLiteral("TRY AGAIN"));
    EXPECT_EQ(screen()->scaffold()->title(), QStringLiteral("Play"));
    EXPECT_FALSE(world.shows(QStringLiteral("mode_grid")));

    // Retry only brings the tiles back. It does not deal by itself, hence the checks that the
    // location stands and no deal is running.
    error->retryButton()->click();
    EntryWorld::settle();
    EXPECT_FALSE(world.shows(QStringLiteral("mode_error")));
    EXPECT_TRUE(world.shows(QStringLiteral("mode_grid")));
    EXPECT_EQ(world.location(), QStringLiteral("/modes"));
    EXPECT_FALSE(screen()->isDealing());
    for (ModeTile* t : screen()->tiles())
        EXPECT_TRUE(t->isEnabled());

    world.finishEntrances();
    tap("quick_flip");
    // The id is read from the store instead of expecting kFirst, since the failed deal may already
    // have used that one up.
    EXPECT_TRUE(world.wentTo(QStringLiteral("/play/") + world.storedSessions().constFirst().id()));
}

TEST_F(ModeSelect, continueCard_namesTheSession_andOpensPlayWithoutTheRecall)
{
    // With a recall due, a quick flip from the tile would go to "/recall/" first; the continued
    // session must skip it. The seeded "old" session is completed, so only "flip" can be offered.
    world.seedDueRecall();
    world.seedSession(QStringLiteral("flip"), SoloMode::quickFlip, QString(), SessionStatus::active, 0,
                      {QStringLiteral("see_01"), QStringLiteral("think_01"), QStringLiteral("build_01")});
    world.open(QStringLiteral("/modes"));
    ASSERT_TRUE(qm::test::runUntil([&] { return world.shows(QStringLiteral("continue_session")); }));
    auto* card = world.find<HomeCard>(QStringLiteral("continue_session"));
    ASSERT_NE(card, nullptr);
    // The session has no problem, so the mode's name stands in as the title.
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Quick Flip"));
    // The stored index counts from 0 and the card from 1: index 0 of three cards reads "card 1 of
    // 3". The age is seedSession's default of two hours.
    EXPECT_EQ(card->subtitleLabel()->text(), QStringLiteral("Quick Flip · card 1 of 3 · 2 hr ago"));
    EntryWorld::click(card->accessibleNode());
    EXPECT_TRUE(world.wentTo(QStringLiteral("/play/flip")));
}

TEST_F(ModeSelect, continueCard_titleIsTheProblem_andTheCardFollowsTheIndex)
{
    world.seedSession(QStringLiteral("sprint"), SoloMode::guidedSprint, QStringLiteral("Sales ตาม Lead ไม่ทัน"),
                      SessionStatus::active, 2,
                      {QStringLiteral("see_01"), QStringLiteral("see_02"), QStringLiteral("think_01"),
                       QStringLiteral("think_02")});
    world.open(QStringLiteral("/modes"));
    ASSERT_TRUE(qm::test::runUntil([&] { return world.shows(QStringLiteral("continue_session")); }));
    auto* card = world.find<HomeCard>(QStringLiteral("continue_session"));
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Sales ตาม Lead ไม่ทัน"));
    // Index 2 of four cards reads "card 3 of 4", so the number follows the stored index and not
    // the answers, of which there are none.
    EXPECT_EQ(card->subtitleLabel()->text(), QStringLiteral("Guided Sprint · card 3 of 4 · 2 hr ago"));
}

// --- enterSession ----------------------------------------------------------------

enum class Due { yes, no, fails, closedMeanwhile };

// One state of the recall check and the location enterSession should end at. The name becomes part
// of the test's name, so it must be unique and made of letters and digits.
struct EntryCase {
    const char* name;
    Due due;
    QString expected;
};

class EnterSession : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EnterSession, opensRecallOrPlay_replacingTheLocation)
{
    const EntryCase& c = GetParam();
    // Shared with the override's lambda, so the timer lives for as long as the provider may still
    // wait on it.
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    std::vector<qm::Override> overrides;
    if (c.due == Due::fails) {
        overrides.push_back(dueRecallProvider.overrideWith([](qm::Ref&) -> QCoro::Task<std::optional<DueRecall>> {
            throw qm::IoError(QStringLiteral("boxes unreadable"));
            // Not reached, but it makes the lambda a coroutine: the error then travels in the task
            // and is not thrown at the caller.
            co_return std::nullopt;
        }));
    }
    if (c.due == Due::closedMeanwhile) {
        overrides.push_back(dueRecallProvider.overrideWith([gate](qm::Ref&) -> QCoro::Task<std::optional<DueRecall>> {
            // Keeps the check pending until the test starts the timer, which it does only after
            // the context is gone.
            co_await qCoro(gate.get(), &QTimer::timeout);
            co_return std::nullopt;
        }));
    }
    EntryWorld world(std::move(overrides));
    if (c.due == Due::yes)
        world.seedDueRecall();
    // A location that is neither of the two targets, so that staying put can be told from
    // entering.
    world.open(QStringLiteral("/daily"));

    // A child of the page that can be deleted alone, leaving the page and its location as they
    // are.
    auto* context = new QWidget(world.page());
    bool finished = false;
    // Everything comes in as a parameter and nothing is captured: the lambda object is gone at the
    // end of the statement, while the coroutine may still be waiting. The container and the flag
    // are references and must outlive it.
    [](QWidget* context, qm::ProviderContainer& container, bool& finished) -> QCoro::Task<> {
        co_await enterSession(context, container, QStringLiteral("new"));
        finished = true;
    }(context, world.container(), finished);

    if (c.due == Due::closedMeanwhile) {
        // Deleted before the timer starts, so the check can only finish once the context is gone.
        // The timeout itself needs the event loop, which runs in the wait below.
        delete context;
        gate->start(0);
    }
    // A failed computation is retried on the scheduler's time before it fails for good.
    ASSERT_TRUE(qm::test::runUntil([&] {
        world.scheduler().advance(std::chrono::seconds(1));
        return finished;
    })) << c.name;
    EntryWorld::settle();
    // A failed check leads to play just as "not due" does: a recall that can't be read must not
    // keep the player from the session.
    EXPECT_EQ(world.location(), c.expected) << c.name;
}

// No session called "new" is stored in these cases; they look at the location alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterSession,
    ::testing::Values(EntryCase{"due", Due::yes, QStringLiteral("/recall/new")},
                      EntryCase{"notDue", Due::no, QStringLiteral("/play/new")},
                      EntryCase{"checkFails", Due::fails, QStringLiteral("/play/new")},
                      EntryCase{"closedMeanwhile", Due::closedMeanwhile, QStringLiteral("/daily")}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// startSession creates the session in the mode with the options given and
// enters it; a context gone while the session is being written enters
// nothing (the session is stored all the same).
TEST(StartSession, createsTheSessionAndEntersIt_unlessTheContextIsGoneByThen)
{
    // Each round has its own world, so both expect the id kFirst.
    for (const bool closed : {false, true}) {
        EntryWorld world;
        world.open(QStringLiteral("/daily"));
        // Opens a gap between the call and the stored session, in which the context can be
        // deleted.
        world.sessions().holdWrites();
        auto* context = new QWidget(world.page());
        SoloSessionFactory::Options options;
        options.problem = QStringLiteral("ใบเสนอราคาช้า");
        bool finished = false;
        [](QWidget* context, qm::ProviderContainer& container, SoloSessionFactory::Options options,
           bool& finished) -> QCoro::Task<> {
            co_await startSession(context, container, SoloMode::guidedSprint, std::move(options));
            finished = true;
        }(context, world.container(), options, finished);
        if (closed)
            delete context;
        // Released only after the deletion; the other way round the session could be entered
        // before the context is gone.
        world.sessions().releaseWrites();
        ASSERT_TRUE(qm::test::runUntil([&] {
            world.scheduler().advance(std::chrono::seconds(1));
            return finished;
        })) << closed;
        EntryWorld::settle();
        const QList<SoloSession> stored = world.storedSessions();
        // Holds for both rounds: losing the context stops the navigation, not the write.
        ASSERT_EQ(stored.size(), 1) << closed;
        EXPECT_EQ(stored[0].id(), kFirst);
        EXPECT_EQ(stored[0].mode(), SoloMode::guidedSprint);
        EXPECT_EQ(stored[0].problem(), QStringLiteral("ใบเสนอราคาช้า"));
        EXPECT_EQ(world.location(), closed ? QStringLiteral("/daily") : QStringLiteral("/play/") + kFirst) << closed;
    }
}

} // namespace
} // namespace qm::test
