// The opportunity canvas at "/opportunity-canvas/<id>" on a real store: the
// blocks and their sheet, the growth paths offline and from the development
// server, and the two shares.
#include "support/fake_share.h"
#include "support/screen_world.h"

#include "core/theme/app_text_styles.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/view_finder.h"
#include "data/providers/remote_data_providers.h"
#include "features/canvas/canvas_controller.h"
#include "features/home/data/home_providers.h"
#include "devserver/dev_server.h"
#include "features/closeout/next_action_store.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/screens/opportunity_canvas_screen.h"
#include "features/summary/growth_plan_record.h"
#include "features/summary/summary_providers.h"
#include "features/summary/summary_store.h"
#include "features/solo/widgets/canvas_block_grid.h"
#include "features/solo/widgets/canvas_block_tile.h"
#include "features/solo/widgets/growth_section.h"
#include "features/solo/widgets/growth_suggestion_tile.h"
#include "features/solo/widgets/opportunity_canvas_body.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using Arrangement = CanvasBlockGrid::Arrangement;

// Exercises the block grid alone in a bare window, then the whole canvas screen through the object
// names of its widgets. The screen tests share one fixture: its constructor seeds a finished
// session, a test adds a canvas and perhaps a next action, and open() then builds the route and
// waits for it. From there a test clicks or types, polls with runUntil because saves and fetches
// finish later, and compares the widgets with what is read straight back from the store. Share
// sheet, service availability and service address are provider overrides that read fixture
// members, so a test can change the surroundings while the screen is up.
const QString kSession = QStringLiteral("s-opp");
const QString kProblem = QStringLiteral("Leads wait three days for a reply");

TEST(CanvasBlockGridTest, arrangementFollowsTheWidthTheWindowAndTheTextScale)
{
    struct Case {
        qreal width;
        bool expanded;
        qreal scale;
        Arrangement expected;
    };
    // The rows sit on both sides of each limit. In an expanded window 720 gives three columns and
    // 719 gives pairs; without one even 1200 stays at pairs. Pairs need 340, and a smaller text
    // scale of 0.9 does not rescue 339. A scale of 1.25 still allows three columns, while 1.3
    // gives single rows at 1200 as well as at 700.
    const Case cases[] = {
        {720, true, 1.0, Arrangement::threeColumns}, {719, true, 1.0, Arrangement::pairs},
        {1200, false, 1.0, Arrangement::pairs},      {340, false, 1.0, Arrangement::pairs},
        {339, false, 1.0, Arrangement::single},      {339, true, 0.9, Arrangement::single},
        {720, true, 1.25, Arrangement::threeColumns}, {1200, true, 1.3, Arrangement::single},
        {700, false, 1.3, Arrangement::single},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanvasBlockGrid::arrangementFor(c.width, c.expanded, c.scale), c.expected)
            << c.width << " " << c.expanded << " " << c.scale;
}

// Lays out one real grid whose width the tests change while the window stays 1200 wide, so a new
// arrangement can come only from the grid's own width or from the text scale.
class CanvasBlockGridLayoutTest : public ::testing::Test {
protected:
    CanvasBlockGridLayoutTest()
    {
        Opportunity::Fields o;
        o.problem = kProblem;
        o.user = QStringLiteral("Sales reps");
        o.currentWorkflow = QStringLiteral("Every lead is read, typed into the CRM, scored by gut feeling, passed to a "
                                           "rep by e-mail and then chased at the Monday meeting, which is too late");
        // The grid has no parent yet; adding it to the layout below hands it to the window, which
        // deletes it. The tap callback does nothing because only geometry is tested here.
        grid = new CanvasBlockGrid(canvasBlocks(Opportunity(o), NextAction()), [](const CanvasBlockContent&) {});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The alignment stops the layout from stretching the grid over the spare height of the
        // window, which would otherwise be shared out among the rows and blur the height
        // comparisons.
        layout->addWidget(grid, 0, Qt::AlignLeft | Qt::AlignTop);
        window.resize(1200, 900); // an expanded window
        window.show();
    }
    ~CanvasBlockGridLayoutTest() override
    {
        // The scale is set through a free function and outlives the fixture. Resetting it in the
        // destructor also covers a test that left early on a failed ASSERT.
        setCurrentTextScale(1.0);
    }
    void setWidth(int width)
    {
        // Geometry is only worth reading once the layout has run, so the width change is followed
        // by a settle before at() is used.
        grid->setFixedWidth(width);
        ScreenWorld::settle();
    }
    // The index counts blocks in the grid's order, from 0 to 8 in these tests, and is not checked
    // against the number of tiles.
    QRect at(int index) const { return grid->tiles()[size_t(index)]->geometry(); }

    QWidget window;
    CanvasBlockGrid* grid;
};

TEST_F(CanvasBlockGridLayoutTest, rowsStretchTheirTilesToTheTallest)
{
    setWidth(720);
    EXPECT_EQ(grid->arrangement(), Arrangement::threeColumns);
    EXPECT_EQ(grid->objectName(), QStringLiteral("canvas_grid_3col"));
    // Each row holds tiles row * 3 to row * 3 + 2, so row 2 compares tiles 6, 7 and 8. Tops and
    // widths are compared for the first two, heights for the first and third.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(at(row * 3).top(), at(row * 3 + 1).top());
        EXPECT_EQ(at(row * 3).height(), at(row * 3 + 2).height());
        EXPECT_EQ(at(row * 3).width(), at(row * 3 + 1).width());
    }
    // The long workflow makes the first row taller than the others.
    EXPECT_GT(at(0).height(), at(3).height());

    // One pixel less leaves three columns. Nine blocks do not divide into pairs, so block 0 takes
    // the full 719 and the pairs start at blocks 1 and 2 and end with 7 and 8.
    setWidth(719);
    EXPECT_EQ(grid->arrangement(), Arrangement::pairs);
    // The object name marks the three-column form only, so it has to be cleared when the grid
    // leaves that form.
    EXPECT_TRUE(grid->objectName().isEmpty());
    EXPECT_EQ(at(0).width(), 719);
    EXPECT_EQ(at(1).top(), at(2).top());
    EXPECT_EQ(at(1).height(), at(2).height());
    EXPECT_EQ(at(7).top(), at(8).top());

    setWidth(339);
    EXPECT_EQ(grid->arrangement(), Arrangement::single);
    EXPECT_EQ(at(1).width(), 339);
    EXPECT_LT(at(1).bottom(), at(2).top());
}

TEST_F(CanvasBlockGridLayoutTest, aLargeTextScaleGivesOneBlockPerRow)
{
    setWidth(720);
    // Stops here unless the grid starts with three columns; otherwise the single arrangement below
    // would not prove that the scale caused it.
    ASSERT_EQ(grid->arrangement(), Arrangement::threeColumns);
    setCurrentTextScale(1.3);
    QEvent change(QEvent::FontChange);
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack. The
    // grid's width has not changed, so this event is what tells it to look at the scale again.
    QApplication::sendEvent(grid, &change);
    ScreenWorld::settle();
    EXPECT_EQ(grid->arrangement(), Arrangement::single);
    EXPECT_EQ(at(4).width(), 720);
    EXPECT_LT(at(3).bottom(), at(4).top());
}

// Builds the world around one completed session. Everything a test may change later sits in
// members that the provider overrides reach through shared pointers or through this.
class OpportunityCanvasTest : public ::testing::Test {
protected:
    // The argument only sets what the availability provider answers first. Starting a server is a
    // separate step, which the online fixture takes.
    explicit OpportunityCanvasTest(bool online = false)
        : available(std::make_shared<bool>(online))
        , world({shareServiceProvider.overrideWithValue(std::shared_ptr<ShareService>(share)),
                 facilitatorAvailableProvider.overrideWith(
                     [flag = available, delay = availabilityDelay](qm::Ref& ref) -> QCoro::Task<bool> {
                         // A slow health check keeps the paths loading until time moves on.
                         if (*delay > 0ms)
                             co_await qm::sleepFor(ref.scheduler(), *delay);
                         // The flag is read after the wait, so a change made during the delay
                         // still counts.
                         co_return *flag;
                     }),
                 apiConfigProvider.overrideWith([this](qm::Ref&) {
                     // Runs when the provider is first read, not when the fixture is built. That
                     // lets the online fixture start its server after the world exists and still
                     // have its address used; without a server the address is one the fixture
                     // serves nothing on.
                     return ApiConfig::resolveFrom(server ? server->baseUrl() + QStringLiteral("/")
                                                          : QStringLiteral("http://127.0.0.1:9/"),
                                                   QString());
                 })})
    {
        SoloSession::Fields s;
        s.id = kSession;
        s.mode = SoloMode::guidedSprint;
        s.problem = kProblem;
        s.status = SessionStatus::completed;
        s.cardIds = {QStringLiteral("see_01")};
        s.startedAt = world.clock().now();
        // Every screen test needs this session in the store, since the canvas, the next action and
        // the growth plan are all saved under its id.
        world.seed(s);
    }
    void startServer()
    {
        devserver::DevServerOptions options;
        // A single password iteration keeps hashing cheap, and switching the throttles off below
        // keeps quick test requests from being turned away.
        options.passwordIterations = 1;
        options.throttles = devserver::Throttles::none();
        server = std::make_unique<devserver::DevServer>(std::move(options), serverClock);
        // Port 0 lets the system choose a free port, so parallel runs do not collide. A failed
        // ASSERT leaves only this function, not the constructor that called it.
        ASSERT_TRUE(server->listen(0));
    }
    // Sets id, session, decision and times whatever the caller passed, and fills the problem only
    // when it is blank. The id is fixed, so a second call in one test writes to the same canvas,
    // which the refresh test uses.
    void seedCanvas(Opportunity::Fields o)
    {
        o.id = QStringLiteral("o1");
        o.sessionId = kSession;
        if (o.problem.isEmpty())
            o.problem = kProblem;
        o.decision = Decision::test;
        o.createdAt = world.clock().now();
        o.updatedAt = world.clock().now();
        world.seed(o);
    }
    void seedAction(NextAction::Fields f)
    {
        qm::test::await(saveNextAction(world.sessions(), kSession, NextAction(f), world.clock()));
    }
    // Call it after seeding: the screen reads the store as it loads. It returns once the canvas
    // key is shown and pending work has settled, but it does not wait for the growth paths to be
    // listed.
    void open(QSize size = QSize(420, 900))
    {
        AppScreens screens;
        // The screen keeps a reference to the world's container, so it must not outlive the world.
        screens.opportunityCanvas = [&c = world.container()](const QString& id) {
            return new OpportunityCanvasScreen(c, id);
        };
        world.open(QStringLiteral("/opportunity-canvas/") + kSession, screens, size);
        ASSERT_TRUE(world.waitFor(QStringLiteral("opportunity_canvas")));
        ScreenWorld::settle();
    }
    OpportunityCanvasBody* body() const { return world.find<OpportunityCanvasBody>(QStringLiteral("opportunity_canvas_body")); }
    GrowthSection* growth() const { return world.find<GrowthSection>(QStringLiteral("growth_section")); }
    QString text(const QString& key) const
    {
        auto* view = world.find<KitText>(key);
        // A missing widget gives a marker text, so a comparison fails with a readable message
        // instead of a null pointer ending the run.
        return view ? view->text() : QStringLiteral("<missing>");
    }
    QString snack() const
    {
        // A bar on its way out can still be visible, so closing bars are skipped. An empty string
        // means that no message is up, which tests use both as a wait condition and as an
        // expectation.
        for (SnackBar* bar : world.window()->findChildren<SnackBar*>())
            if (bar->isVisible() && !bar->isClosing())
                return bar->text();
        return {};
    }
    GrowthPlan storedPlan()
    {
        // Rebuilds the plan from the stored insights without going through a provider, so it shows
        // what was really written and not what the screen holds.
        return growthPlanFrom(qm::test::await(world.sessions().insightsFor(kSession)));
    }
    std::optional<Opportunity> storedCanvas() { return qm::test::await(world.sessions().opportunityForSession(kSession)); }
    void typeLine(const QString& line)
    {
        GrowingTextField* field = world.find<GrowingTextField>(QStringLiteral("growth_line_field"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // Selecting everything first makes the typed keys replace what the field held. Key clicks
        // go through the field's own input handling, unlike setText.
        field->selectAll();
        QTest::keyClicks(field, line);
    }
    // Returns right after the click. The caller waits for the result, through listed() or by
    // polling the store or the snack bar.
    void submit(const QString& line)
    {
        typeLine(line);
        world.click(QStringLiteral("growth_line_save"));
    }
    bool listed() const
    {
        // The section is looked up again on each poll and may not exist yet, hence the null check.
        // The outcome is returned so that the caller's ASSERT can stop the test.
        const bool done =
            qm::test::runUntil([this] { return growth() && growth()->stage() == GrowthSection::Stage::listed; });
        ScreenWorld::settle();
        return done;
    }
    int tilesOf(const char* horizon) const
    {
        int count = 0;
        // Counts by asking for names ending in 0, 1, 2 and so on until one is not shown. With
        // growth_suggestion_self_0 and growth_suggestion_self_1 up, the third lookup fails and the
        // count is 2. A gap in the numbering would end the count early.
        while (world.shows(QStringLiteral("growth_suggestion_%1_%2").arg(QLatin1String(horizon)).arg(count)))
            ++count;
        return count;
    }

    // The provider override holds the same object, so a test can set the next answer and read the
    // recorded requests here. Unless a test changes it, the sheet answers that it is unavailable.
    std::shared_ptr<FakeShare> share = [] {
        auto sheet = std::make_shared<FakeShare>();
        sheet->answer = ShareOutcome::unavailable;
        return sheet;
    }();
    std::shared_ptr<bool> available;
    std::shared_ptr<std::chrono::milliseconds> availabilityDelay = std::make_shared<std::chrono::milliseconds>(0);
    qm::FakeClock serverClock{qm::Instant::utc(2025, 3, 7, 9, 0, 0)};
    // Null until startServer() runs, which the address override checks.
    std::unique_ptr<devserver::DevServer> server;
    // Must stay the last member. Members are built in the order they are declared, and the world's
    // overrides copy share, available and availabilityDelay; on the way down the world goes first,
    // while the server and the flags still exist.
    ScreenWorld world;
};

TEST_F(OpportunityCanvasTest, blankBlocksFallBackToTheNextActionAndSavingOneWritesItIntoTheCanvas)
{
    // The AI role and the metric are left blank so that the next action has to supply them, while
    // the risk has its own text and keeps it.
    seedCanvas({.user = QStringLiteral("Sales reps"), .risk = QStringLiteral("Reps ignore the score")});
    seedAction({.experiment = QStringLiteral("Score 50 leads by hand"), .owner = QStringLiteral("Nok"),
                .metric = QStringLiteral("Reply in under a day for 80% of leads"),
                .preMortem = QStringLiteral("nobody reads the score"), .confidence = 60,
                .aiRole = QStringLiteral("อ่านลีด → ให้คะแนน")});
    open();
    EXPECT_EQ(text(QStringLiteral("canvas_value_aiRole")), QStringLiteral("อ่านลีด → ให้คะแนน"));
    EXPECT_EQ(text(QStringLiteral("canvas_value_metric")), QStringLiteral("Reply in under a day for 80% of leads"));
    // The canvas's risk does not contain the pre-mortem, so the pre-mortem is added as a second
    // line and does not replace the risk.
    EXPECT_EQ(text(QStringLiteral("canvas_extra_risk")), QStringLiteral("Pre-mortem: nobody reads the score"));
    auto* aiBlock = world.find<CanvasBlockTile>(QStringLiteral("canvas_block_aiRole"));
    ASSERT_NE(aiBlock, nullptr);
    // A value borrowed from the next action is enough for the block to count as filled.
    EXPECT_FALSE(aiBlock->isEmpty());
    EXPECT_EQ(aiBlock->findChild<KitIcon*>(QStringLiteral("canvas_block_icon"))->icon(), (AppIcon{0xe3c9, true}));
    EXPECT_EQ(text(QStringLiteral("canvas_strip_experiment")), QStringLiteral("Score 50 leads by hand"));
    EXPECT_EQ(text(QStringLiteral("canvas_strip_owner")), QStringLiteral("Nok"));
    // The action was seeded without a due date, so this cell shows the dash although the rest of
    // the strip is filled.
    EXPECT_EQ(text(QStringLiteral("canvas_strip_due")), QStringLiteral("—"));
    EXPECT_EQ(text(QStringLiteral("canvas_strip_confidence")), QStringLiteral("60%"));

    world.click(QStringLiteral("canvas_block_aiRole"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("canvas_edit_field")));
    // The sheet opens with the borrowed text already in it. Saving without typing is therefore
    // enough to write that text into the canvas, whose own field was blank until now.
    EXPECT_EQ(world.find<GrowingTextField>(QStringLiteral("canvas_edit_field"))->text(),
              QStringLiteral("อ่านลีด → ให้คะแนน"));
    world.click(QStringLiteral("canvas_edit_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !storedCanvas()->aiRole().isEmpty(); }));
    EXPECT_EQ(storedCanvas()->aiRole(), QStringLiteral("อ่านลีด → ให้คะแนน"));
}

TEST_F(OpportunityCanvasTest, theSolutionAndThePreMortemShowAsExtraLinesOnlyWhereTheyAddSomething)
{
    // The risk ends with the very words of the pre-mortem seeded below, so repeating them as an
    // extra line would add nothing. The solution has no other place to show and appears under the
    // AI role.
    seedCanvas({.solution = QStringLiteral("Score leads on arrival"),
                .risk = QStringLiteral("Reps ignore the score, nobody reads the score")});
    seedAction({.preMortem = QStringLiteral("nobody reads the score")});
    open();
    auto* aiBlock = world.find<CanvasBlockTile>(QStringLiteral("canvas_block_aiRole"));
    ASSERT_NE(aiBlock, nullptr);
    // The block has no value of its own, yet the solution line makes it count as filled, which
    // also decides the fill colour checked below.
    EXPECT_FALSE(aiBlock->isEmpty());
    EXPECT_FALSE(world.shows(QStringLiteral("canvas_value_aiRole")));
    EXPECT_EQ(text(QStringLiteral("canvas_extra_aiRole")), QStringLiteral("ทางแก้: Score leads on arrival"));
    EXPECT_EQ(aiBlock->fillColor(), AppPalette::light().surface);
    EXPECT_FALSE(world.shows(QStringLiteral("canvas_extra_risk")));

    auto* empty = world.find<CanvasBlockTile>(QStringLiteral("canvas_block_humanRole"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->fillColor(), AppPalette::light().surfaceAlt);
    // The spoken name joins the block's title, the words for still empty and the prompt, so a
    // screen reader gets the same question that the tile shows.
    EXPECT_EQ(empty->accessibleName(), QStringLiteral("คนทำอะไร. ยังว่าง: คนยังต้องตรวจ ตัดสินใจ หรือแก้ตรงไหน?"));
    EXPECT_EQ(text(QStringLiteral("canvas_prompt_humanRole")), QStringLiteral("คนยังต้องตรวจ ตัดสินใจ หรือแก้ตรงไหน?"));
}

TEST_F(OpportunityCanvasTest, withoutANextActionTheStripShowsDashes)
{
    // Even an empty argument stores a canvas with the problem filled in, so the screen opens
    // normally and only the next action is absent.
    seedCanvas({});
    open();
    for (const char* row : {"experiment", "owner", "due", "confidence"})
        EXPECT_EQ(text(QStringLiteral("canvas_strip_") + QLatin1String(row)), QStringLiteral("—")) << row;
    EXPECT_TRUE(world.shows(QStringLiteral("canvas_block_metric")));
    EXPECT_FALSE(world.shows(QStringLiteral("canvas_value_metric")));
    // The route has no trailing button: the share row ends the page.
    EXPECT_TRUE(world.shows(QStringLiteral("canvas_share")));
}

TEST_F(OpportunityCanvasTest, aFailedBlockSaveIsReported)
{
    seedCanvas({});
    open();
    world.click(QStringLiteral("canvas_block_data"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("canvas_edit_field")));
    world.find<GrowingTextField>(QStringLiteral("canvas_edit_field"))->setText(QStringLiteral("CRM exports"));
    // Set after seeding and opening, just before the save, so that the failure hits the block and
    // not the preparation.
    world.sessions().failWrite();
    world.click(QStringLiteral("canvas_edit_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Could not save. Try again."));
    EXPECT_TRUE(world.shows(QStringLiteral("opportunity_canvas")));
}

TEST_F(OpportunityCanvasTest, offlineALineIsAskedForFirstThenSavedAndTheOfflinePathsListed)
{
    seedCanvas({.solution = QStringLiteral("Score leads on arrival")});
    open();
    // With no line stored the section starts by asking, and no path is fetched before the user has
    // written something.
    ASSERT_EQ(growth()->stage(), GrowthSection::Stage::asking);
    // Twelve characters, but the spaces, the comma and the exclamation mark do not count, which
    // leaves a to g and is one letter short.
    submit(QStringLiteral("ab cd, e f!g")); // seven letters
    EXPECT_EQ(text(QStringLiteral("growth_line_error")),
              QStringLiteral("เขียนความคิดของคุณเองก่อนหนึ่งบรรทัด แล้วค่อยดูแนวทาง"));
    EXPECT_TRUE(storedPlan().line().isEmpty());
    // Typed straight into the field because typeLine() would select and replace the text. The h
    // lands at the end and makes eight letters, which is enough for the next save.
    QTest::keyClicks(world.find<GrowingTextField>(QStringLiteral("growth_line_field")), QStringLiteral("h"));
    EXPECT_FALSE(world.shows(QStringLiteral("growth_line_error")));

    // The first write is held: the own line and the spinner show meanwhile.
    world.sessions().holdWrites();
    world.click(QStringLiteral("growth_line_save"));
    ScreenWorld::settle();
    EXPECT_EQ(growth()->stage(), GrowthSection::Stage::fetching);
    EXPECT_EQ(text(QStringLiteral("growth_own_line")), QStringLiteral("ของคุณ: ab cd, e f!gh"));
    EXPECT_TRUE(world.shows(QStringLiteral("growth_loading")));
    EXPECT_FALSE(world.shows(QStringLiteral("growth_line_field")));
    world.sessions().releaseWrites();

    ASSERT_TRUE(listed());
    EXPECT_FALSE(world.shows(QStringLiteral("growth_ai_note")));
    // Two paths for each of the three horizons make the six that the store must hold further down.
    EXPECT_EQ(tilesOf("self"), 2);
    EXPECT_EQ(tilesOf("team"), 2);
    EXPECT_EQ(tilesOf("product"), 2);
    EXPECT_TRUE(world.shows(QStringLiteral("growth_retry_ai")));
    // The line alone already shows in the canvas area.
    EXPECT_EQ(text(QStringLiteral("canvas_growth_line")), QStringLiteral("ของฉัน: ab cd, e f!gh"));
    // Paths on screen do not prove that the write has finished, so the store is polled.
    ASSERT_TRUE(qm::test::runUntil([this] { return storedPlan().suggestions().size() == 6; }));
    EXPECT_EQ(storedPlan().line(), QStringLiteral("ab cd, e f!gh"));
    // The named copy keeps the plan alive for the whole loop. Looping over
    // storedPlan().suggestions() directly could leave a reference into a temporary that is already
    // gone.
    const GrowthPlan plan = storedPlan();
    for (const GrowthSuggestion& s : plan.suggestions())
        EXPECT_FALSE(s.ai());
}

// A line that could not be stored is asked for again, with the failure said.
TEST_F(OpportunityCanvasTest, aLineThatCouldNotBeStoredIsAskedForAgain)
{
    seedCanvas({});
    open();
    world.sessions().failWrite();
    submit(QStringLiteral("Let the team next door try it"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Could not save. Try again."));
    // The section passes through fetching before the failure is known, so its return to asking is
    // waited for as well as the message.
    ASSERT_TRUE(qm::test::runUntil([this] { return growth()->stage() == GrowthSection::Stage::asking; }));
    auto* field = world.find<GrowingTextField>(QStringLiteral("growth_line_field"));
    ASSERT_NE(field, nullptr);
    // The user's words must survive the failure, so that a second try needs no retyping.
    EXPECT_EQ(field->text(), QStringLiteral("Let the team next door try it"));
    EXPECT_FALSE(world.shows(QStringLiteral("growth_loading")));
    EXPECT_FALSE(world.shows(QStringLiteral("canvas_growth_pinned")));
    EXPECT_TRUE(storedPlan().line().isEmpty());
}

TEST_F(OpportunityCanvasTest, pinningTintsTheTileAndAddsItToTheCanvasAreaUnpinningRemovesIt)
{
    seedCanvas({});
    open();
    submit(QStringLiteral("Let the team next door try it"));
    ASSERT_TRUE(listed());
    // The suggestions have to be stored before the next line takes the first of them; front() on
    // an empty list is not allowed.
    ASSERT_TRUE(qm::test::runUntil([this] { return storedPlan().suggestions().size() == 6; }));
    const GrowthSuggestion first = storedPlan().suggestions().front();
    world.click(QStringLiteral("growth_pin_self_0"));
    ASSERT_TRUE(qm::test::runUntil([this] { return storedPlan().pinned().size() == 1; }));
    EXPECT_EQ(storedPlan().pinned().front(), first);
    auto* tile = world.find<GrowthSuggestionTile>(QStringLiteral("growth_suggestion_self_0"));
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isPinned());
    EXPECT_EQ(tile->pinButton()->toolTip(), QStringLiteral("เลิกปัก"));
    // QColor built from a packed value ignores its alpha byte and comes out opaque, so the tint's
    // alpha is set separately.
    QColor green(0xFF16A34A);
    green.setAlphaF(0.10f);
    EXPECT_EQ(tile->fillColor(), green);
    EXPECT_EQ(text(QStringLiteral("canvas_growth_pin")), QStringLiteral("ใช้เอง: ") + first.text());
    // Checked before the tile is tapped again, so exactly one click from the pin is expected.
    EXPECT_EQ(world.haptics().played, std::vector<HapticFeedback>{HapticFeedback::selectionClick});
    EXPECT_TRUE(body()->markdown().contains(first.text()));

    world.click(QStringLiteral("growth_suggestion_self_0")); // the tile toggles too
    ASSERT_TRUE(qm::test::runUntil([this] { return storedPlan().pinned().isEmpty(); }));
    EXPECT_FALSE(world.shows(QStringLiteral("canvas_growth_pin")));
    // The tile is looked up afresh, since the change of plan may have rebuilt the one held above.
    EXPECT_EQ(world.find<GrowthSuggestionTile>(QStringLiteral("growth_suggestion_self_0"))->pinButton()->toolTip(),
              QStringLiteral("ปักไว้"));
}

TEST_F(OpportunityCanvasTest, aStoredLineWithoutPathsFetchesThemOnTheNextVisit)
{
    seedCanvas({});
    // Saves a line with no suggestions and no pins, the state left behind when a visit ends before
    // its paths arrive.
    qm::test::await(saveGrowthPlan(world.sessions(), kSession, GrowthPlan(QStringLiteral("Use it every morning"), {}, {}),
                                   world.clock()));
    // The paths take a second to load: the spinner shows meanwhile.
    *availabilityDelay = 1000ms;
    open();
    EXPECT_EQ(growth()->stage(), GrowthSection::Stage::fetching);
    EXPECT_TRUE(world.shows(QStringLiteral("growth_loading")));
    EXPECT_TRUE(world.shows(QStringLiteral("canvas_growth_pinned")));
    // Moves the fake time past the wait in the availability override. Until then the fetch cannot
    // finish, which keeps the checks above from racing it.
    world.advance(1000ms);
    ASSERT_TRUE(listed());
    ASSERT_TRUE(qm::test::runUntil([this] { return storedPlan().suggestions().size() == 6; }));
    EXPECT_EQ(storedPlan().line(), QStringLiteral("Use it every morning"));
}

TEST_F(OpportunityCanvasTest, theSessionDataRefreshLeavesTheGrowthPlanAndTheCanvasControllerAlone)
{
    seedCanvas({.user = QStringLiteral("Sales reps")});
    qm::ProviderContainer& c = world.container();
    // Both providers are read once here so that they hold a value. Without that, the later reads
    // would be first reads and would find the new data in any case.
    ASSERT_TRUE(qm::test::await(c.readFuture(growthPlanProvider(kSession))).line().isEmpty());
    ASSERT_EQ(qm::test::await(c.readFuture(canvasControllerProvider(kSession))).user(), QStringLiteral("Sales reps"));

    // Written behind their backs: only their own refreshes read it.
    qm::test::await(saveGrowthPlan(world.sessions(), kSession, GrowthPlan(QStringLiteral("Use it daily"), {}, {}),
                                   world.clock()));
    Opportunity::Fields changed;
    changed.user = QStringLiteral("Support agents");
    seedCanvas(changed);
    invalidateSessionData(c);
    ScreenWorld::settle();
    EXPECT_TRUE(qm::test::await(c.readFuture(growthPlanProvider(kSession))).line().isEmpty());
    EXPECT_EQ(qm::test::await(c.readFuture(canvasControllerProvider(kSession))).user(), QStringLiteral("Sales reps"));

    // Refreshing the plan's own provider brings the new line. That proves the write had arrived
    // and that the old value above was a kept one.
    c.invalidate(growthPlanProvider(kSession));
    EXPECT_EQ(qm::test::await(c.readFuture(growthPlanProvider(kSession))).line(), QStringLiteral("Use it daily"));
}

class OpportunityCanvasOnlineTest : public OpportunityCanvasTest {
protected:
    // The base class, and with it the world, is complete before the server starts. This works
    // because the address is resolved only when first needed.
    OpportunityCanvasOnlineTest() : OpportunityCanvasTest(true) { startServer(); }
};

TEST_F(OpportunityCanvasOnlineTest, theServicesPathsAreListedWithTheAiNoteAndNoRetry)
{
    // The workflow is given because the service's team path quotes it, which the text check below
    // relies on.
    seedCanvas({.currentWorkflow = QStringLiteral("leads typed by hand")});
    open();
    submit(QStringLiteral("Let the team next door try it"));
    ASSERT_TRUE(listed());
    EXPECT_TRUE(world.shows(QStringLiteral("growth_ai_note")));
    EXPECT_FALSE(world.shows(QStringLiteral("growth_retry_ai")));
    // The service sends one path per horizon where the offline set has two, so the counts also
    // tell the two sources apart.
    EXPECT_EQ(tilesOf("self"), 1);
    EXPECT_EQ(tilesOf("team"), 1);
    EXPECT_EQ(tilesOf("product"), 1);
    auto* team = world.find<GrowthSuggestionTile>(QStringLiteral("growth_suggestion_team_0"));
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->findChild<KitText*>(QStringLiteral("growth_suggestion_text"))->text(),
              QStringLiteral("ชวนเพื่อนร่วมทีม 3 คนที่ทำ leads typed by hand มาลองใช้"));
    EXPECT_EQ(team->findChild<KitText*>(QStringLiteral("growth_suggestion_origin"))->text(), QStringLiteral("AI เสนอ"));
    ASSERT_TRUE(qm::test::runUntil([this] { return storedPlan().suggestions().size() == 3; }));
    EXPECT_TRUE(storedPlan().suggestions().front().ai());
}

TEST_F(OpportunityCanvasOnlineTest, aRetryOnceTheServiceIsBackBringsItsPaths)
{
    *available = false;
    seedCanvas({});
    open();
    submit(QStringLiteral("Let the team next door try it"));
    ASSERT_TRUE(listed());
    ASSERT_TRUE(world.shows(QStringLiteral("growth_retry_ai")));
    *available = true;
    // Changing the flag notifies nobody. The provider would go on giving its earlier answer, so it
    // is invalidated before the retry asks again.
    world.container().invalidate(facilitatorAvailableProvider);
    world.click(QStringLiteral("growth_retry_ai"));
    // listed() would not do here: the offline paths already put the section in that stage. The
    // note appears only with the service's paths.
    ASSERT_TRUE(qm::test::runUntil([this] { return world.shows(QStringLiteral("growth_ai_note")); }));
    EXPECT_FALSE(world.shows(QStringLiteral("growth_retry_ai")));
    EXPECT_EQ(tilesOf("self"), 1);
    EXPECT_EQ(storedPlan().line(), QStringLiteral("Let the team next door try it"));
}

TEST_F(OpportunityCanvasTest, sharingTheTextFallsBackToTheClipboardWhenTheShareSheetCannot)
{
    struct Case {
        const char* name;
        std::optional<ShareOutcome> answer;
        bool fallback;
    };
    // An outcome without a value makes the fake fail instead of answering. A dismissed sheet is
    // the user's choice and not a failure, so it must neither touch the clipboard nor show a
    // message.
    const Case cases[] = {
        {"unavailable", ShareOutcome::unavailable, true},
        {"failing", std::nullopt, true},
        {"shared", ShareOutcome::shared, false},
        {"dismissed", ShareOutcome::dismissed, false},
    };
    seedCanvas({.user = QStringLiteral("Sales reps")});
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on one open screen, so each round clears what the last one left. A bar
        // from the first case would otherwise satisfy the second and fail the third.
        hideCurrentSnackBar(world.window());
        // A known text in the clipboard makes it visible whether the share overwrote it.
        Clipboard::setText(QStringLiteral("before"));
        share->answer = c.answer;
        share->requests.clear();
        world.click(QStringLiteral("canvas_share"));
        ASSERT_TRUE(qm::test::runUntil([this] { return !share->requests.empty(); }));
        // The request is recorded before its outcome has been handled. Settling gives the
        // clipboard copy and the message time to happen, or to be seen not to.
        ScreenWorld::settle();
        const ShareRequest& request = share->requests.front();
        EXPECT_EQ(request.subject, QStringLiteral("AI Opportunity Canvas"));
        EXPECT_TRUE(request.text.startsWith(QStringLiteral("# AI Opportunity Canvas — ") + kProblem));
        EXPECT_TRUE(request.text.contains(QStringLiteral("Sales reps")));
        EXPECT_TRUE(request.files.empty());
        EXPECT_EQ(Clipboard::text(), c.fallback ? request.text : QStringLiteral("before"));
        EXPECT_EQ(snack(), c.fallback ? QStringLiteral("แชร์ไม่ได้ — คัดลอกเป็น Markdown แล้ว") : QString());
    }
}

TEST_F(OpportunityCanvasTest, theImageShareCarriesAPngOfTheCanvasAreaAtItsLogicalSize)
{
    seedCanvas({.user = QStringLiteral("Sales reps")});
    open(QSize(700, 900));
    share->answer = ShareOutcome::shared;
    world.click(QStringLiteral("canvas_share_image"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !share->requests.empty(); }));
    const ShareRequest& request = share->requests.front();
    EXPECT_EQ(request.subject, QStringLiteral("AI Opportunity Canvas"));
    EXPECT_EQ(request.text, body()->markdown());
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].name, QStringLiteral("ai-opportunity-canvas.png"));
    EXPECT_EQ(request.files[0].mimeType, QStringLiteral("image/png"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(request.files[0].bytes, "PNG"));
    // One image pixel per logical pixel, whatever the display's device ratio, so the picture's
    // size depends only on the layout.
    EXPECT_EQ(decoded.size(), body()->canvasArea()->size());
    EXPECT_GT(decoded.width(), 300);
    // The area's background is painted into the image.
    EXPECT_EQ(decoded.pixelColor(1, 1).rgb(), AppPalette::light().background.rgb());
    EXPECT_TRUE(snack().isEmpty());
}

TEST_F(OpportunityCanvasTest, anImageShareWithoutTheAreaShownCopiesTheMarkdown)
{
    seedCanvas({});
    open();
    share->answer = ShareOutcome::shared;
    // Hidden only after the screen has loaded, so the area exists and has been laid out but cannot
    // be captured. The sheet would have accepted a share, which shows that the fallback comes from
    // the missing image.
    body()->canvasArea()->hide();
    Clipboard::setText(QStringLiteral("before"));
    world.click(QStringLiteral("canvas_share_image"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !snack().isEmpty(); }));
    EXPECT_TRUE(share->requests.empty());
    EXPECT_EQ(Clipboard::text(), body()->markdown());
    EXPECT_EQ(snack(), QStringLiteral("แชร์ไม่ได้ — คัดลอกเป็น Markdown แล้ว"));
}

TEST_F(OpportunityCanvasTest, aTrailingButtonFollowsTheShareRow)
{
    seedCanvas({});
    auto* next = filledButton(QStringLiteral("ต่อไป"));
    next->setObjectName(QStringLiteral("trailing_next"));
    // Declared inside the test, so the window and the body in it are destroyed before the
    // fixture's container, which the body uses.
    QWidget window;
    // The route gives the body no trailing button, so the body is built directly with one.
    auto* canvasBody = new OpportunityCanvasBody(world.container(), kSession, next);
    (new QVBoxLayout(&window))->addWidget(canvasBody);
    window.resize(420, 1600);
    window.show();
    ASSERT_TRUE(qm::test::runUntil([&] { return next->isVisible(); }));
    KitButton* shareButton = canvasBody->findChild<KitButton*>(QStringLiteral("canvas_share"));
    ASSERT_NE(shareButton, nullptr);
    // The two buttons may have different parents. Mapping both origins to the window makes their
    // heights comparable.
    EXPECT_GT(next->mapTo(&window, QPoint()).y(), shareButton->mapTo(&window, QPoint()).y());
}

} // namespace
} // namespace qm::test
