// The bridge and summary steps of the close-out on a real store: the bridge
// line, the page of each decision, the prompt inputs and the first prompt,
// the Markdown's copy and export, and a whole close-out from the decision on.

#include "closeout_world.h"
#include "support/manual_animations.h"

#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_views.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/closeout/bridge_line_store.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_store.h"
#include "features/closeout/prompt_input.h"
#include "features/solo/closeout/action_page_copy.h"
#include "features/solo/closeout/label_value_row.h"
#include "features/solo/closeout/prompt_flow.h"
#include "features/summary/markdown_export.h"
#include "features/summary/summary_store.h"
#include "features/summary/prompt_diff.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace qm::test {
namespace {

using Step = SummaryScreen::Step;

// Seeded as the session's problem and, where a canvas is seeded, as that canvas's problem too. The
// headline, the gate's proposal and the Markdown title are all compared with this one string.
const QString kProblem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า 3 วันทุกสัปดาห์");
// Has well over the twelve visible characters a bridge line needs, so typing it and saving moves
// on to the summary unless the write fails.
const QString kBridge = QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้าน");

// A TEST action that passes every rule.
NextAction completeTest()
{
    // Tests depend on these exact values: the due date reads back as "14 Mar", and exampleIo is
    // what the nudge looks for in an edited prompt. A changed text here must also change in the
    // rows and Markdown expectations that spell it out.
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

// Build shares the TEST action, while park and kill fill just the fields their own pages need. The
// result is what a decided session would already have stored, so a close-out seeded with it does
// not stop at the action pages.
NextAction completeFor(Decision decision)
{
    NextAction::Fields f;
    switch (decision) {
    case Decision::build:
    case Decision::test: return completeTest();
    case Decision::park:
        f.reason = QStringLiteral("เมื่อทีมมีคนดูแลข้อมูลลูกค้า");
        f.parkCounter = QStringLiteral("ทีมขายแก้ด้วยสเปรดชีตได้แล้ว ไม่มีใครบ่น");
        f.dueDate = qm::Instant::local(2025, 3, 21);
        break;
    case Decision::kill:
        f.reason = QStringLiteral("มีวิธีที่ง่ายกว่าแล้ว");
        // A marker for "no assumption", not text to show: the summary rows render it as "None of
        // the tagged assumptions".
        f.killedBy = QStringLiteral("__none__");
        break;
    }
    // Reached by park and kill; build and test have already returned from inside the switch.
    return NextAction(f);
}

// Googletest builds a new fixture for each test, so each one starts with its own store, clock,
// share sheet and screen. Tests seed first and open afterwards, because the screen picks its
// starting step from what the store holds; then they drive widgets by key and check both the
// screen and the stored records. The table tests that need several sessions build a local
// CloseOutWorld per case instead of using w.
class CloseOutStepsTest : public ::testing::Test {
protected:
    // Presses a button by key and lets the result arrive. The assertions end this helper, not the
    // calling test, so after a missing or disabled button the test is marked failed but carries on
    // with its next line. A store write may still need a runUntil after it.
    void click(const QString& key)
    {
        // Settling before the lookup matters as much as after the press: work still pending from
        // an earlier step may change which widgets exist, and the pointer must come from the
        // present page.
        CloseOutWorld::settle();
        auto* button = w.find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        CloseOutWorld::settle();
    }

    // Replaces the field's whole text in one go rather than adding to it or sending keys. Typing
    // "ab" and then "c" leaves "c".
    void type(const QString& key, const QString& text)
    {
        CloseOutWorld::settle();
        auto* field = w.find<QPlainTextEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setPlainText(text);
        CloseOutWorld::settle();
    }

    // A missing field gives a marker such as "<missing bridge_field>" instead of ending the test,
    // so a failed comparison prints which key was not there.
    QString fieldText(const QString& key)
    {
        auto* field = w.find<QPlainTextEdit>(key);
        return field ? field->toPlainText() : QStringLiteral("<missing %1>").arg(key);
    }

    QString shownText(const QString& key)
    {
        auto* text = w.find<KitText>(key);
        return text ? text->text() : QStringLiteral("<missing %1>").arg(key);
    }

    // An absent line and a line without a message both give nullopt. Expecting nullopt therefore
    // means "no error shown", and does not prove that the line exists.
    std::optional<QString> lineMessage(const QString& key)
    {
        auto* line = w.find<ValidationLine>(key);
        return line ? line->message() : std::nullopt;
    }

    // Gives an empty string when no bar is up, which lets tests wait for a report by polling until
    // the text is not empty.
    QString snack()
    {
        SnackBar* bar = SnackBarHost::of(w.window())->current();
        return bar ? bar->text() : QString();
    }

    // The close-out keeps its bridge, prompt, action and draft as insights under reserved card ids
    // such as "__bridge__". Reading them back from the store, not from screen state, is what shows
    // that a write really happened.
    QList<Insight> stored(const QString& cardId)
    {
        QList<Insight> found;
        for (const Insight& insight : qm::test::await(w.sessions().insightsFor(CloseOutWorld::kSession))) {
            if (insight.cardId() == cardId)
                found << insight;
        }
        return found;
    }
    // No draft and a draft that cannot be decoded both give nullopt. Tests that go straight to
    // open() rely on having seeded a draft before.
    std::optional<CloseDraft> storedDraft()
    {
        const QList<Insight> drafts = stored(QStringLiteral("__close_draft__"));
        return drafts.isEmpty() ? std::nullopt : CloseDraft::tryDecode(drafts.first().text());
    }
    // Requires the session to have a canvas: value() on an empty result throws. Each call reads
    // the store again, so a canvas fetched before a save does not follow later changes.
    Opportunity storedCanvas()
    {
        return qm::test::await(w.sessions().opportunityForSession(CloseOutWorld::kSession)).value();
    }

    // The session's canvas: every prompt input passes unless blanked.
    void seedCanvas(std::optional<Decision> decision, const QStringList& blank = {})
    {
        // Builds a full canvas first and blanks afterwards, so a test names just the inputs it
        // wants missing. Its role and metric come from completeTest(), keeping the canvas in line
        // with the stored action.
        Opportunity::Fields o;
        o.id = QStringLiteral("opp-1");
        o.sessionId = CloseOutWorld::kSession;
        o.problem = kProblem;
        o.user = QStringLiteral("เซลส์ทีมเล็ก");
        o.aiRole = completeTest().aiRole();
        o.data = QStringLiteral("ไฟล์ export จาก CRM 90 วัน");
        o.risk = QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ");
        o.successMetric = completeTest().metric();
        o.decision = decision;
        o.createdAt = w.clock().now();
        o.updatedAt = w.clock().now();
        Opportunity canvas(o);
        // The names are canvas field keys as withField takes them. Blanking "data" and "risk"
        // leaves the remaining prompt inputs passing, and the gate then counts two missing.
        for (const QString& key : blank)
            canvas = canvas.withField(key, QString());
        w.seed(canvas.fields());
    }

    // A decided session whose close-out resumes on its summary step.
    void openOnSummary(Decision decision, const QStringList& blank = {}, const NextAction& action = {})
    {
        // Everything is written before open(). Decision, action, bridge line and draft together
        // are what make the close-out resume on its summary.
        w.seedSession(decision, kProblem);
        seedCanvas(decision, blank);
        // The default argument is an empty action, which stands for "use the usual one for this
        // decision". An empty action can therefore not be seeded through this helper.
        const NextAction stored = action.isEmpty() ? completeFor(decision) : action;
        qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, stored, w.clock()));
        // This record separates the two helpers: openOnBridge stores the same decision, canvas,
        // action and draft without a bridge line, and lands on the bridge step.
        qm::test::await(saveSessionBridge(w.sessions(), DeckId::prove, CloseOutWorld::kSession, kBridge, w.clock()));
        // The draft is seeded as still open, so that a later check of open() being false shows
        // that the step under test finished it.
        qm::test::await(saveCloseDraft(w.sessions(), CloseOutWorld::kSession, CloseDraft(stored, QString(), true),
                                       w.clock()));
        w.open();
        ASSERT_EQ(w.screen()->state().step, Step::summary);
        ASSERT_TRUE(w.shows(QStringLiteral("summary_step")));
    }

    // A decided session whose close-out resumes on its bridge step.
    void openOnBridge(Decision decision, const QStringList& blank = {})
    {
        // Same order as openOnSummary, with the bridge line left out so that it is the next thing
        // to ask for.
        w.seedSession(decision, kProblem);
        seedCanvas(decision, blank);
        qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, completeFor(decision), w.clock()));
        qm::test::await(saveCloseDraft(w.sessions(), CloseOutWorld::kSession,
                                       CloseDraft(completeFor(decision), QString(), true), w.clock()));
        w.open();
        ASSERT_EQ(w.screen()->state().step, Step::bridge);
        ASSERT_TRUE(w.shows(QStringLiteral("bridge_step")));
    }

    // One per test, shared by the helpers above and used directly by the tests for the clock,
    // haptics, share sheet and write failures.
    CloseOutWorld w;
};

// --- The bridge step --------------------------------------------------------------------------

TEST_F(CloseOutStepsTest, theBridgeStepNamesTheMostExercisedDecksPrinciple)
{
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> answers; // card, content
        DeckId deck;
    };
    // A seeded session starts with one answer each in see, build and prove. Adding see_02 makes
    // the counts see 2, build 1, prove 1, so see wins. The blank case overwrites the three seeded
    // answers with spaces, nothing and a newline; none of these counts as exercise, and with no
    // deck exercised the step falls back to think.
    const std::vector<Case> cases{
        // see, build and prove once each: the tie goes to the later deck.
        {"tie", {}, DeckId::prove},
        {"see twice", {{QStringLiteral("see_02"), QStringLiteral("ลูกค้าโทรมาถามซ้ำ")}}, DeckId::see},
        {"all blank",
         {{QStringLiteral("see_01"), QStringLiteral("  ")},
          {QStringLiteral("build_01"), QString()},
          {QStringLiteral("prove_01"), QStringLiteral("\n")}},
         DeckId::think},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per case, since answers stored for one case would be counted in the next.
        CloseOutWorld world;
        world.seedSession(Decision::kill, kProblem);
        for (const auto& [card, content] : c.answers)
            world.answer(card, content, QString());
        qm::test::await(saveNextAction(world.sessions(), CloseOutWorld::kSession, completeFor(Decision::kill),
                                       world.clock()));
        // Kill is used throughout because the decision does not matter here; the principle depends
        // on the answers.
        qm::test::await(saveCloseDraft(world.sessions(), CloseOutWorld::kSession,
                                       CloseDraft(completeFor(Decision::kill), QString(), true), world.clock()));
        world.open();
        ASSERT_EQ(world.screen()->state().step, Step::bridge);
        auto* caption = world.find<KitText>(QStringLiteral("bridge_deck"));
        ASSERT_NE(caption, nullptr);
        // Checked against the deck's value name in capitals, the form in which the caption shows
        // it.
        EXPECT_EQ(caption->text(), valueName(c.deck).toUpper());
        EXPECT_TRUE(world.shows(QStringLiteral("bridge_principle")));
    }
}

TEST_F(CloseOutStepsTest, aBridgeLineNeedsTwelveVisibleCharactersAndTypingClearsTheError)
{
    openOnBridge(Decision::kill);
    const QString eleven = QStringLiteral("abcdefghijk");
    // Spaces do not count. The third text is 21 characters long but has 11 visible ones, so it is
    // refused just like the plain eleven, and six spaces count as zero.
    for (const QString& refused : {eleven, QStringLiteral("      "), QStringLiteral("a b c d e f g h i j k")}) {
        type(QStringLiteral("bridge_field"), refused);
        click(QStringLiteral("bridge_save"));
        // The expected message comes from the rule itself, so its wording may change freely. The
        // next check is needed because two empty results would also compare equal.
        EXPECT_EQ(lineMessage(QStringLiteral("bridge_error")), bridgeBlocker(refused));
        EXPECT_TRUE(lineMessage(QStringLiteral("bridge_error")).has_value());
        EXPECT_EQ(w.screen()->state().step, Step::bridge);
        // The added space leaves the line just as short as before. The error must go because the
        // text was edited, not because it became acceptable.
        type(QStringLiteral("bridge_field"), refused + u' ');
        EXPECT_EQ(lineMessage(QStringLiteral("bridge_error")), std::nullopt);
    }
    // Checked after all three refusals: a refused line neither reaches the store nor plays a
    // haptic.
    EXPECT_TRUE(stored(QStringLiteral("__bridge__")).isEmpty());
    EXPECT_TRUE(w.haptics().played.empty());

    // One more letter makes exactly twelve, the smallest line that passes.
    type(QStringLiteral("bridge_field"), eleven + u'l');
    click(QStringLiteral("bridge_save"));
    // The step changes after the store write has completed, so the test waits for it instead of
    // reading the state right after the press.
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::summary; }));
    const QList<Insight> bridges = stored(QStringLiteral("__bridge__"));
    ASSERT_EQ(bridges.size(), 1);
    // The id is derived from the session, so a session has one bridge record and saving again
    // overwrites it.
    EXPECT_EQ(bridges.first().id(), sessionBridgeId(CloseOutWorld::kSession));
    EXPECT_TRUE(bridges.first().pinned());
    // A containment check, because the record carries more than the typed words:
    // BridgeLine::tryDecode also gets the deck back from it.
    EXPECT_TRUE(bridges.first().text().contains(QStringLiteral("abcdefghijkl")));
    // Comparing the whole list proves a single heavy impact for the successful save, with nothing
    // left over from the refused tries.
    EXPECT_EQ(w.haptics().played, std::vector<HapticFeedback>{HapticFeedback::heavyImpact});
}

TEST_F(CloseOutStepsTest, savingTheBridgeOfAKillFinishesTheDraftAndOpensTheSummaryWithoutAPrompt)
{
    // A kill asks for no prompt inputs and offers no prompt, so the bridge line is the last thing
    // owed and saving it can finish the draft.
    openOnBridge(Decision::kill);
    type(QStringLiteral("bridge_field"), kBridge);
    click(QStringLiteral("bridge_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("summary_step")); }));
    ASSERT_TRUE(storedDraft().has_value());
    EXPECT_FALSE(storedDraft()->open());
    EXPECT_FALSE(w.shows(QStringLiteral("prompt_input_gate")));
    EXPECT_FALSE(w.shows(QStringLiteral("prompt_draft")));
}

TEST_F(CloseOutStepsTest, savingTheBridgeWithPromptInputsMissingKeepsTheDraftOpenAndAsksTheFirst)
{
    // With two inputs blank the count line must say two, and data takes the focus because it is
    // asked before risk.
    openOnBridge(Decision::test, {QStringLiteral("data"), QStringLiteral("risk")});
    type(QStringLiteral("bridge_field"), kBridge);
    click(QStringLiteral("bridge_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("summary_step")); }));
    // The summary is already on screen, but the close-out still owes two inputs, so its draft must
    // not be finished yet.
    EXPECT_TRUE(storedDraft()->open());
    EXPECT_TRUE(w.shows(QStringLiteral("prompt_input_gate")));
    EXPECT_EQ(w.screen()->state().prompt.focusedInput, PromptInput::data);
    EXPECT_EQ(shownText(QStringLiteral("prompt_input_count")), QStringLiteral("YOUR FIRST PROMPT · ขาดอีก 2 อย่าง"));
}

TEST_F(CloseOutStepsTest, aFailedBridgeWriteIsReportedAndTheStepStays)
{
    openOnBridge(Decision::park);
    type(QStringLiteral("bridge_field"), kBridge);
    // Makes a single write fail: the second press further down succeeds without any reset.
    w.sessions().failWrite();
    click(QStringLiteral("bridge_save"));
    // Waits for the report, not for the step, since the step is expected to stay the same and
    // would give nothing to wait on.
    ASSERT_TRUE(qm::test::runUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(w.screen()->state().step, Step::bridge);
    // The impact belongs to a completed save, so a failed one must stay silent.
    EXPECT_TRUE(w.haptics().played.empty());
    // The typed line has to survive the failure, because the second press saves it without typing
    // it again.
    EXPECT_EQ(fieldText(QStringLiteral("bridge_field")), kBridge);
    // Saving again goes through and replaces nothing but the one record.
    click(QStringLiteral("bridge_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::summary; }));
    EXPECT_EQ(stored(QStringLiteral("__bridge__")).size(), 1);
}

// --- What the summary shows for each decision ------------------------------------------------------

TEST_F(CloseOutStepsTest, theSummaryShowsEachDecisionsSections)
{
    // canvasComplete is the input of a case; the other flags say which parts the summary must
    // show.
    struct Case {
        Decision decision;
        bool canvasComplete;
        bool gate;
        bool editor;
        bool opportunityCanvas;
    };
    // For build and test the gate and the editor exclude each other: a missing input shows the
    // gate, a complete canvas the editor. Park and kill show neither, whatever the canvas holds.
    const std::vector<Case> cases{
        {Decision::build, true, false, true, true},   {Decision::build, false, true, false, true},
        {Decision::test, true, false, true, true},    {Decision::test, false, true, false, true},
        {Decision::park, true, false, false, false},  {Decision::park, false, false, false, false},
        {Decision::kill, true, false, false, false},  {Decision::kill, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(valueName(c.decision).toStdString() + (c.canvasComplete ? " complete" : " missing"));
        CloseOutWorld world;
        world.seedSession(c.decision, kProblem);
        // Set up by hand because seedCanvas works on the fixture's own world. The user field stays
        // unset even in the complete cases, and the editor is still expected, so it does not hold
        // up the prompt.
        Opportunity::Fields o;
        o.id = QStringLiteral("opp-1");
        o.sessionId = CloseOutWorld::kSession;
        o.problem = kProblem;
        o.aiRole = completeTest().aiRole();
        // The one input that varies. Leaving it empty is enough to bring up the gate for build and
        // test.
        o.data = c.canvasComplete ? QStringLiteral("ไฟล์ export จาก CRM 90 วัน") : QString();
        o.risk = QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ");
        o.successMetric = completeTest().metric();
        o.decision = c.decision;
        world.seed(o);
        qm::test::await(saveNextAction(world.sessions(), CloseOutWorld::kSession, completeFor(c.decision), world.clock()));
        // Stored for each decision, as the summary is not reached without a bridge line.
        qm::test::await(saveSessionBridge(world.sessions(), DeckId::prove, CloseOutWorld::kSession, kBridge, world.clock()));
        qm::test::await(saveCloseDraft(world.sessions(), CloseOutWorld::kSession,
                                       CloseDraft(completeFor(c.decision), QString(), true), world.clock()));
        world.open();
        ASSERT_EQ(world.screen()->state().step, Step::summary);
        auto* headline = world.find<KitText>(QStringLiteral("summary_headline"));
        ASSERT_NE(headline, nullptr);
        EXPECT_EQ(headline->text(), kProblem);
        EXPECT_TRUE(world.shows(QStringLiteral("decision_banner")));
        EXPECT_TRUE(world.shows(QStringLiteral("summary_field_problem")));
        EXPECT_EQ(world.shows(QStringLiteral("prompt_input_gate")), c.gate);
        EXPECT_EQ(world.shows(QStringLiteral("prompt_draft")), c.editor);
        if (c.editor) {
            // The editor grows with the composed prompt: its last section is
            // shown, nothing left to scroll inside it.
            auto* editor = world.find<GrowingTextField>(QStringLiteral("prompt_draft"));
            ASSERT_NE(editor, nullptr);
            EXPECT_TRUE(editor->text().contains(QStringLiteral("# Done when")));
            // Taller than eight lines shows that the field really grew; a scroll maximum of zero
            // then shows that it grew far enough for the whole text.
            EXPECT_GT(editor->height(), editor->heightForLines(8));
            EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0);
        }
        EXPECT_EQ(world.shows(QStringLiteral("open_opportunity_canvas")), c.opportunityCanvas);
        for (const char* key : {"summary_copy", "summary_export", "summary_edit_canvas", "summary_ideas"})
            EXPECT_TRUE(world.shows(QString::fromLatin1(key))) << key;
        // The offer to open a blank canvas must stay away here, since even the incomplete canvas
        // has a problem and other fields filled.
        EXPECT_FALSE(world.shows(QStringLiteral("summary_empty_canvas")));
    }
}

TEST_F(CloseOutStepsTest, theNextActionRowsReadAsTheDecisionNamesThem)
{
    struct Case {
        Decision decision;
        NextAction action;
        QStringList rows;
    };
    NextAction::Fields kill = completeFor(Decision::kill).fields();
    NextAction::Fields test = completeTest().fields();
    // Differs from the 60 and "fact" of completeTest(), so the last two rows can be right only if
    // they come from the action stored for this case.
    test.confidence = 70;
    test.basis = QStringLiteral("assumption");
    const std::vector<Case> cases{
        {Decision::park, completeFor(Decision::park),
         {QStringLiteral("Reopen on: 21 Mar"), QStringLiteral("Reopen when: เมื่อทีมมีคนดูแลข้อมูลลูกค้า"),
          QStringLiteral("Against reopening: ทีมขายแก้ด้วยสเปรดชีตได้แล้ว ไม่มีใครบ่น")}},
        {Decision::kill, NextAction(kill),
         {QStringLiteral("Why: มีวิธีที่ง่ายกว่าแล้ว"), QStringLiteral("Killed by: None of the tagged assumptions")}},
        {Decision::test, NextAction(test),
         {QStringLiteral("Experiment: Score 200 leads by hand and compare"), QStringLiteral("Owner: Nok"),
          QStringLiteral("Due: 14 Mar"), QStringLiteral("Metric: Reply time under 1 day for 80% of leads"),
          QStringLiteral("Pre-mortem: The sales team ignores the score after one week"),
          QStringLiteral("Example: Input: lead form from ACME → Output: score High with a reason"),
          QStringLiteral("AI does: อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์"), QStringLiteral("Confidence: 70%"),
          QStringLiteral("Rests on: An assumption I am making")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(valueName(c.decision).toStdString());
        CloseOutWorld world;
        // No canvas is seeded, which is why the blank-canvas offer is expected at the end of the
        // case.
        world.seedSession(c.decision, kProblem);
        qm::test::await(saveNextAction(world.sessions(), CloseOutWorld::kSession, c.action, world.clock()));
        qm::test::await(saveSessionBridge(world.sessions(), DeckId::prove, CloseOutWorld::kSession, kBridge, world.clock()));
        qm::test::await(saveCloseDraft(world.sessions(), CloseOutWorld::kSession, CloseDraft(c.action, QString(), true),
                                       world.clock()));
        world.open();
        ASSERT_EQ(world.screen()->state().step, Step::summary);
        QStringList rows;
        // The accessible name joins label and value as "Owner: Nok", so one string per row covers
        // both.
        for (LabelValueRow* row : world.screen()->stepView()->findChildren<LabelValueRow*>())
            rows << row->accessibleName();
        // Comparing whole lists also catches a row that is extra, missing or out of order.
        EXPECT_EQ(rows, c.rows);
        // A blank canvas offers to open it.
        EXPECT_TRUE(world.shows(QStringLiteral("summary_empty_canvas")));
    }
}

// --- The prompt inputs --------------------------------------------------------------------------

TEST_F(CloseOutStepsTest, theGateAsksEachMissingInputInOrderAndTheLastOpensTheEditor)
{
    openOnSummary(Decision::test, {QStringLiteral("problem"), QStringLiteral("data")});
    // Problem first, proposed from the session's problem text.
    EXPECT_EQ(shownText(QStringLiteral("prompt_input_count")), QStringLiteral("YOUR FIRST PROMPT · ขาดอีก 2 อย่าง"));
    EXPECT_EQ(shownText(QStringLiteral("prompt_input_question")), promptInputCopy(PromptInput::problem).question);
    // The blank canvas problem is filled from the session as a proposal. It sits in the field and
    // is not stored until it is saved.
    EXPECT_EQ(fieldText(QStringLiteral("prompt_input_field")), kProblem);
    EXPECT_FALSE(w.shows(QStringLiteral("prompt_draft")));

    type(QStringLiteral("prompt_input_field"), QStringLiteral("สั้น"));
    click(QStringLiteral("prompt_input_save"));
    EXPECT_EQ(lineMessage(QStringLiteral("prompt_input_error")), promptInputBlocker(PromptInput::problem, QStringLiteral("สั้น")));
    EXPECT_TRUE(lineMessage(QStringLiteral("prompt_input_error")).has_value());
    // The refused answer must not reach the canvas, so the stored problem is still the blank one
    // that was seeded.
    EXPECT_EQ(storedCanvas().problem(), QString());
    // No save follows this edit; it shows that changing the text is enough to take the error away.
    type(QStringLiteral("prompt_input_field"), QStringLiteral("สั้นนิด"));
    EXPECT_EQ(lineMessage(QStringLiteral("prompt_input_error")), std::nullopt);

    // Padded with two spaces on both sides. The stored problem is compared with the bare text, so
    // the save has to trim.
    type(QStringLiteral("prompt_input_field"), QStringLiteral("  ") + kProblem + QStringLiteral("  "));
    click(QStringLiteral("prompt_input_save"));
    // Focus moves to the next missing input once the write is done, which makes it the signal that
    // the canvas can be read.
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().prompt.focusedInput == PromptInput::data; }));
    EXPECT_EQ(storedCanvas().problem(), kProblem);
    EXPECT_EQ(shownText(QStringLiteral("prompt_input_count")), QStringLiteral("YOUR FIRST PROMPT · ขาดอีก 1 อย่าง"));
    EXPECT_EQ(shownText(QStringLiteral("prompt_input_question")), promptInputCopy(PromptInput::data).question);
    // One input is still missing, so the draft stays open until the last answer is saved.
    EXPECT_TRUE(storedDraft()->open());

    type(QStringLiteral("prompt_input_field"), QStringLiteral("ไฟล์ CRM ย้อนหลัง 90 วัน"));
    click(QStringLiteral("prompt_input_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("prompt_draft")); }));
    EXPECT_FALSE(w.shows(QStringLiteral("prompt_input_gate")));
    EXPECT_FALSE(storedDraft()->open());
    // Read again after both saves. Composing the expected prompt from this stored canvas proves
    // that the editor was built from the new answers.
    const Opportunity canvas = storedCanvas();
    EXPECT_EQ(canvas.data(), QStringLiteral("ไฟล์ CRM ย้อนหลัง 90 วัน"));
    EXPECT_EQ(fieldText(QStringLiteral("prompt_draft")), composePrompt(canvas, completeTest()));
}

TEST_F(CloseOutStepsTest, anInputWithATooShortCanvasValueIsPrefilledWithItTrimmed)
{
    // With risk as the one blank input, it is the first asked. Build uses the same action as test,
    // and its pre-mortem is the text the proposal ends with.
    openOnSummary(Decision::build, {QStringLiteral("risk")});
    ASSERT_EQ(w.screen()->state().prompt.focusedInput, PromptInput::risk);
    // The pre-mortem becomes the proposal of a blank risk.
    EXPECT_EQ(fieldText(QStringLiteral("prompt_input_field")),
              QStringLiteral("ห้ามปล่อยให้เกิดโดยไม่มีคนเห็น: ") + completeTest().preMortem());
}

// --- The first prompt ------------------------------------------------------------------------------

TEST_F(CloseOutStepsTest, savingThePromptStoresItCopiesItAndSaysWhatChanged)
{
    openOnSummary(Decision::test);
    const QString drafted = composePrompt(storedCanvas(), completeTest());
    ASSERT_EQ(fieldText(QStringLiteral("prompt_draft")), drafted);
    // A known marker, so that the later comparison shows the save itself wrote the clipboard.
    Clipboard::setText(QStringLiteral("before"));

    click(QStringLiteral("prompt_save"));
    // The diff appears after a successful save, so its presence tells the test that the store and
    // the clipboard can be read.
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("prompt_diff")); }));
    QList<Insight> prompts = stored(QStringLiteral("__prompt__"));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().id(), QStringLiteral("prompt_") + CloseOutWorld::kSession);
    EXPECT_TRUE(prompts.first().pinned());
    EXPECT_EQ(prompts.first().text(), drafted);
    EXPECT_EQ(Clipboard::text(), drafted);
    // Nothing was edited, so the summary must be that of an empty diff.
    EXPECT_EQ(shownText(QStringLiteral("prompt_diff_summary")), promptDiffSummary(PromptDiff()));
    // The draft holds the example: no nudge.
    EXPECT_EQ(lineMessage(QStringLiteral("example_io_nudge")), std::nullopt);

    // Four lines replaced by one of the player's own: three of each are listed.
    QStringList lines = drafted.split(u'\n');
    const QStringList dropped = {lines[1], lines[2], lines[3], lines[4]};
    for (int i = 0; i < 4; ++i)
        lines.removeAt(1);
    lines.insert(1, QStringLiteral("Score every new lead within an hour [how]"));
    const QString edited = lines.join(u'\n');
    type(QStringLiteral("prompt_draft"), edited);
    click(QStringLiteral("prompt_save"));
    // Waits for the stored text this time: the diff is already visible from the first save and
    // would end the wait too early.
    ASSERT_TRUE(qm::test::runUntil([&] { return stored(QStringLiteral("__prompt__")).first().text() == edited; }));
    // The second save overwrites the record under the same session id instead of adding another.
    EXPECT_EQ(stored(QStringLiteral("__prompt__")).size(), 1);
    EXPECT_EQ(Clipboard::text(), edited);
    // Compared with the composed draft, so the summary measures how far the player's text has
    // moved from what was proposed.
    const PromptDiff diff = promptDiff(drafted, edited);
    EXPECT_EQ(shownText(QStringLiteral("prompt_diff_summary")), promptDiffSummary(diff));
    QStringList replaced;
    // Several labels share this key and some may be hidden, so the loop keeps those that would
    // show in the window. Counting them without the check could include rows with nothing to say.
    for (KitText* text : w.screen()->stepView()->findChildren<KitText*>(QStringLiteral("prompt_diff_replaced"))) {
        if (text->isVisibleTo(w.window()))
            replaced << text->text();
    }
    // Three is the cap. The minimum keeps the check right should the diff count fewer than three
    // replaced lines.
    ASSERT_EQ(replaced.size(), std::min<qsizetype>(3, diff.replacedLines().size()));
    EXPECT_EQ(replaced.first(), QStringLiteral("− ") + diff.replacedLines().first());
    auto* struck = w.screen()->stepView()->findChild<KitText*>(QStringLiteral("prompt_diff_replaced"));
    EXPECT_TRUE(struck->style().font().strikeOut());
}

TEST_F(CloseOutStepsTest, theExampleNudgeShowsAfterTheFirstSaveThatLosesTheExampleOnly)
{
    openOnSummary(Decision::test);
    // Replaces the whole draft, and with it the example that the nudge checks for.
    type(QStringLiteral("prompt_draft"), QStringLiteral("Read each lead and score it."));
    click(QStringLiteral("prompt_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("prompt_diff")); }));
    const std::optional<QString> nudge =
        exampleIoNudge(QStringLiteral("Read each lead and score it."), completeTest().exampleIo());
    // Guards the comparison below: without a nudge for this sample text, two empty values would
    // match and prove nothing.
    ASSERT_TRUE(nudge.has_value());
    EXPECT_EQ(lineMessage(QStringLiteral("example_io_nudge")), nudge);
    // The text is unchanged and still lacks the example, so the nudge goes away because this is
    // the second save, not because the prompt improved.
    click(QStringLiteral("prompt_save"));
    CloseOutWorld::settle();
    EXPECT_EQ(lineMessage(QStringLiteral("example_io_nudge")), std::nullopt);
}

TEST_F(CloseOutStepsTest, leavingWithoutSavingStoresTheComposedPromptAndFinishesTheDraft)
{
    openOnSummary(Decision::build);
    // Taken before the page closes, while the editor still exists to be read.
    const QString drafted = fieldText(QStringLiteral("prompt_draft"));
    click(QStringLiteral("page_close"));
    // Leaving does the remaining work itself: it stores the unsaved prompt and finishes the draft,
    // as the checks below read from the store.
    ASSERT_TRUE(w.wentHome());
    const QList<Insight> prompts = stored(QStringLiteral("__prompt__"));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.first().text(), drafted);
    EXPECT_FALSE(storedDraft()->open());
}

TEST_F(CloseOutStepsTest, aSavedPromptIsShownAgainAndNotStoredAgainOnLeaving)
{
    // Seeded before openOnSummary, which opens the screen; the id is the one the summary uses for
    // this session's prompt, so the editor picks it up instead of composing a new one.
    Insight::Fields p;
    p.id = QStringLiteral("prompt_") + CloseOutWorld::kSession;
    p.sessionId = CloseOutWorld::kSession;
    p.cardId = QStringLiteral("__prompt__");
    p.text = QStringLiteral("My own prompt, tried once already.");
    p.pinned = true;
    p.createdAt = qm::Instant::local(2025, 3, 1, 8, 0);
    w.seed(p);
    openOnSummary(Decision::test);
    EXPECT_EQ(fieldText(QStringLiteral("prompt_draft")), p.text);
    // Moves time on so that a prompt written again on leaving would carry a later time than the
    // seeded one.
    w.clock().set(w.clock().now() + std::chrono::hours(2));
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(w.wentHome());
    const QList<Insight> prompts = stored(QStringLiteral("__prompt__"));
    ASSERT_EQ(prompts.size(), 1);
    // Compares the full record, not just its text, so a rewrite with the same words but a new time
    // would fail as well.
    EXPECT_EQ(prompts.first().fields(), Insight(p).fields());
}

TEST_F(CloseOutStepsTest, aFailedPromptSaveIsReportedAndNothingIsCopied)
{
    openOnSummary(Decision::test);
    // The marker must still be there at the end: copying depends on the save having succeeded.
    Clipboard::setText(QStringLiteral("before"));
    w.sessions().failWrite();
    click(QStringLiteral("prompt_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(Clipboard::text(), QStringLiteral("before"));
    // No diff either, since nothing was stored that it could describe.
    EXPECT_FALSE(w.shows(QStringLiteral("prompt_diff")));
    EXPECT_EQ(w.screen()->state().step, Step::summary);
}

// --- Copy and export --------------------------------------------------------------------------------

TEST_F(CloseOutStepsTest, copyPutsTheSessionsMarkdownOnTheClipboard)
{
    openOnSummary(Decision::park);
    Clipboard::setText(QStringLiteral("before"));
    click(QStringLiteral("summary_copy"));
    // Rebuilds the document from the inputs the screen has: the stored insights, its session and
    // the test's clock. That clock does not move by itself, so both texts can match to the letter.
    OpportunityMarkdownOptions options;
    options.insights = qm::test::await(w.sessions().insightsFor(CloseOutWorld::kSession));
    options.session = w.screen()->state().session;
    const QString expected = buildOpportunityMarkdown(completeFor(Decision::park), storedCanvas(), w.clock().now(), options);
    EXPECT_EQ(Clipboard::text(), expected);
    // The two literal checks are needed because the expected text comes from the builder itself
    // and would agree with any mistake in it.
    EXPECT_TRUE(expected.startsWith(QStringLiteral("# AI OPPORTUNITY — ") + kProblem));
    EXPECT_TRUE(expected.contains(QStringLiteral("## DECISION")));
    EXPECT_EQ(snack(), QStringLiteral("Copied to clipboard as Markdown"));
}

TEST_F(CloseOutStepsTest, exportSharesTheMarkdownAndFallsBackToTheClipboard)
{
    struct Case {
        const char* name;
        std::optional<ShareOutcome> answer; // none: the share sheet fails
        bool copied;
    };
    // A dismissed sheet counts as the player's own choice and leaves the clipboard alone. The copy
    // is made just when sharing was not possible, either unavailable or failed.
    const std::vector<Case> cases{
        {"shared", ShareOutcome::shared, false},
        {"dismissed", ShareOutcome::dismissed, false},
        {"unavailable", ShareOutcome::unavailable, true},
        {"failed", std::nullopt, true},
    };
    // One screen serves the four cases, so whatever a case leaves behind has to be cleared at the
    // top of the next.
    openOnSummary(Decision::test);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the bar from "unavailable" could still be up during "failed" and satisfy
        // its check with the same words.
        hideCurrentSnackBar(w.screen());
        CloseOutWorld::settle();
        w.share->answer = c.answer;
        w.share->requests.clear();
        Clipboard::setText(QStringLiteral("before"));
        click(QStringLiteral("summary_export"));
        // Has to hold before front() is used on the list.
        ASSERT_EQ(w.share->requests.size(), 1u);
        const ShareRequest& request = w.share->requests.front();
        EXPECT_EQ(request.subject, QStringLiteral("AI Opportunity"));
        EXPECT_TRUE(request.text.startsWith(QStringLiteral("# AI OPPORTUNITY — ") + kProblem));
        EXPECT_FALSE(request.anchor.isEmpty());
        // The fallback copies the same text that was offered for sharing; otherwise the marker is
        // still in place.
        EXPECT_EQ(Clipboard::text(), c.copied ? request.text : QStringLiteral("before"));
        EXPECT_EQ(snack(), c.copied ? QStringLiteral("Copied to clipboard as Markdown") : QString());
    }
}

// --- A whole close-out ------------------------------------------------------------------------------

TEST_F(CloseOutStepsTest, aFinishedSessionIsClosedFromTheDecisionThroughThePlanToTheExportedSummary)
{
    // With no decision stored, the close-out starts at its first step.
    w.seedSession(std::nullopt, kProblem);
    // Everything but the confidence was answered during play.
    NextAction::Fields f = completeTest().fields();
    // Leaves one gap in an otherwise complete action, so the plan pages have a single question to
    // stop at.
    f.confidence.reset();
    qm::test::await(saveNextAction(w.sessions(), CloseOutWorld::kSession, NextAction(f), w.clock()));
    w.open();
    ASSERT_EQ(w.screen()->state().step, Step::decision);

    click(QStringLiteral("decision_test"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::nextAction; }));
    auto* slider = w.find<PercentSlider>(QStringLiteral("confidence_slider"));
    ASSERT_NE(slider, nullptr);
    slider->setValue(70);
    // Given to the flow as well as to the slider, so the action holds 70 whether or not a value
    // set from code is reported by the widget.
    w.screen()->flow().setConfidence(70);
    // The confidence was the last open field, so the next page is the review and not another
    // question.
    click(QStringLiteral("action_next"));
    ASSERT_TRUE(w.shows(QStringLiteral("action_review")));
    // The reveal's time stands still until it is tapped: on a loaded machine
    // it would otherwise end before the test looks at it.
    std::optional<qm::test::ManualAnimations> animations(std::in_place);
    // Confirms the review. The animations must already be held at this point, because the reveal
    // starts with the plan step.
    click(QStringLiteral("action_next"));
    // The plan with its reveal, tapped to skip, then on to the bridge line.
    ASSERT_TRUE(qm::test::runUntil([this] { return w.screen()->state().step == Step::plan; }));
    ASSERT_TRUE(w.screen()->state().showPlanReveal);
    ASSERT_TRUE(w.waitFor(QStringLiteral("plan_reveal")));
    // Uses the world's click, since the fixture's own finds nothing but a QAbstractButton.
    w.click(QStringLiteral("plan_reveal"));
    CloseOutWorld::settle();
    // Animations are let go after the tap, so the reveal's absence below is due to the skip and
    // not to time running out.
    animations.reset();
    EXPECT_FALSE(w.shows(QStringLiteral("plan_reveal")));
    click(QStringLiteral("plan_continue"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("bridge_step")); }));

    type(QStringLiteral("bridge_field"), kBridge);
    click(QStringLiteral("bridge_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("summary_step")); }));
    // The saved action filled the canvas; what it could not fill is asked.
    while (w.shows(QStringLiteral("prompt_input_gate"))) {
        // Kept from before the save, so the wait below can tell that the focus has moved. Data and
        // risk are typed in; another input takes the proposal already in its field. A refused
        // answer leaves the focus where it was, and the assertion then ends the test instead of
        // letting the loop run on.
        const std::optional<PromptInput> asked = w.screen()->state().prompt.focusedInput;
        ASSERT_TRUE(asked.has_value());
        const QString answer = *asked == PromptInput::data ? QStringLiteral("ไฟล์ export จาก CRM 90 วัน")
                               : *asked == PromptInput::risk ? QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ")
                                                             : fieldText(QStringLiteral("prompt_input_field"));
        type(QStringLiteral("prompt_input_field"), answer);
        click(QStringLiteral("prompt_input_save"));
        ASSERT_TRUE(qm::test::runUntil([&] { return w.screen()->state().prompt.focusedInput != asked; }));
    }
    ASSERT_TRUE(w.shows(QStringLiteral("prompt_draft")));
    click(QStringLiteral("prompt_save"));
    ASSERT_TRUE(qm::test::runUntil([this] { return w.shows(QStringLiteral("prompt_diff")); }));
    click(QStringLiteral("summary_export"));
    ASSERT_EQ(w.share->requests.size(), 1u);
    click(QStringLiteral("page_close"));
    ASSERT_TRUE(w.wentHome());

    // The records.
    const Opportunity canvas = storedCanvas();
    EXPECT_EQ(canvas.decision(), Decision::test);
    // The answers given at the gate were written to the canvas itself, so nothing is missing from
    // the stored one.
    EXPECT_TRUE(missingPromptInputs(canvas).isEmpty());
    NextAction::Fields expected = completeTest().fields();
    // The seeded action with its gap filled by the slider's value; the other fields must come
    // through the whole flow unchanged.
    expected.confidence = 70;
    const QList<Insight> actions = stored(QStringLiteral("__next_action__"));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(NextAction::decode(actions.first().text()), NextAction(expected));
    const QList<Insight> bridges = stored(QStringLiteral("__bridge__"));
    ASSERT_EQ(bridges.size(), 1);
    const std::optional<BridgeLine> line = BridgeLine::tryDecode(bridges.first());
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->text(), kBridge);
    // Worked out from the stored answers, so the line must name the deck that the bridge step
    // would have shown.
    EXPECT_EQ(line->deck(), mostExercisedDeck(qm::test::await(w.sessions().answersFor(CloseOutWorld::kSession))));
    const QList<Insight> prompts = stored(QStringLiteral("__prompt__"));
    ASSERT_EQ(prompts.size(), 1);
    // The prompt was saved without edits, so it equals one composed from the final canvas and the
    // action with 70, not from the seeded one that lacked a confidence.
    EXPECT_EQ(prompts.first().text(), composePrompt(canvas, NextAction(expected)));
    const QString markdown = w.share->requests.front().text;
    EXPECT_TRUE(markdown.contains(QStringLiteral("## DECISION")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("- **Experiment:** Score 200 leads by hand and compare")));
    EXPECT_TRUE(markdown.contains(QStringLiteral("_Made with QUILLMERE_")));
    // No draft was opened on this visit, so none is left open.
    const std::optional<CloseDraft> draft = storedDraft();
    EXPECT_TRUE(!draft || !draft->open());
}

// Every field of the table has its page copy: a text page exactly when it is
// asked for as text, under every decision, a principle and a review label.
TEST(ActionPageCopy, everyFieldHasItsCopy)
{
    // The empty entry stands for a session not yet decided; the pages need their copy there too.
    const std::optional<Decision> decisions[] = {std::nullopt, Decision::build, Decision::test, Decision::park,
                                                 Decision::kill};
    // Runs over the field table itself, so a field added there is checked without a change to this
    // test.
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        SCOPED_TRACE(valueName(spec.field).toStdString());
        for (const std::optional<Decision>& decision : decisions) {
            const std::optional<ActionTextCopy> copy = actionTextCopy(spec.field, decision);
            // Works both ways: a text field without copy fails, and so does copy for a field of
            // another kind.
            ASSERT_EQ(copy.has_value(), spec.kind == ActionPageKind::text);
            if (copy) {
                EXPECT_FALSE(copy->label.isEmpty());
                EXPECT_FALSE(copy->key.isEmpty());
            }
        }
        EXPECT_FALSE(principleFor(spec.field).isEmpty());
        EXPECT_FALSE(reviewLabel(spec.field).isEmpty());
    }
    // The same field asks a different question by decision: what would reopen a parked idea, or
    // why a killed one ends here.
    EXPECT_EQ(actionTextCopy(ActionField::reason, Decision::park)->label,
              QStringLiteral("อะไรจะทำให้กลับมาเปิดใหม่? · Reopen when"));
    EXPECT_EQ(actionTextCopy(ActionField::reason, Decision::kill)->label,
              QStringLiteral("ทำไมถึงพอแค่นี้? · Why kill it"));
    // Basis and confidence-style judgement share one principle, so this field must return the
    // calibration text and not one of its own.
    EXPECT_EQ(principleFor(ActionField::basis), calibrationPrinciple());
    EXPECT_EQ(reviewLabel(ActionField::parkCounter), actionFieldLabel(ActionField::parkCounter));
}

} // namespace
} // namespace qm::test
