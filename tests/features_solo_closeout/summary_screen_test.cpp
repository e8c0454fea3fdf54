#include "closeout_world.h"

#include "core/services/settings_providers.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_views.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/closeout/bridge_line_store.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_rules.h"
#include "features/closeout/next_action_store.h"
#include "features/solo/closeout/action_stepper.h"
#include "features/solo/closeout/decision_card.h"
#include "features/summary/summary_store.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace qm::test {
namespace {

using Step = SummaryScreen::Step;

class SummaryScreenTest : public ::testing::Test {
protected:
    // Settles first so that a rebuild still pending cannot swap the button after it was found, and
    // again so that the caller sees the result. The button must exist and be enabled. A failed
    // assertion ends this helper, not the test that called it.
    void click(const QString& key)
    {
        CloseOutWorld::settle();
        auto* button = w.find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        CloseOutWorld::settle();
    }

    // Replaces the whole text and does not append to it. Both single-line and multi-line fields
    // are accepted; a widget of another kind fails the test by its key.
    void type(const QString& key, const QString& text)
    {
        CloseOutWorld::settle();
        QWidget* field = w.find(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(text);
        else if (auto* area = qobject_cast<QPlainTextEdit*>(field))
            area->setPlainText(text);
        else
            FAIL() << "not a text field: " << key.toStdString();
        CloseOutWorld::settle();
    }

    // The key is part of the fallback text, so a comparison that fails on an absent label tells
    // which one was absent.
    QString shownText(const QString& key)
    {
        auto* text = w.find<KitText>(key);
        return text ? text->text() : QStringLiteral("<missing %1>").arg(key);
    }

    // nullopt means either that there is no error line or that the line has no message. A test
    // that expects a message therefore has to compare with a real one or check has_value().
    std::optional<QString> actionError()
    {
        auto* line = w.find<ValidationLine>(QStringLiteral("action_error"));
        return line ? line->message() : std::nullopt;
    }

    // Reads the store anew on each call, so a test can poll it while a write is still under way.
    QList<Insight> storedInsights() { return qm::test::await(w.sessions().insightsFor(CloseOutWorld::kSession)); }

    // The draft is kept among the session's insights under a reserved card id, as are the prompt
    // and the action below. The first row with that id is used.
    std::optional<CloseDraft> storedDraft()
    {
        for (const Insight& insight : storedInsights()) {
            if (insight.cardId() == QLatin1String("__close_draft__"))
                return CloseDraft::tryDecode(insight.text());
        }
        return std::nullopt;
    }

    // The prompt is handed back as the stored text itself, while the draft and the action are
    // decoded.
    std::optional<QString> storedPrompt()
    {
        for (const Insight& insight : storedInsights()) {
            if (insight.cardId() == QLatin1String("__prompt__"))
                return insight.text();
        }
        return std::nullopt;
    }

    std::optional<NextAction> storedAction()
    {
        for (const Insight& insight : storedInsights()) {
            if (insight.cardId() == QLatin1String("__next_action__"))
                return NextAction::decode(insight.text());
        }
        return std::nullopt;
    }

    // Several tests dereference the result at once, so they may call this only where a canvas is
    // known to be stored, as after a decision was saved.
    std::optional<Opportunity> storedCanvas()
    {
        return qm::test::await(w.sessions().opportunityForSession(CloseOutWorld::kSession));
    }

    // Waits for the write to end. The store helpers are meant for use before open(), since the
    // screen picks its step from what it then finds.
    void store(const NextAction& action) { qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, action, w.clock())); }
    void storeDraft(const CloseDraft& draft)
    {
        qm::test::await(saveCloseDraft(w.sessions(), CloseOutWorld::kSession, draft, w.clock()));
    }
    // Writes the line as already accepted, unlike the bridge text inside a draft, which is only
    // carried along until the player saves it.
    void storeBridge(const QString& line)
    {
        qm::test::await(saveSessionBridge(w.sessions(), DeckId::prove, CloseOutWorld::kSession, line, w.clock()));
    }

    // A TEST action that passes every rule.
    static NextAction completeTest()
    {
        // Tests copy these fields and blank one or two, so that exactly those are asked or
        // proposed. The due date is a week after the world's today, 7 March 2025.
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

    SummaryScreen* screen() { return w.screen(); }

    CloseOutWorld w;
    StandInSteps standIns;
};

// --- Resume ---------------------------------------------------------------------------------

struct ResumeCase {
    // Appears in the failure messages. The test's own name is built from the two flags instead.
    const char* name;
    bool storedComplete;
    bool storedBridge;
    Step landsOn;
    const char* view;
};

// Brings the fixture's helpers together with the case parameter, so that the three resume targets
// run through one test body.
class ResumeTargetTest : public SummaryScreenTest, public ::testing::WithParamInterface<ResumeCase> {};

// The draft is the same in the three cases; what is stored beside it decides the step. A complete
// action with a bridge line lands on the summary, one without the line on the bridge step, and no
// stored action on the stepper, because the draft's own action holds just an experiment.
TEST_P(ResumeTargetTest, anOpenDraftResumesWhereTheCloseOutStopped)
{
    const ResumeCase c = GetParam();
    w.seedSession(Decision::test);
    NextAction::Fields partial;
    partial.experiment = QStringLiteral("Draft experiment text");
    const NextAction draftAction(partial);
    if (c.storedComplete)
        store(completeTest());
    if (c.storedBridge)
        storeBridge(QStringLiteral("ใช้กับการจ้างพนักงานใหม่ในทีมขาย"));
    // The draft carries both an action and a bridge line that differ from the stored ones, so the
    // checks below can tell which source won.
    storeDraft(CloseDraft(draftAction, QStringLiteral("draft bridge"), true));
    w.open(standIns.views());

    // The problem is the first prompt input missing because the session was seeded without one.
    EXPECT_EQ(screen()->state().step, c.landsOn) << c.name;
    EXPECT_TRUE(w.shows(QString::fromLatin1(c.view))) << c.name;
    EXPECT_TRUE(screen()->state().draftOpen);
    // Landing on the summary prepares its first missing prompt input.
    EXPECT_EQ(screen()->state().prompt.focusedInput,
              c.landsOn == Step::summary ? std::optional<PromptInput>(PromptInput::problem) : std::nullopt)
        << c.name;
    if (c.storedComplete) {
        // The stored action wins over the draft's own.
        EXPECT_EQ(screen()->state().currentAction(), completeTest()) << c.name;
    } else {
        EXPECT_EQ(screen()->state().text(ActionField::experiment), QStringLiteral("Draft experiment text"));
    }
    // The bridge line from the draft only fills a blank one.
    EXPECT_EQ(screen()->state().bridgeText,
              c.storedBridge ? QStringLiteral("ใช้กับการจ้างพนักงานใหม่ในทีมขาย") : QStringLiteral("draft bridge"));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ResumeTargetTest,
    ::testing::Values(ResumeCase{"complete with bridge line", true, true, Step::summary, "stand_in_summary"},
                      ResumeCase{"complete without bridge line", true, false, Step::bridge, "stand_in_bridge"},
                      ResumeCase{"incomplete", false, false, Step::nextAction, "action_stepper"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the spaced names of the
        // cases cannot serve. The flags give "completeWithBridge", "complete" and "incomplete". A
        // new case needs a pair of flags not yet used, or two names collide.
        return std::string(info.param.storedComplete ? "complete" : "incomplete")
               + (info.param.storedBridge ? "WithBridge" : "");
    });

TEST_F(SummaryScreenTest, parkDraftWithOnlyTheReasonResumesOnTheCounterArgument)
{
    // PARK asks for the reason, the counter-argument and the date. The draft answers the first, so
    // the stepper opens on index 1, which the progress shows counted from one as 2/3.
    w.seedSession(Decision::park);
    NextAction::Fields f;
    f.reason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูล");
    storeDraft(CloseDraft(NextAction(f), QString(), true));
    w.open(standIns.views());
    ASSERT_EQ(screen()->state().step, Step::nextAction);
    EXPECT_EQ(screen()->state().page, 1);
    EXPECT_TRUE(w.shows(QStringLiteral("park_counter_field")));
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("2/3"));
}

TEST_F(SummaryScreenTest, withoutAnOpenDraftTheDecisionStepShowsTheStoredDecisionAndAction)
{
    w.seedSession(Decision::test);
    store(completeTest());
    // The draft is closed and its action empty. The stored action must show all the same, and the
    // close-out must start at the decision and not resume.
    storeDraft(CloseDraft(NextAction(), QString(), false));
    w.open(standIns.views());
    EXPECT_EQ(screen()->state().step, Step::decision);
    EXPECT_FALSE(screen()->state().draftOpen);
    EXPECT_EQ(screen()->state().currentAction(), completeTest());
    auto* test = w.find<DecisionCard>(QStringLiteral("decision_test"));
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isSelected());
    EXPECT_FALSE(w.find<DecisionCard>(QStringLiteral("decision_build"))->isSelected());
}

// Without a decision it is unknown which fields the action needs, so even a complete action in an
// open draft cannot be resumed. The draft itself must stay in the store unchanged.
TEST_F(SummaryScreenTest, anOpenDraftWithoutADecisionIsNotResumed)
{
    w.seedSession(std::nullopt);
    storeDraft(CloseDraft(completeTest(), QStringLiteral("x"), true));
    w.open(standIns.views());
    EXPECT_EQ(screen()->state().step, Step::decision);
    EXPECT_FALSE(screen()->state().draftOpen);
    EXPECT_EQ(storedDraft(), CloseDraft(completeTest(), QStringLiteral("x"), true));
}

TEST_F(SummaryScreenTest, withoutViewsAfterTheActionACompleteCloseOutIsNotResumed)
{
    w.seedSession(Decision::test);
    store(completeTest());
    storeDraft(CloseDraft(NextAction(), QString(), true));
    // A flow that ends with the next action.
    w.open(CloseOutStepViews{});
    EXPECT_EQ(screen()->state().step, Step::decision);
    EXPECT_FALSE(screen()->state().draftOpen);
}

// --- The decision step ------------------------------------------------------------------------

TEST_F(SummaryScreenTest, aDecisionCardSavesTheDecisionAndEntersTheStepper)
{
    // The seeded session has an answer tagged as an assumption, so KILL has a second page asking
    // which one killed the idea. That is why the progress reads 1/2.
    w.seedSession();
    w.open(standIns.views());
    click(QStringLiteral("decision_kill"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    EXPECT_EQ(storedCanvas()->decision(), Decision::kill);
    // The whole list is compared, so a second tick of feedback for the same tap would fail as
    // well.
    EXPECT_EQ(w.haptics().played, std::vector<HapticFeedback>{HapticFeedback::selectionClick});
    EXPECT_TRUE(w.shows(QStringLiteral("reason_field")));
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("1/2"));
    // Nothing but the canvas was written.
    EXPECT_EQ(storedAction(), std::nullopt);
    EXPECT_EQ(storedDraft(), std::nullopt);
}

TEST_F(SummaryScreenTest, parkWithoutADateGetsTheReopenDefaultAndKeepsADateAlreadySet)
{
    // PARK proposes two weeks after today: 7 March plus 14 days is 21 March.
    w.seedSession();
    w.open(standIns.views());
    click(QStringLiteral("decision_park"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    EXPECT_EQ(screen()->state().dueDate, qm::Instant::local(2025, 3, 21));

    // TEST proposes a week ahead; PARK afterwards keeps it.
    click(QStringLiteral("action_back"));
    ASSERT_EQ(screen()->state().step, Step::decision);
    // The date proposed by PARK is removed so that TEST finds a blank and fills in its own, 7
    // March plus 7 days. Back on PARK, 14 March has to survive, which shows that the default fills
    // blanks and does not overwrite.
    screen()->flow().clearDueDate();
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    EXPECT_EQ(screen()->state().dueDate, qm::Instant::local(2025, 3, 14));
    EXPECT_TRUE(screen()->state().defaulted.count(ActionField::dueDate));
    screen()->flow().previous();
    click(QStringLiteral("decision_park"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    EXPECT_EQ(screen()->state().dueDate, qm::Instant::local(2025, 3, 14));
}

TEST_F(SummaryScreenTest, buildAndTestPrefillAndTagTheirFields)
{
    w.seedSession();
    w.open(standIns.views());
    click(QStringLiteral("decision_build"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    // No earlier session named an owner.
    EXPECT_EQ(screen()->state().text(ActionField::owner), QStringLiteral("คุณ"));
    // The defaulted set is what later tags the value on the review as one the player did not give.
    EXPECT_TRUE(screen()->state().defaulted.count(ActionField::owner));
    EXPECT_EQ(screen()->state().dueDate, qm::Instant::local(2025, 3, 21));
    // Confidence and basis are never proposed, so they are always asked.
    EXPECT_TRUE(screen()->state().buildPages.contains(ActionField::confidence));
    EXPECT_TRUE(screen()->state().buildPages.contains(ActionField::basis));
    // The owner is left out because its proposed value already passes. The pages are worked out
    // from the action with the proposals filled in, which the comparison with closePages()
    // confirms.
    EXPECT_FALSE(screen()->state().buildPages.contains(ActionField::owner));
    EXPECT_EQ(screen()->state().buildPages, closePages(Decision::build, screen()->state().currentAction()));
}

// --- The stepper ----------------------------------------------------------------------------

TEST_F(SummaryScreenTest, anUntouchedSliderRefusesUntilItIsMovedEvenBackToFifty)
{
    // The handle of an untouched slider rests at 50, yet the state holds no confidence and the
    // label shows a dash. The two must stay apart, or a resting handle would pass for an answer.
    w.seedSession(Decision::test);
    NextAction::Fields f = completeTest().fields();
    f.confidence.reset();
    store(NextAction(f));
    w.open(standIns.views());
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    // Confidence is the one field blanked, so it is the one page asked, followed by the review:
    // two in all, as the last progress check shows.
    ASSERT_EQ(screen()->state().buildPages, QList<ActionField>{ActionField::confidence});
    auto* slider = w.find<PercentSlider>(QStringLiteral("confidence_slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->position(), 50);
    EXPECT_EQ(shownText(QStringLiteral("confidence_value")), QStringLiteral("—"));

    click(QStringLiteral("action_next"));
    EXPECT_EQ(actionError(), fieldBlocker(Decision::test, ActionField::confidence, NextAction()));
    // The comparison above would also hold if both sides were empty, so the presence of a message
    // is checked on its own.
    EXPECT_TRUE(actionError().has_value());
    EXPECT_TRUE(w.shows(QStringLiteral("confidence_slider")));

    // A press at the middle of the track lands on 50, where it rested.
    const int x = int(std::lround(slider->width() / 2.0));
    // Press and release on one spot, without a move. Setting the value that the handle already
    // shows must still count as a choice, so the slider has to report more than changes of
    // position.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    CloseOutWorld::settle();
    EXPECT_EQ(screen()->state().confidence, 50);
    EXPECT_EQ(shownText(QStringLiteral("confidence_value")), QStringLiteral("50%"));
    EXPECT_EQ(actionError(), std::nullopt);
    click(QStringLiteral("action_next"));
    EXPECT_TRUE(w.shows(QStringLiteral("action_review")));
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("2/2"));
}

TEST_F(SummaryScreenTest, killWithTaggedAssumptionsStoresNoneOfTheseAsKilledBy)
{
    // KILL has no review page. With the reason and the assumption given, the second page is the
    // last one and its button saves.
    w.seedSession(Decision::kill);
    w.open(standIns.views());
    click(QStringLiteral("decision_kill"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    type(QStringLiteral("reason_field"), QStringLiteral("เกิดเดือนละครั้ง ไม่คุ้มสร้าง"));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(w.shows(QStringLiteral("killed_by_none")));
    // The chip's key ends in the answer's id, which is made from the session and the card, so the
    // test has to build it in the same way.
    EXPECT_TRUE(w.shows(QStringLiteral("killed_by_") + Answer::idFor(CloseOutWorld::kSession, QStringLiteral("build_01"))));
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("2/2"));

    // Nothing chosen yet: the page refuses.
    click(QStringLiteral("action_next"));
    EXPECT_EQ(actionError(), fieldBlocker(Decision::kill, ActionField::killedBy, screen()->state().currentAction()));
    // A tagged answer gives its trimmed text; "none of these" gives __none__.
    click(QStringLiteral("killed_by_") + Answer::idFor(CloseOutWorld::kSession, QStringLiteral("build_01")));
    EXPECT_EQ(screen()->state().killedBy, QStringLiteral("ลูกค้าจะยอมรอคำตอบหนึ่งวัน"));
    click(QStringLiteral("killed_by_none"));
    EXPECT_EQ(screen()->state().killedBy, QStringLiteral("__none__"));
    EXPECT_TRUE(w.find<ChoiceChip>(QStringLiteral("killed_by_none"))->isSelected());
    // A second tap keeps the choice.
    click(QStringLiteral("killed_by_none"));
    EXPECT_EQ(screen()->state().killedBy, QStringLiteral("__none__"));

    EXPECT_EQ(w.find<KitButton>(QStringLiteral("action_next"))->label(), QStringLiteral("บันทึก แล้วไปต่อ"));
    click(QStringLiteral("action_next"));
    // A saved KILL goes straight to the bridge step, whereas a saved BUILD or TEST goes to the
    // plan first.
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::bridge; }));
    ASSERT_TRUE(storedAction().has_value());
    EXPECT_EQ(storedAction()->killedBy(), QStringLiteral("__none__"));
    EXPECT_EQ(storedAction()->reason(), QStringLiteral("เกิดเดือนละครั้ง ไม่คุ้มสร้าง"));
    // No draft was opened on this visit, so none is written.
    EXPECT_EQ(storedDraft(), std::nullopt);
}

TEST_F(SummaryScreenTest, killWithoutTaggedAssumptionsHasOnlyTheReasonPage)
{
    // The session is written by hand because seedSession() would bring tagged answers with it.
    // With no assumption to choose from, the page asking what killed the idea drops out, and the
    // reason page is both first and last: 1/1, with the saving label.
    SoloSession::Fields s;
    s.id = CloseOutWorld::kSession;
    s.status = SessionStatus::completed;
    s.cardIds = {QStringLiteral("see_01")};
    qm::test::await(w.sessions().save(SoloSession(s)));
    w.open(standIns.views());
    click(QStringLiteral("decision_kill"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("1/1"));
    EXPECT_EQ(w.find<KitButton>(QStringLiteral("action_next"))->label(), QStringLiteral("บันทึก แล้วไปต่อ"));
    type(QStringLiteral("reason_field"), QStringLiteral("มีวิธีที่ง่ายกว่าแล้ว"));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::bridge; }));
}

TEST_F(SummaryScreenTest, aSavedBuildFillsTheCanvasAndGoesToThePlanWithItsReveal)
{
    // The seeded problem serves two checks: the review offers it as a seed, and the canvas must
    // still hold it after the save has filled in the other fields.
    w.seedSession(Decision::build, QStringLiteral("ทีมขายตอบลีดใหม่ช้าเกินไปจนลูกค้าหนีไป"));
    NextAction::Fields f = completeTest().fields();
    store(NextAction(f));
    w.open(standIns.views());
    click(QStringLiteral("decision_build"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    // Everything passes already: the stepper opens on its review, 1 of 1.
    EXPECT_TRUE(screen()->state().buildPages.isEmpty());
    EXPECT_TRUE(w.shows(QStringLiteral("action_review")));
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("1/1"));
    EXPECT_TRUE(w.shows(QStringLiteral("review_seed_problem")));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::plan; }));
    // The reveal is asked for on arriving from the save; the reduced-motion test further down
    // covers the opposite value.
    EXPECT_TRUE(screen()->state().showPlanReveal);
    EXPECT_TRUE(w.shows(QStringLiteral("stand_in_plan")));
    EXPECT_EQ(storedAction(), completeTest());
    const Opportunity canvas = *storedCanvas();
    // Saving the action also copies its role for the AI and its trimmed metric onto the canvas, so
    // one press changes two records that later steps read.
    EXPECT_EQ(canvas.aiRole(), completeTest().aiRole());
    EXPECT_EQ(canvas.successMetric(), completeTest().metric().trimmed());
    EXPECT_EQ(canvas.problem(), QStringLiteral("ทีมขายตอบลีดใหม่ช้าเกินไปจนลูกค้าหนีไป"));
}

TEST_F(SummaryScreenTest, theOwnerNamedInAnEarlierSessionIsProposedAsThePlayersOwn)
{
    w.seedSession();
    // The name is stored under another session's id and with blanks around it. It must come back
    // trimmed, "  Pim " as "Pim".
    NextAction::Fields earlier;
    earlier.owner = QStringLiteral("  Pim ");
    qm::test::await(saveNextAction(w.sessions(), QStringLiteral("s-earlier"), NextAction(earlier), w.clock()));
    w.open(standIns.views());
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    EXPECT_EQ(screen()->state().text(ActionField::owner), QStringLiteral("Pim"));
    EXPECT_TRUE(screen()->state().prefilled.count(ActionField::owner));
    EXPECT_FALSE(screen()->state().defaulted.count(ActionField::owner));
}

TEST_F(SummaryScreenTest, reviewRowsTellWhereValuesCameFromAndOpenTheirFieldForEditing)
{
    // With a complete action stored, the stepper has no field pages and opens on the review, from
    // which a single field can be opened.
    w.seedSession(Decision::test);
    store(completeTest());
    w.open(standIns.views());
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("action_review")); }));
    // Nothing was blank, so nothing was filled or defaulted.
    EXPECT_FALSE(w.shows(QStringLiteral("review_default_owner")));
    EXPECT_FALSE(w.shows(QStringLiteral("review_prefilled_experiment")));

    click(QStringLiteral("review_edit_owner"));
    EXPECT_EQ(screen()->state().editing, ActionField::owner);
    // While one field is being edited there is no position to count, so the progress shows the
    // word for editing, and both buttons lead back to the review.
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("แก้ไข"));
    EXPECT_EQ(w.find<KitButton>(QStringLiteral("action_back"))->label(), QStringLiteral("กลับไปหน้าทบทวน"));
    EXPECT_EQ(w.find<KitButton>(QStringLiteral("action_next"))->label(), QStringLiteral("เสร็จ กลับไปหน้าทบทวน"));
    // Back to the review keeps what was typed, unchecked.
    type(QStringLiteral("owner_field"), QStringLiteral("N"));
    click(QStringLiteral("action_back"));
    EXPECT_TRUE(w.shows(QStringLiteral("action_review")));
    // One letter is too short to pass as an owner, yet going back keeps it and shows no message.
    // The check is left to Next and to the save, so the state may hold values that do not pass.
    EXPECT_EQ(screen()->state().text(ActionField::owner), QStringLiteral("N"));
    EXPECT_EQ(actionError(), std::nullopt);
    // The save checks it again and opens it with its message.
    click(QStringLiteral("action_next"));
    EXPECT_EQ(screen()->state().editing, ActionField::owner);
    EXPECT_EQ(actionError(), fieldBlocker(Decision::test, ActionField::owner, screen()->state().currentAction()));
    type(QStringLiteral("owner_field"), QStringLiteral("Nok"));
    // In editing mode Next checks the one field and returns to the review; it does not save the
    // action.
    click(QStringLiteral("action_next"));
    EXPECT_TRUE(w.shows(QStringLiteral("action_review")));
}

TEST_F(SummaryScreenTest, prefilledAndDefaultedFieldsAreTaggedOnTheReview)
{
    w.seedSession(Decision::test);
    NextAction::Fields f = completeTest().fields();
    // Both blanks are ones the app can fill, so no page has to be asked and the stepper still
    // opens on the review.
    f.owner.clear();
    f.dueDate.reset();
    store(NextAction(f));
    w.open(standIns.views());
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("action_review")); }));
    EXPECT_TRUE(w.shows(QStringLiteral("review_default_owner")));
    EXPECT_TRUE(w.shows(QStringLiteral("review_default_dueDate")));
    // No earlier session named an owner, so the value is a default and must not carry the tag for
    // the player's own words.
    EXPECT_FALSE(w.shows(QStringLiteral("review_prefilled_owner")));
}

TEST_F(SummaryScreenTest, underReducedMotionTheSavedPlanSkipsItsReveal)
{
    w.seedSession(Decision::test);
    store(completeTest());
    // The setting is written and awaited before the screen opens, so that it already holds when
    // the save decides on the reveal.
    qm::test::await(w.container().notifier(appSettingsProvider).setReducedMotion(true));
    w.open(standIns.views());
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("action_review")); }));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::plan; }));
    EXPECT_FALSE(screen()->state().showPlanReveal);
}

TEST_F(SummaryScreenTest, aRefusedSaveOpensTheFirstFailingFieldForEditing)
{
    // With no action stored nearly everything is blank. Pressing Next would stop at the first
    // page, so the save is called on the flow directly to reach the check of the whole action.
    w.seedSession(Decision::test);
    w.open(standIns.views());
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    // The whole action is checked, as the review page's save does.
    qm::test::await(screen()->flow().saveAction());
    CloseOutWorld::settle();
    // The expected field is worked out from the current action, after the owner and date were
    // proposed, so the test does not depend on which field happens to come first.
    const std::optional<ActionField> first =
        firstBlockedField(Decision::test, screen()->state().currentAction(), !screen()->state().assumptions().isEmpty());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(screen()->state().editing, first);
    EXPECT_EQ(actionError(), fieldBlocker(Decision::test, *first, screen()->state().currentAction()));
    EXPECT_EQ(shownText(QStringLiteral("action_progress")), QStringLiteral("แก้ไข"));
    // A refused save must leave nothing behind, not even the parts that pass.
    EXPECT_EQ(storedAction(), std::nullopt);
}

TEST_F(SummaryScreenTest, theWorkedExampleWaitsForTheFieldAndStaysOnceShown)
{
    // The reason has to be typed first because the example belongs to the second page of PARK.
    w.seedSession(Decision::park);
    w.open(standIns.views());
    click(QStringLiteral("decision_park"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    type(QStringLiteral("reason_field"), QStringLiteral("เมื่อมีคนดูแลข้อมูลลูกค้า"));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(w.shows(QStringLiteral("park_counter_field")));
    // The pointer is kept while the text changes below, so the button has to be updated in place
    // and not rebuilt on typing.
    auto* show = w.find<QAbstractButton>(QStringLiteral("show_example"));
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(show->isEnabled());
    // Blanks do not count as an attempt, so the example stays locked until there is real text.
    type(QStringLiteral("park_counter_field"), QStringLiteral("   "));
    EXPECT_FALSE(show->isEnabled());
    type(QStringLiteral("park_counter_field"), QStringLiteral("ทีมแก้ด้วยสเปรดชีตได้"));
    EXPECT_TRUE(show->isEnabled());
    click(QStringLiteral("show_example"));
    EXPECT_TRUE(w.shows(QStringLiteral("worked_example")));
    // Emptying the field must not hide the example again: the text is a condition for opening it,
    // not for keeping it.
    type(QStringLiteral("park_counter_field"), QString());
    EXPECT_TRUE(w.shows(QStringLiteral("worked_example")));
}

TEST_F(SummaryScreenTest, theSelectedBasisSegmentUnselectsToEmpty)
{
    // Basis is the only blank, so its page is the first one shown.
    w.seedSession(Decision::test);
    NextAction::Fields f = completeTest().fields();
    f.basis.clear();
    store(NextAction(f));
    w.open(standIns.views());
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    ASSERT_TRUE(w.shows(QStringLiteral("basis_fact")));
    click(QStringLiteral("basis_assumption"));
    EXPECT_EQ(screen()->state().basis, QStringLiteral("assumption"));
    // A second tap takes this choice back, unlike the chips for what killed the idea, where it
    // changes nothing. The state then holds an empty text, which Next refuses like a basis not yet
    // chosen.
    click(QStringLiteral("basis_assumption"));
    EXPECT_EQ(screen()->state().basis, QString());
    click(QStringLiteral("action_next"));
    EXPECT_EQ(actionError(), fieldBlocker(Decision::test, ActionField::basis, screen()->state().currentAction()));
}

TEST_F(SummaryScreenTest, theDatePickerOffersYesterdayToAYearAheadAndCancelChangesNothing)
{
    // Works on the flow first to pin the offered range, then on the widgets to follow a cancelled
    // and a confirmed choice.
    w.seedSession(Decision::park);
    w.open(standIns.views());
    click(QStringLiteral("decision_park"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    // PARK has proposed 21 March. It is cleared so that the initial day comes from the range and
    // not from a value already set.
    screen()->flow().clearDueDate();
    CloseOutFlow::DueRange range = screen()->flow().dueRange();
    // Counted from 7 March 2025: the day before, the same day a year later, and as the opening day
    // one week ahead.
    EXPECT_EQ(range.first, QDate(2025, 3, 6));
    EXPECT_EQ(range.last, QDate(2026, 3, 7));
    EXPECT_EQ(range.initial, QDate(2025, 3, 14));
    // A stored date outside the offered days opens on the nearest one.
    screen()->flow().setPickedDue(QDate(2024, 1, 1));
    EXPECT_EQ(screen()->flow().dueRange().initial, QDate(2025, 3, 6));
    screen()->flow().setPickedDue(QDate(2027, 1, 1));
    EXPECT_EQ(screen()->flow().dueRange().initial, QDate(2026, 3, 7));

    // The dates set above are removed again, or the date page would already pass and the refusal
    // below could not be seen.
    screen()->flow().clearDueDate();
    type(QStringLiteral("reason_field"), QStringLiteral("เมื่อมีคนดูแลข้อมูลลูกค้า"));
    click(QStringLiteral("action_next"));
    type(QStringLiteral("park_counter_field"), QStringLiteral("ทีมขายแก้ด้วยสเปรดชีตได้แล้ว"));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(w.shows(QStringLiteral("due_field")));
    EXPECT_EQ(shownText(QStringLiteral("due_label")), QStringLiteral("กลับมาดูอีกครั้งวันที่ · REOPEN ON"));
    auto* field = w.find<DateField>(QStringLiteral("due_field"));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("date_picker")); }));
    // The 5th lies one day before the first offered day, so the picker shows it but does not let
    // it be chosen.
    EXPECT_FALSE(w.find<QWidget>(QStringLiteral("date_picker_day_2025-03-05"))->isEnabled());
    click(QStringLiteral("date_picker_cancel"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !w.shows(QStringLiteral("date_picker")); }));
    EXPECT_EQ(screen()->state().dueDate, std::nullopt);

    // Next is refused because cancelling left the date blank; the message then gives the confirmed
    // choice something to clear.
    click(QStringLiteral("action_next"));
    EXPECT_TRUE(actionError().has_value());
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("date_picker")); }));
    click(QStringLiteral("date_picker_day_2025-03-20"));
    click(QStringLiteral("date_picker_ok"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().dueDate.has_value(); }));
    EXPECT_EQ(screen()->state().dueDate, qm::Instant::local(2025, 3, 20));
    EXPECT_EQ(actionError(), std::nullopt);
    EXPECT_TRUE(w.shows(QStringLiteral("due_clear")));
    click(QStringLiteral("due_clear"));
    EXPECT_EQ(screen()->state().dueDate, std::nullopt);
    // The button for clearing is there just while a date is set.
    EXPECT_FALSE(w.shows(QStringLiteral("due_clear")));
}

// --- Ways out -------------------------------------------------------------------------------

TEST_F(SummaryScreenTest, closingTheStepperWritesAnOpenDraftAndGoesHomeWithoutADialog)
{
    // In the stepper, closing does not ask: what was typed goes into an open draft. The decision
    // step and the bridge step do show a dialog.
    w.seedSession(Decision::park);
    w.open(standIns.views());
    click(QStringLiteral("decision_park"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    type(QStringLiteral("reason_field"), QStringLiteral("เมื่อทีมมีคนดูแล"));
    // The back key closes as the close button does.
    QTest::keyClick(screen(), Qt::Key_Escape);
    ASSERT_TRUE(w.wentHome());
    const std::optional<CloseDraft> draft = storedDraft();
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->open());
    EXPECT_EQ(draft->action().reason(), QStringLiteral("เมื่อทีมมีคนดูแล"));
    // The date proposed by PARK is part of the draft too, although the player did not touch it.
    EXPECT_EQ(draft->action().dueDate(), qm::Instant::local(2025, 3, 21));
    // An unfinished action must stay in the draft. Stored as an action, it would count on the next
    // opening as the one that wins over the draft.
    EXPECT_EQ(storedAction(), std::nullopt);
}

TEST_F(SummaryScreenTest, theExitDialogStaysParksOrLeavesForLater)
{
    // One visit covers two of the three answers, since staying leaves the screen as it was.
    // Leaving for later ends the visit and has its own test.
    w.seedSession();
    w.open(standIns.views());
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("close_exit_dialog")); }));
    click(QStringLiteral("close_exit_stay"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !w.shows(QStringLiteral("close_exit_dialog")); }));
    EXPECT_EQ(screen()->state().step, Step::decision);
    // Staying is not a way out, so no draft may be written for it.
    EXPECT_EQ(storedDraft(), std::nullopt);

    click(QStringLiteral("page_close"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("close_exit_park")); }));
    click(QStringLiteral("close_exit_park"));
    // Parking from the dialog does not go home. It saves the decision, writes an open draft with
    // the proposed date and enters the stepper at the reason.
    ASSERT_TRUE(qm::test::runUntil([this] { return storedDraft().has_value(); }));
    EXPECT_EQ(screen()->state().step, Step::nextAction);
    EXPECT_TRUE(w.shows(QStringLiteral("reason_field")));
    EXPECT_EQ(storedCanvas()->decision(), Decision::park);
    EXPECT_TRUE(storedDraft()->open());
    EXPECT_EQ(storedDraft()->action().dueDate(), qm::Instant::local(2025, 3, 21));
}

TEST_F(SummaryScreenTest, laterFromTheExitDialogWritesAnOpenDraftAndGoesHome)
{
    w.seedSession();
    w.open(standIns.views());
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("close_exit_later")); }));
    click(QStringLiteral("close_exit_later"));
    ASSERT_TRUE(w.wentHome());
    ASSERT_TRUE(storedDraft().has_value());
    EXPECT_TRUE(storedDraft()->open());
    // Leaving for later must not settle the question: the canvas is there but still carries no
    // decision. On the next opening such a draft is not resumed.
    EXPECT_EQ(storedCanvas()->decision(), std::nullopt);
}

TEST_F(SummaryScreenTest, aFailedWriteOnTheWayOutKeepsThePlayerOnTheStep)
{
    w.seedSession(Decision::park);
    w.open(standIns.views());
    click(QStringLiteral("decision_park"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    // Set after the decision was saved, so that the write which fails is the one of the draft on
    // the way out.
    w.sessions().failWrite();
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(qm::test::runUntil([this] { return SnackBarHost::of(w.window())->current() != nullptr; }));
    EXPECT_EQ(SnackBarHost::of(w.window())->current()->text(), QStringLiteral("Could not save. Try again."));
    // The place, the step and the store are checked together: without a stored draft, going home
    // would lose what the player typed.
    EXPECT_EQ(w.location(), QStringLiteral("/summary/") + CloseOutWorld::kSession);
    EXPECT_EQ(screen()->state().step, Step::nextAction);
    EXPECT_EQ(storedDraft(), std::nullopt);
    // The next press goes through.
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(w.wentHome());
    EXPECT_TRUE(storedDraft()->open());
}

TEST_F(SummaryScreenTest, aFailedDecisionSaveStaysOnTheDecisionStep)
{
    w.seedSession();
    w.open(standIns.views());
    // Armed before the tap, so the failing write is the decision's own. The step may change only
    // after that write succeeded.
    w.sessions().failWrite();
    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return SnackBarHost::of(w.window())->current() != nullptr; }));
    EXPECT_EQ(SnackBarHost::of(w.window())->current()->text(), QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(screen()->state().step, Step::decision);
}

TEST_F(SummaryScreenTest, aSavedActionWithNoStepViewLeftKeepsTheDraftOpenAndGoesHome)
{
    w.seedSession(Decision::kill);
    // No view follows the stepper, so the save has nowhere to go on to and the screen leaves for
    // home.
    w.open(CloseOutStepViews{});
    click(QStringLiteral("decision_kill"));
    ASSERT_TRUE(qm::test::runUntil([this] { return screen()->state().step == Step::nextAction; }));
    type(QStringLiteral("reason_field"), QStringLiteral("มีวิธีที่ง่ายกว่าแล้ว"));
    click(QStringLiteral("action_next"));
    click(QStringLiteral("killed_by_none"));
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(w.wentHome());
    EXPECT_EQ(storedAction()->killedBy(), QStringLiteral("__none__"));
    ASSERT_TRUE(storedDraft().has_value());
    // The bridge line was not asked for, so the close-out is not finished and the draft has to
    // remain open for a later visit.
    EXPECT_TRUE(storedDraft()->open());
}

// --- The bridge-exit dialog -----------------------------------------------------------------

class BridgeExitTest : public SummaryScreenTest {
protected:
    // A KILL whose action is saved, on the bridge step.
    void openOnBridge()
    {
        // The action is complete and no bridge line is stored, which makes the open draft resume
        // on the bridge step. Closing there brings up the dialog, and the helper returns with it
        // showing. The caller goes on even if an assertion in here failed.
        w.seedSession(Decision::kill);
        NextAction::Fields f;
        f.reason = QStringLiteral("มีวิธีที่ง่ายกว่าแล้ว");
        f.killedBy = QStringLiteral("__none__");
        store(NextAction(f));
        storeDraft(CloseDraft(NextAction(f), QString(), true));
        w.open(standIns.views());
        ASSERT_EQ(screen()->state().step, Step::bridge);
        click(QStringLiteral("page_close"));
        ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("bridge_exit_dialog")); }));
    }
};

TEST_F(BridgeExitTest, aShortLineIsRefusedUntilThePlayerTypes)
{
    openOnBridge();
    type(QStringLiteral("bridge_exit_field"), QStringLiteral("สั้นไป"));
    click(QStringLiteral("bridge_exit_save"));
    EXPECT_TRUE(w.shows(QStringLiteral("bridge_exit_dialog")));
    auto* error = w.find<ValidationLine>(QStringLiteral("bridge_exit_error"));
    ASSERT_NE(error, nullptr);
    // The dialog must apply the same rule as bridgeBlocker(), so the message is taken from there
    // and not written out.
    EXPECT_EQ(error->message(), bridgeBlocker(QStringLiteral("สั้นไป")));
    type(QStringLiteral("bridge_exit_field"), QStringLiteral("สั้นไปนิด"));
    // Typing clears the message at once; the line is judged again on the next save.
    EXPECT_EQ(error->message(), std::nullopt);
    EXPECT_EQ(w.location(), QStringLiteral("/summary/") + CloseOutWorld::kSession);
}

TEST_F(BridgeExitTest, laterKeepsTheTrimmedLineInTheOpenDraft)
{
    openOnBridge();
    type(QStringLiteral("bridge_exit_field"), QStringLiteral("  สั้น  "));
    click(QStringLiteral("bridge_exit_later"));
    ASSERT_TRUE(w.wentHome());
    // The whole draft is compared: the saved action, the line without its blanks, and the open
    // flag. Later accepts a line that Save would refuse, since it is not stored as the bridge
    // line, as the next check shows.
    EXPECT_EQ(storedDraft(), CloseDraft(*storedAction(), QStringLiteral("สั้น"), true));
    EXPECT_EQ(qm::test::await(w.container().readFuture(sessionBridgeProvider(CloseOutWorld::kSession))), QString());
}

TEST_F(BridgeExitTest, anAcceptedLineIsSavedAndFinishesTheDraft)
{
    openOnBridge();
    type(QStringLiteral("bridge_exit_field"), QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
    click(QStringLiteral("bridge_exit_save"));
    ASSERT_TRUE(w.wentHome());
    // The provider may still hold the blank line it gave when the screen opened, so it is dropped
    // before the store is read through it.
    w.container().invalidate(sessionBridgeProvider(CloseOutWorld::kSession));
    EXPECT_EQ(qm::test::await(w.container().readFuture(sessionBridgeProvider(CloseOutWorld::kSession))),
              QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
    ASSERT_TRUE(storedDraft().has_value());
    // A KILL has no prompt inputs to fill, so the bridge line was the last thing open and saving
    // it closes the draft.
    EXPECT_FALSE(storedDraft()->open());
}

TEST_F(BridgeExitTest, stayingWritesNothing)
{
    openOnBridge();
    // Taken after the dialog opened, so the comparison covers what staying does and nothing before
    // it.
    const std::optional<CloseDraft> before = storedDraft();
    click(QStringLiteral("bridge_exit_stay"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !w.shows(QStringLiteral("bridge_exit_dialog")); }));
    EXPECT_EQ(screen()->state().step, Step::bridge);
    EXPECT_EQ(storedDraft(), before);
}

TEST_F(SummaryScreenTest, aBridgeLineSavedWhilePromptInputsAreMissingKeepsTheDraftOpen)
{
    // The counterpart to the accepted line above: a TEST also needs its prompt inputs, and the
    // session was seeded without a problem. The line is saved, but the draft must stay open.
    w.seedSession(Decision::test);
    store(completeTest());
    storeDraft(CloseDraft(completeTest(), QString(), true));
    w.open(standIns.views());
    ASSERT_EQ(screen()->state().step, Step::bridge);
    // Checked up front, because with nothing missing the draft would be finished and the last
    // expectation would test another case.
    ASSERT_FALSE(screen()->state().missingInputs().isEmpty());
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("bridge_exit_field")); }));
    type(QStringLiteral("bridge_exit_field"), QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
    click(QStringLiteral("bridge_exit_save"));
    ASSERT_TRUE(w.wentHome());
    EXPECT_TRUE(storedDraft()->open());
}

TEST_F(SummaryScreenTest, leavingTheSummaryWritesAHalfTypedPromptInputToTheCanvasAndKeepsTheDraftOpen)
{
    w.seedSession(Decision::test);
    store(completeTest());
    storeBridge(QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
    storeDraft(CloseDraft(completeTest(), QString(), true));
    w.open(standIns.views());
    ASSERT_EQ(screen()->state().step, Step::summary);
    ASSERT_TRUE(screen()->state().missingInputs().contains(PromptInput::problem));
    // What the summary step asks and the player began to type.
    ASSERT_EQ(screen()->state().prompt.focusedInput, PromptInput::problem);
    screen()->flow().setPromptInput(QStringLiteral("  ลีดรอนาน  "));
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(w.wentHome());
    // Leaving writes the trimmed text to the canvas even though the player did not confirm it.
    EXPECT_EQ(storedCanvas()->problem(), QStringLiteral("ลีดรอนาน"));
    EXPECT_TRUE(storedDraft()->open());
    // The check before leaving is for leaving with nothing missing: no prompt is stored.
    EXPECT_EQ(storedPrompt(), std::nullopt);
}

TEST_F(SummaryScreenTest, leavingTheSummaryWithNothingMissingFinishesTheDraft)
{
    // KILL, a complete action and a stored bridge line leave nothing to ask, so closing the
    // summary marks the draft as finished. The draft stays in the store with its open flag off and
    // is not deleted.
    w.seedSession(Decision::kill);
    NextAction::Fields f;
    f.reason = QStringLiteral("มีวิธีที่ง่ายกว่าแล้ว");
    f.killedBy = QStringLiteral("__none__");
    store(NextAction(f));
    storeBridge(QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน"));
    storeDraft(CloseDraft(NextAction(f), QString(), true));
    w.open(standIns.views());
    ASSERT_EQ(screen()->state().step, Step::summary);
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(w.wentHome());
    EXPECT_FALSE(storedDraft()->open());
    // A KILL has no prompt to keep.
    EXPECT_EQ(storedPrompt(), std::nullopt);
}

} // namespace
} // namespace qm::test
