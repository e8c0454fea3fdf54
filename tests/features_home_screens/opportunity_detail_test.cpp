/*
 * Runs the opportunity detail screen inside a test world: a case seeds sessions and ideas, opens
 * the idea's route, then looks widgets up by key and compares texts, clipboard, snack bar and the
 * route reached. Seeding comes before opening, because opening drops the cached session data and
 * then waits for the screen to read its rows. Sharing goes to a fake that the fixture owns, so a
 * case can choose the outcome and inspect the request.
 */
#include "home_world.h"
#include "support/fake_share.h"

#include "core/widgets/buttons.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/share.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/opportunity_detail_screen.h"
#include "features/home/widgets/decision_chip.h"
#include "features/home/widgets/home_card.h"
#include "features/closeout/next_action_store.h"
#include "features/summary/summary_store.h"

#include <QTest>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// The constructor hands the fake to the world as a provider override. The fixture keeps its own
// pointer to the same object, so a case can change the answer after the screen is up.
class OpportunityDetailTest : public ::testing::Test {
protected:
    OpportunityDetailTest() : world({shareServiceProvider.overrideWithValue(std::shared_ptr<ShareService>(share))}) {}

    // Returns void because ASSERT_TRUE can only be used in functions that return nothing. It can
    // be called more than once in a case, and the tests do so after navigating away or seeding
    // again.
    void open(const QString& id)
    {
        // What an earlier case stored is read anew.
        invalidateSessionData(world.container());
        AppScreens screens;
        // The factory borrows the world's container, so the screen reads the same providers that
        // the case has seeded and overridden.
        screens.opportunityDetail = [&c = world.container()](const QString& opportunity) {
            return new OpportunityDetailScreen(c, opportunity);
        };
        world.open(QStringLiteral("/ideas/") + id, screens);
        // Either key ends the wait: the list for an idea that was found, the missing view for an
        // unknown id. One helper therefore serves both kinds of case.
        ASSERT_TRUE(qm::test::runUntil([this] {
            return world.shows(QStringLiteral("detail_list")) || world.shows(QStringLiteral("detail_missing"));
        }));
        ScreenWorld::settle();
    }
    // An absent widget gives a marker text, so a comparison fails with a readable message instead
    // of dereferencing null.
    QString text(const QString& key) const
    {
        auto* view = world.find<KitText>(key);
        return view ? view->text() : QStringLiteral("<missing>");
    }
    // Takes the first visible bar, since the window may still hold hidden ones. With none visible
    // the result is an empty string.
    QString snack() const
    {
        const auto bars = world.window()->findChildren<SnackBar*>();
        for (SnackBar* bar : bars)
            if (bar->isVisible())
                return bar->text();
        return {};
    }
    // Stores session s1 and idea o1 with three text fields filled; the decision is the part that
    // varies. The ids are fixed, so seeding again within one case is meant to show the newer
    // decision under the same route.
    void seedFull(std::optional<Decision> decision)
    {
        world.session(QStringLiteral("s1"), SoloMode::guidedSprint, SessionStatus::completed,
                      QStringLiteral("Leads wait too long"), 4, 3, 3h);
        world.opportunity({.id = QStringLiteral("o1"), .sessionId = QStringLiteral("s1"),
                           .problem = QStringLiteral("Leads wait too long"), .user = QStringLiteral("Sales team"),
                           .solution = QStringLiteral("Score leads on arrival"), .decision = decision});
    }

    // Must stay declared before the world: members are built in declaration order, and the world's
    // initializer already reads this pointer.
    std::shared_ptr<FakeShare> share = std::make_shared<FakeShare>();
    HomeWorld world;
};

// Covers a fully linked idea. The next action has an experiment and a metric but no owner or due
// date, so two of its rows are expected and two are not.
TEST_F(OpportunityDetailTest, showsTheFilledFieldsTheNextActionTheSessionAndItsWaysOut)
{
    seedFull(Decision::build);
    NextAction::Fields action;
    action.experiment = QStringLiteral("  Score 50 leads by hand  ");
    action.metric = QStringLiteral("Reply within a day");
    // Saved and awaited before opening, so that the screen finds the action on its first read.
    qm::test::await(saveNextAction(world.sessions(), QStringLiteral("s1"), NextAction(action), world.clock()));
    open(QStringLiteral("o1"));

    EXPECT_EQ(text(QStringLiteral("detail_title")), QStringLiteral("Leads wait too long"));
    // Problem, user and solution make 3. The decision is set as well but does not count towards
    // the 12.
    EXPECT_EQ(text(QStringLiteral("detail_filled")), QStringLiteral("3 / 12 fields"));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_field_user")));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_field_solution")));
    EXPECT_FALSE(world.shows(QStringLiteral("detail_field_risk")));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_next_action")));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_experiment")));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_metric")));
    EXPECT_FALSE(world.shows(QStringLiteral("detail_owner")));
    EXPECT_FALSE(world.shows(QStringLiteral("detail_due")));
    auto* session = world.find<HomeCard>(QStringLiteral("detail_session"));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->titleLabel()->text(), QStringLiteral("Guided Sprint"));
    // Just the beginning is compared: the 4 is the card count given by the seed, and what follows
    // the separator is left open.
    EXPECT_TRUE(session->subtitleLabel()->text().startsWith(QStringLiteral("4 cards · ")));

    EXPECT_EQ(world.find<KitButton>(QStringLiteral("detail_copy"))->glyph(), KitIcons::contentCopy);
    EXPECT_EQ(world.find<KitButton>(QStringLiteral("detail_share"))->glyph(), KitIcons::share);
    EXPECT_EQ(world.find<KitButton>(QStringLiteral("open_opportunity_canvas"))->glyph(), KitIcons::dashboard);
    world.find<KitButton>(QStringLiteral("detail_copy"))->click();
    ScreenWorld::settle();
    EXPECT_TRUE(Clipboard::text().startsWith(QStringLiteral("# AI OPPORTUNITY — Leads wait too long")));
    EXPECT_TRUE(Clipboard::text().contains(QStringLiteral("Score 50 leads by hand")));
    EXPECT_EQ(snack(), QStringLiteral("Copied as Markdown"));

    // Comes last because the click leaves the detail screen, while the checks above need its
    // widgets.
    world.find<KitButton>(QStringLiteral("open_opportunity_canvas"))->click();
    EXPECT_TRUE(world.wentTo(QStringLiteral("/opportunity-canvas/s1")));
}

TEST_F(OpportunityDetailTest, theSessionCardAndEditLeadToTheSession)
{
    seedFull(std::nullopt);
    open(QStringLiteral("o1"));
    // The click is aimed at the centre of the card's accessible node, the widget that is expected
    // to react to the mouse.
    QWidget* node = world.find<HomeCard>(QStringLiteral("detail_session"))->accessibleNode();
    QTest::mouseClick(node, Qt::LeftButton, {}, node->rect().center());
    EXPECT_TRUE(world.wentTo(QStringLiteral("/summary/s1")));

    // The first click has moved on to the summary, so the screen is opened again before its edit
    // button can be found.
    open(QStringLiteral("o1"));
    world.find<KitButton>(QStringLiteral("detail_edit_canvas"))->click();
    EXPECT_TRUE(world.wentTo(QStringLiteral("/canvas/s1")));
}

TEST_F(OpportunityDetailTest, onlyBuildAndTestOfferTheOpportunityCanvas)
{
    struct Case {
        std::optional<Decision> decision;
        const char* chip;
        bool canvas;
    };
    // Covers an undecided idea and four decisions. For example, no decision reads DRAFT and hides
    // the canvas button, while test reads TEST and shows it.
    for (const Case& c : {Case{std::nullopt, "DRAFT", false}, Case{Decision::build, "BUILD", true},
                          Case{Decision::test, "TEST", true}, Case{Decision::park, "PARK", false},
                          Case{Decision::kill, "KILL", false}}) {
        SCOPED_TRACE(c.chip);
        seedFull(c.decision);
        open(QStringLiteral("o1"));
        const auto chips = world.window()->findChildren<DecisionChip*>();
        // Exactly one chip also shows that the screen of the previous pass is no longer in the
        // window. The assertion stops the case before front() could be called on an empty list.
        ASSERT_EQ(chips.size(), 1);
        EXPECT_EQ(chips.front()->label(), QString::fromLatin1(c.chip));
        EXPECT_EQ(world.shows(QStringLiteral("open_opportunity_canvas")), c.canvas);
    }
}

TEST_F(OpportunityDetailTest, anEmptyCanvasOfADeletedSessionStillOffersItsWaysOut)
{
    // No session named gone is seeded, and no text field is filled. That leads to the fallback
    // title, a count of 0 and the notice in place of the session card, while copy, share and edit
    // remain.
    world.opportunity({.id = QStringLiteral("o1"), .sessionId = QStringLiteral("gone"), .decision = Decision::park});
    open(QStringLiteral("o1"));
    EXPECT_EQ(text(QStringLiteral("detail_title")), QStringLiteral("Untitled opportunity"));
    EXPECT_EQ(text(QStringLiteral("detail_filled")), QStringLiteral("0 / 12 fields"));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_canvas_empty")));
    EXPECT_FALSE(world.shows(QStringLiteral("detail_next_action")));
    EXPECT_EQ(text(QStringLiteral("detail_session_gone")), QStringLiteral("The original session is no longer available."));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_copy")));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_share")));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_edit_canvas")));
}

TEST_F(OpportunityDetailTest, aNextActionWithOnlyADueDateShowsOnlyDue)
{
    seedFull(Decision::test);
    NextAction::Fields action;
    // Three spaces count as no experiment, so that row stays hidden. The due date alone is enough
    // to keep the next action section.
    action.experiment = QStringLiteral("   ");
    action.dueDate = qm::Instant::local(2025, 3, 14);
    qm::test::await(saveNextAction(world.sessions(), QStringLiteral("s1"), NextAction(action), world.clock()));
    open(QStringLiteral("o1"));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_next_action")));
    EXPECT_TRUE(world.shows(QStringLiteral("detail_due")));
    EXPECT_FALSE(world.shows(QStringLiteral("detail_experiment")));
}

TEST_F(OpportunityDetailTest, aMissingIdeaLeadsBackToTheIdeas)
{
    // Nothing is seeded, so the id cannot be found and the wait in open() ends on the missing
    // view.
    open(QStringLiteral("nope"));
    auto* empty = world.find<EmptyStateView>(QStringLiteral("detail_missing"));
    ASSERT_NE(empty, nullptr);
    empty->actionButton()->click();
    EXPECT_TRUE(world.wentTo(QStringLiteral("/ideas")));
}

TEST_F(OpportunityDetailTest, shareHandsTheMarkdownOnAndFallsBackToTheClipboard)
{
    seedFull(Decision::build);
    open(QStringLiteral("o1"));
    struct Case {
        const char* name;
        // Empty in the row named failing, which is expected to end like unavailable: with the text
        // on the clipboard.
        std::optional<ShareOutcome> answer;
        bool fallback;
    };
    for (const Case& c : {Case{"shared", ShareOutcome::shared, false}, Case{"dismissed", ShareOutcome::dismissed, false},
                          Case{"unavailable", ShareOutcome::unavailable, true}, Case{"failing", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        // The screen stays open across the passes, so what the previous one left must be reset:
        // the recorded requests, the clipboard and the snack bar. Without the marker text an
        // untouched clipboard could not be told from a fallback copy, and an old bar could satisfy
        // or spoil the snack check.
        share->answer = c.answer;
        share->requests.clear();
        Clipboard::setText(QStringLiteral("before"));
        hideCurrentSnackBar(world.find(QStringLiteral("opportunity_detail")));
        ScreenWorld::settle();
        world.find<KitButton>(QStringLiteral("detail_share"))->click();
        ScreenWorld::settle();
        // One click must give one request; the assertion also guards the front() calls below.
        ASSERT_EQ(share->requests.size(), 1u);
        EXPECT_EQ(share->requests.front().subject, QStringLiteral("AI Opportunity"));
        EXPECT_TRUE(share->requests.front().text.startsWith(QStringLiteral("# AI OPPORTUNITY — Leads wait too long")));
        if (c.fallback) {
            EXPECT_EQ(Clipboard::text(), share->requests.front().text);
            EXPECT_EQ(snack(), QStringLiteral("Sharing unavailable — copied instead"));
        } else {
            EXPECT_EQ(Clipboard::text(), QStringLiteral("before"));
            // Rules out the fallback message alone. Whether another snack bar shows after sharing
            // or dismissing is not fixed here.
            EXPECT_NE(snack(), QStringLiteral("Sharing unavailable — copied instead"));
        }
    }
}

} // namespace
} // namespace qm::test
