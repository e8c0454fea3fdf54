/*
 * Opens the ideas list on a seeded store and checks its filters, tiles, narrow and wide layouts,
 * growth on scrolling, and its empty and failed states. The fixture's `idea()` stores a session
 * and its opportunity, with the age that decides the list order; `open()` must follow the seeding,
 * and `choose()` and `tap()` then act on the screen. The failure test stands outside the fixture
 * because it replaces the provider while the world is being built.
 */
#include "home_world.h"

#include "core/motion/motion.h"
#include "core/motion/reveal_in.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/state_views.h"
#include "features/closeout/next_action_record.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/canvas_progress.h"
#include "features/home/screens/idea_tile.h"
#include "features/home/screens/ideas_screen.h"
#include "features/home/screens/opportunity_detail_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The detail screen is registered as well because, in a narrow window, a tap leaves the list for
// the idea's own route. Both factories refer to the world's container and are valid only while the
// world exists.
AppScreens ideasScreens(HomeWorld& world)
{
    AppScreens screens;
    screens.ideas = [&c = world.container()] { return new IdeasScreen(c); };
    screens.opportunityDetail = [&c = world.container()](const QString& id) {
        return new OpportunityDetailScreen(c, id);
    };
    return screens;
}

class IdeasScreenTest : public ::testing::Test {
protected:
    void open(int width = 420)
    {
        invalidateSessionData(world.container());
        world.open(QStringLiteral("/ideas"), ideasScreens(world), QSize(width, 900));
        // The screen must exist before the loading view is looked for; otherwise "not loading"
        // would be true before anything was built.
        ASSERT_TRUE(qm::test::runUntil([this] { return screen() && !world.shows(QStringLiteral("ideas_loading")); }));
        ScreenWorld::settle();
    }
    IdeasScreen* screen() const { return world.find<IdeasScreen>(QStringLiteral("ideas_screen")); }
    // An idea updated `ago` before now (newer ideas come first).
    void idea(const QString& id, std::optional<Decision> decision, std::chrono::minutes ago,
              Opportunity::Fields fields = {})
    {
        // The session starts an hour before the idea's own time, so its finish comes first too:
        // for an idea 2 minutes old it started 62 minutes ago and finished 57 minutes ago.
        world.session(QStringLiteral("s-") + id, SoloMode::guidedSprint, SessionStatus::completed, QString(), 3, 2,
                      ago + 60min);
        fields.id = id;
        fields.sessionId = QStringLiteral("s-") + id;
        if (fields.problem.isEmpty() && fields.solution.isEmpty() && fields.aiOpportunity.isEmpty())
            fields.problem = QStringLiteral("Idea ") + id;
        fields.decision = decision;
        fields.createdAt = world.clock().now() - ago;
        fields.updatedAt = world.clock().now() - ago;
        // Seeded directly, since `HomeWorld::opportunity()` would set both dates to now and every
        // idea would have the same age.
        world.seed(fields);
    }
    QString chipLabel(const char* filter) const
    {
        auto* chip = world.find<ChoiceChip>(QStringLiteral("ideas_filter_") + QString::fromLatin1(filter));
        // A readable mismatch in the test output instead of a crash when the chip is not found.
        return chip ? chip->label() : QStringLiteral("<missing>");
    }
    void choose(const char* filter)
    {
        world.click(QStringLiteral("ideas_filter_") + QString::fromLatin1(filter));
        ScreenWorld::settle();
    }
    // Keeps the order in which the screen holds its tiles, so comparing the result checks the
    // sorting as well as the filter.
    QStringList shownIds() const
    {
        QStringList ids;
        for (IdeaTile* tile : screen()->tiles())
            ids << tile->opportunity().id();
        return ids;
    }
    IdeaTile* tile(const QString& id) const { return world.find<IdeaTile>(QStringLiteral("idea_tile_") + id); }
    void tap(const QString& id)
    {
        IdeaTile* found = tile(id);
        ASSERT_NE(found, nullptr);
        ScreenWorld::click(found->accessibleNode());
        ScreenWorld::settle();
    }

    HomeWorld world;
};

TEST_F(IdeasScreenTest, theChipsCountEveryIdeaWhateverTheFilterAndAFilterNarrowsTheList)
{
    // The ages of 1 to 5 minutes fix the expected order: b, t1, t2, d, p.
    idea(QStringLiteral("b"), Decision::build, 1min);
    idea(QStringLiteral("t1"), Decision::test, 2min);
    idea(QStringLiteral("t2"), Decision::test, 3min);
    idea(QStringLiteral("d"), std::nullopt, 4min);
    idea(QStringLiteral("p"), Decision::park, 5min);
    // A blank draft is not an idea and counts nowhere.
    world.seed(Opportunity::Fields{.id = QStringLiteral("blank"), .sessionId = QStringLiteral("s-b")});
    // The blank record above bypasses `idea()`, which would have given it a problem. Six
    // opportunities are stored, then, and "All" must say 5.
    open();
    struct Row {
        const char* filter;
        QString chip;
        QStringList shown;
    };
    const std::vector<Row> rows = {
        {"test", QStringLiteral("Test · 2"), {QStringLiteral("t1"), QStringLiteral("t2")}},
        {"draft", QStringLiteral("Draft · 1"), {QStringLiteral("d")}},
        {"build", QStringLiteral("Build · 1"), {QStringLiteral("b")}},
        {"park", QStringLiteral("Park · 1"), {QStringLiteral("p")}},
        {"all", QStringLiteral("All · 5"),
         {QStringLiteral("b"), QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("d"), QStringLiteral("p")}},
    };
    // "All" comes last, so it is chosen after real filters and has to bring the full list back
    // rather than just show the starting state.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        choose(row.filter);
        EXPECT_EQ(shownIds(), row.shown);
        EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("ideas_filter_") + QString::fromLatin1(row.filter))
                        ->isSelected());
        // Every chip is read again after each choice: the counts must come from all the ideas and
        // not from the list as filtered.
        for (const Row& other : rows)
            EXPECT_EQ(chipLabel(other.filter), other.chip) << "with " << row.filter << " chosen";
        // A decision nobody has made keeps its chip and shows a zero.
        EXPECT_EQ(chipLabel("kill"), QStringLiteral("Kill · 0"));
    }
}

// On a narrow window the last chips lie past the edge; once chosen, the
// chip stays in view, clear of the fade at the bar's end, and keeps the
// focus it was chosen with.
TEST_F(IdeasScreenTest, theChosenChipIsScrolledIntoView)
{
    idea(QStringLiteral("b"), Decision::build, 1min);
    open(360);
    // Keyboard focus is given only in an active window, so the window is activated before the chip
    // is focused.
    world.window()->activateWindow();
    QApplication::setActiveWindow(world.window());
    world.find<ChoiceChip>(QStringLiteral("ideas_filter_kill"))->setFocus(Qt::TabFocusReason);
    choose("kill");
    auto* bar = world.find<QScrollArea>(QStringLiteral("ideas_filter_bar"));
    auto* chip = world.find<ChoiceChip>(QStringLiteral("ideas_filter_kill"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(chip, nullptr);
    ASSERT_TRUE(chip->isSelected());
    // Some platforms used for tests never activate a window and report no focus widget. The focus
    // check is left out there, while the scroll position is still checked.
    if (QApplication::focusWidget())
        EXPECT_EQ(QApplication::focusWidget(), chip);
    // The chip's rectangle in viewport coordinates, so it already takes the scrolling into
    // account.
    const QRect shown(chip->mapTo(bar->viewport(), QPoint(0, 0)), chip->size());
    EXPECT_GE(shown.left(), 0);
    // The 24 pixels are kept free for the fade. In a viewport 360 wide the limit is 336; a chip at
    // x 240 that is 96 wide passes, as `right()` gives 240 + 96 - 1 = 335.
    EXPECT_LE(shown.right(), bar->viewport()->width() - 24);
}

TEST_F(IdeasScreenTest, aFilterMatchingNothingSaysSoAndShowAllBringsEveryIdeaBack)
{
    idea(QStringLiteral("b"), Decision::build, 1min);
    idea(QStringLiteral("t"), Decision::test, 2min);
    open();
    choose("kill");
    auto* empty = world.find<EmptyStateView>(QStringLiteral("ideas_filter_empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(shownIds().isEmpty());
    EXPECT_TRUE(empty->findChild<KitText*>() != nullptr);
    const QList<KitText*> texts = empty->findChildren<KitText*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](KitText* t) { return t->text() == QStringLiteral("Nothing marked Kill"); }));
    // The button in the empty view has to reset the filter itself, which the next checks confirm
    // both in the screen's state and in its list.
    empty->actionButton()->click();
    ScreenWorld::settle();
    EXPECT_EQ(screen()->filter(), IdeaFilter::all);
    EXPECT_EQ(shownIds(), (QStringList{QStringLiteral("b"), QStringLiteral("t")}));
}

TEST_F(IdeasScreenTest, aNarrowWindowNeverSelectsATileAndATapOpensTheIdeasRoute)
{
    idea(QStringLiteral("a"), Decision::build, 1min);
    idea(QStringLiteral("b"), Decision::test, 2min);
    // One pixel below the width of 1100 at which the next test expects the wide layout; the two
    // tests together pin the boundary, so change them as a pair.
    open(1099);
    EXPECT_FALSE(screen()->isWide());
    for (IdeaTile* t : screen()->tiles())
        EXPECT_FALSE(t->isSelected());
    EXPECT_FALSE(world.shows(QStringLiteral("ideas_detail_a")));
    // Taps the second idea, so a route that simply took the first one would be noticed.
    tap(QStringLiteral("b"));
    EXPECT_TRUE(world.wentTo(QStringLiteral("/ideas/b")));
}

TEST_F(IdeasScreenTest, aWideWindowShowsTheChosenIdeaBesideTheListAndFallsBackToTheFirstShown)
{
    idea(QStringLiteral("a"), Decision::build, 1min);
    idea(QStringLiteral("b"), Decision::test, 2min);
    idea(QStringLiteral("c"), Decision::test, 3min);
    open(1100);
    ASSERT_TRUE(screen()->isWide());
    // Nothing has been chosen yet, so the first idea in the list, the newest, fills the detail
    // pane.
    EXPECT_TRUE(world.shows(QStringLiteral("ideas_detail_a")));
    EXPECT_TRUE(tile(QStringLiteral("a"))->isSelected());

    tap(QStringLiteral("c"));
    // In the wide layout a tap changes the pane and not the route, unlike in the narrow one.
    EXPECT_EQ(world.location(), QStringLiteral("/ideas"));
    EXPECT_TRUE(world.waitFor(QStringLiteral("ideas_detail_c")));
    EXPECT_FALSE(world.shows(QStringLiteral("ideas_detail_a")));
    EXPECT_TRUE(tile(QStringLiteral("c"))->isSelected());
    EXPECT_FALSE(tile(QStringLiteral("a"))->isSelected());
    EXPECT_TRUE(tile(QStringLiteral("c"))->card()->raised());

    // The chosen idea filtered out: the first shown one opens, and the choice
    // comes back with the filter.
    choose("build");
    EXPECT_TRUE(world.waitFor(QStringLiteral("ideas_detail_a")));
    // The pane shows `a`, but the choice is still `c`. The fallback must not overwrite it, or the
    // next step would open `b`, the first of the test ideas.
    EXPECT_EQ(screen()->chosenId(), QStringLiteral("c"));
    choose("test");
    EXPECT_TRUE(world.waitFor(QStringLiteral("ideas_detail_c")));
    // No idea is marked Kill, so there is not even a first one to fall back to, and the pane shows
    // its placeholder.
    choose("kill");
    EXPECT_TRUE(world.shows(QStringLiteral("ideas_pick")));
}

TEST_F(IdeasScreenTest, aTileShowsItsTitleSummaryProgressAndOneAccessibleLabel)
{
    // Titled by the session's experiment when the canvas has no problem.
    idea(QStringLiteral("sol"), Decision::park, 1min,
         {.solution = QStringLiteral("  A quote template  "), .mvp = QString()});
    NextAction::Fields plan;
    plan.experiment = QStringLiteral("Send five quotes");
    // Stored under `s-sol`, the session id `idea()` made for `sol`; that link is how the tile can
    // find the experiment to use as its title.
    world.seed(nextActionInsight(QStringLiteral("s-sol"), NextAction(plan), world.clock().now()).fields());
    // Four canvas fields are filled, hence 4 of 12. Both an AI opportunity and a solution are
    // given, and the summary must take the first, trimmed.
    idea(QStringLiteral("both"), std::nullopt, 2min,
         {.problem = QStringLiteral("Quotes are slow"), .user = QStringLiteral("Sales"),
          .aiOpportunity = QStringLiteral(" Draft from history "), .solution = QStringLiteral("Template")});
    // The problem is already the title, so with nothing else filled in there is no summary to
    // show.
    idea(QStringLiteral("none"), Decision::kill, 3min, {.problem = QStringLiteral("Only a problem")});
    open();

    struct Row {
        const char* id;
        QString title;
        std::optional<QString> summary;
        int filled;
        QString label;
    };
    const std::vector<Row> rows = {
        {"sol", QStringLiteral("Send five quotes"), QStringLiteral("A quote template"), 1,
         QStringLiteral("Send five quotes. PARK. 1 of 12 canvas fields filled in.")},
        {"both", QStringLiteral("Quotes are slow"), QStringLiteral("Draft from history"), 4,
         QStringLiteral("Quotes are slow. Draft. 4 of 12 canvas fields filled in.")},
        {"none", QStringLiteral("Only a problem"), std::nullopt, 1,
         QStringLiteral("Only a problem. KILL. 1 of 12 canvas fields filled in.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        IdeaTile* t = tile(QString::fromLatin1(row.id));
        ASSERT_NE(t, nullptr);
        // Waits on the text because a title taken from the plan may arrive after the tile itself
        // is shown.
        ASSERT_TRUE(qm::test::runUntil([&] {
            return t->findChild<KitText*>(QStringLiteral("idea_title"))->text() == row.title;
        }));
        auto* summary = t->findChild<KitText*>(QStringLiteral("idea_summary"));
        // A missing summary label is read as nullopt, so a row can demand that there is no label
        // at all and not just an empty one.
        EXPECT_EQ(summary ? std::optional<QString>(summary->text()) : std::nullopt, row.summary);
        EXPECT_EQ(t->findChild<KitText*>(QStringLiteral("idea_filled"))->text(),
                  QString::number(row.filled) + QStringLiteral(" / 12"));
        auto* progress = t->findChild<CanvasProgress*>();
        ASSERT_NE(progress, nullptr);
        // All twelve segments must exist whatever the number filled; the count itself is checked
        // after the loop.
        for (int i = 0; i < 12; ++i) {
            auto* segment = progress->findChild<QWidget*>(QStringLiteral("canvas_segment_%1").arg(i));
            ASSERT_NE(segment, nullptr);
        }
        EXPECT_EQ(progress->filled(), row.filled);
        // The tile has to be announced as one item, so the label must carry title, decision and
        // progress together.
        EXPECT_TRUE(Accessibility::isSingleNode(t->accessibleNode()));
        EXPECT_EQ(t->accessibleNode()->accessibleName(), row.label);
    }
}

TEST_F(IdeasScreenTest, aLongListGrowsAsItScrollsAndLaterTilesEnterWithTheSeventhsDelay)
{
    for (int i = 0; i < 40; ++i)
        idea(QStringLiteral("i%1").arg(i, 2, 10, QLatin1Char('0')), Decision::test, std::chrono::minutes(i + 1));
    open();
    const int first = int(screen()->tiles().size());
    // The list starts with at least one batch but not with all 40, or the scrolling below would
    // prove nothing.
    EXPECT_GE(first, IdeasScreen::kBatch);
    EXPECT_LT(first, 40);
    auto* list = world.find<QScrollArea>(QStringLiteral("ideas_list"));
    ASSERT_NE(list, nullptr);
    // The maximum is read anew in each step, since it grows with the tiles added. The cap of 20
    // steps ends the test with a failed count when the list stops growing, instead of looping
    // forever.
    for (int step = 0; step < 20 && screen()->tiles().size() < 40; ++step) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        ScreenWorld::settle();
    }
    EXPECT_EQ(screen()->tiles().size(), 40);
    const QList<IdeaTile*> tiles = screen()->tiles();
    // Relies on each tile being the direct child of its `RevealIn`; a widget placed between them
    // would make the cast give null.
    const auto delayOf = [](IdeaTile* t) { return qobject_cast<RevealIn*>(t->parentWidget())->delay(); };
    // The delay is 60 ms times the index, up to index 6. Tile 1 waits 60 ms and tile 6 waits 360;
    // tile 7 would wait 420 but stays at 360, as does tile 39, so tiles loaded late don't keep the
    // reader waiting.
    EXPECT_EQ(delayOf(tiles.at(1)), 60ms);
    EXPECT_EQ(delayOf(tiles.at(6)), 360ms);
    EXPECT_EQ(delayOf(tiles.at(7)), 360ms);
    EXPECT_EQ(delayOf(tiles.at(39)), 360ms);
}

TEST_F(IdeasScreenTest, withoutIdeasTheEmptyViewLeadsToTheModes)
{
    open();
    auto* empty = world.find<EmptyStateView>(QStringLiteral("ideas_empty"));
    ASSERT_NE(empty, nullptr);
    // Checked only for being there; what it pictures is left open.
    EXPECT_NE(empty->illustration(), nullptr);
    empty->actionButton()->click();
    EXPECT_TRUE(world.wentTo(QStringLiteral("/modes")));
}

TEST(IdeasScreenFailure, aFailedLoadShowsTheErrorAndTheRetryReadsAgain)
{
    // Declared before the world, so the counter that the override refers to outlives the provider
    // using it.
    int calls = 0;
    HomeWorld world({
        opportunitiesProvider.overrideWith([&calls](qm::Ref&) -> QCoro::Task<QList<Opportunity>> {
            // Only the first read fails. The `co_return` below makes the lambda a coroutine, so
            // the exception is carried by the task and reaches whoever awaits it, as a failed read
            // would.
            if (++calls == 1)
                throw std::runtime_error("disk gone");
            co_return QList<Opportunity>();
        }),
    });
    world.open(QStringLiteral("/ideas"), ideasScreens(world));
    ASSERT_TRUE(world.waitFor(QStringLiteral("ideas_error")));
    auto* error = world.find<ErrorStateView>(QStringLiteral("ideas_error"));
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("Could not load your ideas"));
    error->retryButton()->click();
    // The second read returns an empty list, so the error has to give way to the empty view and
    // not to tiles.
    EXPECT_TRUE(world.waitFor(QStringLiteral("ideas_empty")));
    // Exactly two reads: one on opening and one for the retry, with no silent attempt in between.
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace qm::test
