// The plan step of a BUILD or TEST close-out on the real route and store: the
// canvas with "ต่อไป", the reveal over it after the saved action, the reveal's
// half-flip haptic and its tap, and reduced motion.

#include "closeout_world.h"

#include "core/services/settings_providers.h"
#include "core/widgets/buttons.h"
#include "features/closeout/next_action_store.h"
#include "features/solo/closeout/plan_reveal.h"
#include "features/solo/closeout/plan_step.h"
#include "features/solo/widgets/opportunity_canvas_body.h"
#include "support/manual_animations.h"

#include "qm/date_utils.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace qm::test {
namespace {

using Step = SummaryScreen::Step;

class PlanStepTest : public ::testing::Test {
protected:
    // The standard plan step, with stand-ins for the steps after it.
    CloseOutStepViews views()
    {
        CloseOutStepViews v = standIns.views();
        v.plan = CloseOutStepViews::standard().plan;
        return v;
    }

    static NextAction completeBuild()
    {
        NextAction::Fields f;
        f.experiment = QStringLiteral("Score 200 leads by hand and compare");
        f.owner = QStringLiteral("Nok");
        f.dueDate = qm::Instant::local(2025, 3, 14);
        f.metric = QStringLiteral("Reply time under 1 day for 80% of leads");
        f.preMortem = QStringLiteral("The sales team ignores the score after one week");
        f.exampleIo = QStringLiteral("Input: lead form from ACME → Output: score High with a reason");
        f.confidence = 60;
        f.basis = QStringLiteral("fact");
        f.aiRole = QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์");
        return NextAction(f);
    }

    void click(const QString& key)
    {
        CloseOutWorld::settle();
        auto* button = w.find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        CloseOutWorld::settle();
    }

    // A decided session whose complete action is stored, saved again from the
    // stepper's review: the screen moves on to the plan.
    void saveIntoThePlan(Decision decision)
    {
        w.seedSession(decision, QStringLiteral("ทีมขายตอบลีดใหม่ช้าเกินไปจนลูกค้าหนีไป"));
        qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, completeBuild(), w.clock()));
        w.open(views());
        click(decision == Decision::build ? QStringLiteral("decision_build") : QStringLiteral("decision_test"));
        ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("action_review")); }));
        click(QStringLiteral("action_next"));
        ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::plan; }));
        CloseOutWorld::settle();
    }

    PlanStep* step() { return w.find<PlanStep>(QStringLiteral("plan_step")); }

    int flips()
    {
        return int(std::count(w.haptics().played.begin(), w.haptics().played.end(), HapticFeedback::lightImpact));
    }

    // The reveal's time moves only when a test says: on a loaded machine it
    // would otherwise end before the test looks at it.
    qm::test::ManualAnimations animations;
    CloseOutWorld w;
    StandInSteps standIns;
};

TEST_F(PlanStepTest, aSavedBuildPlaysTheRevealOverItsCanvasWithThePlanOnTheFront)
{
    saveIntoThePlan(Decision::build);
    ASSERT_NE(step(), nullptr);
    auto* reveal = w.find<PlanReveal>(QStringLiteral("plan_reveal"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(reveal->isRunning());
    EXPECT_TRUE(w.screen()->state().showPlanReveal);
    // The answered see, build and prove cards fly in, oldest first.
    EXPECT_EQ(reveal->decks(), (QList<DeckId>{DeckId::see, DeckId::build, DeckId::prove}));
    EXPECT_EQ(reveal->front()->shownLines(),
              (QStringList{QStringLiteral("ไอเดีย"), completeBuild().experiment(), QStringLiteral("ตัวชี้วัด"),
                           completeBuild().metric(), QStringLiteral("ครบกำหนด · คนรับผิดชอบ"),
                           formatDate(*completeBuild().dueDate(), w.clock().now()) + QStringLiteral(" · Nok")}));
    // The canvas is there beneath, but the overlay takes every click on it.
    auto* area = step()->canvas()->canvasArea();
    ASSERT_NE(area, nullptr);
    const QPoint onCanvas = area->mapTo(w.window(), QPoint(area->width() / 2, 40));
    ASSERT_TRUE(w.window()->rect().contains(onCanvas));
    QWidget* hit = w.window()->childAt(onCanvas);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == reveal || reveal->isAncestorOf(hit));
}

TEST_F(PlanStepTest, theHalfFlipPlaysTheFlipHapticOnceAndATapUncoversTheCanvas)
{
    saveIntoThePlan(Decision::test);
    auto* reveal = w.find<PlanReveal>(QStringLiteral("plan_reveal"));
    ASSERT_NE(reveal, nullptr);
    const int before = flips();
    for (qreal t : {0.3, 0.6, 0.66, 0.8, 0.7, 0.9})
        reveal->holdAt(t);
    CloseOutWorld::settle();
    EXPECT_EQ(flips() - before, 1);
    w.click(QStringLiteral("plan_reveal"));
    CloseOutWorld::settle();
    EXPECT_FALSE(w.screen()->state().showPlanReveal);
    EXPECT_FALSE(w.shows(QStringLiteral("plan_reveal")));
    EXPECT_EQ(step()->reveal(), nullptr);
    EXPECT_EQ(w.screen()->state().step, Step::plan);
    EXPECT_TRUE(w.shows(QStringLiteral("opportunity_canvas_area")));
    EXPECT_EQ(flips() - before, 1);
    // "ต่อไป" goes on to the bridge line.
    auto* next = w.find<KitButton>(QStringLiteral("plan_continue"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->label(), QStringLiteral("ต่อไป"));
    EXPECT_TRUE(next->isEnabled());
    click(QStringLiteral("plan_continue"));
    EXPECT_EQ(w.screen()->state().step, Step::bridge);
    EXPECT_TRUE(w.shows(QStringLiteral("stand_in_bridge")));
}

// Tapped away with the mouse, the reveal uncovers the canvas at its top, not
// scrolled down to the field the focus passes to.
TEST_F(PlanStepTest, theUncoveredCanvasShowsFromItsTop)
{
    saveIntoThePlan(Decision::build);
    auto* list = w.find<QScrollArea>(QStringLiteral("opportunity_canvas"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    auto* reveal = w.find<QWidget>(QStringLiteral("plan_reveal"));
    ASSERT_NE(reveal, nullptr);
    QTest::mouseClick(reveal, Qt::LeftButton, Qt::NoModifier, reveal->rect().center());
    CloseOutWorld::settle();
    ASSERT_FALSE(w.shows(QStringLiteral("plan_reveal")));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST_F(PlanStepTest, aRevealLeftToRunEndsByItselfAndLeavesTheCanvas)
{
    saveIntoThePlan(Decision::build);
    animations.advance(PlanRevealTimeline::kDuration + std::chrono::milliseconds(100));
    ASSERT_TRUE(qm::test::runUntil([this] { return !w.screen()->state().showPlanReveal; }));
    CloseOutWorld::settle();
    EXPECT_FALSE(w.shows(QStringLiteral("plan_reveal")));
    EXPECT_TRUE(w.shows(QStringLiteral("plan_continue")));
    EXPECT_EQ(flips(), 1);
}

TEST_F(PlanStepTest, underReducedMotionTheCanvasAndContinueShowAtOnce)
{
    w.seedSession(Decision::build, QStringLiteral("ทีมขายตอบลีดใหม่ช้าเกินไปจนลูกค้าหนีไป"));
    qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, completeBuild(), w.clock()));
    qm::test::await(w.container().notifier(appSettingsProvider).setReducedMotion(true));
    w.open(views());
    click(QStringLiteral("decision_build"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("action_review")); }));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::plan; }));
    CloseOutWorld::settle();
    EXPECT_FALSE(w.screen()->state().showPlanReveal);
    ASSERT_NE(step(), nullptr);
    EXPECT_EQ(step()->reveal(), nullptr);
    EXPECT_EQ(w.find(QStringLiteral("plan_reveal")), nullptr);
    EXPECT_TRUE(w.shows(QStringLiteral("plan_continue")));
    EXPECT_EQ(flips(), 0);
}

TEST_F(PlanStepTest, closingThePlanStepAsksForTheBridgeLine)
{
    saveIntoThePlan(Decision::build);
    w.click(QStringLiteral("plan_reveal"));
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("bridge_exit_dialog")); }));
    click(QStringLiteral("bridge_exit_stay"));
    EXPECT_EQ(w.screen()->state().step, Step::plan);
}

} // namespace
} // namespace qm::test
