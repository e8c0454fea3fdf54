// The solo close-out without its screen: the steps from the decision to the
// summary, what each one writes, the ways out, a failed write, and the
// summary's prompt, read from the state it publishes.

#include "solo_world.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/prompt_input.h"
#include "features/solo/controller/close_out_flow.h"
#include "features/solo/controller/close_out_prompt.h"
#include "features/summary/prompt_diff.h"

#include "qm/errors.h"
#include "qm/testsupport.h"

#include <algorithm>

namespace qm::test {
namespace close_out_flow_test {

// The fixture stores its session and both answers under this id, and stored(), record() and,
// unless told otherwise, open() and canvas() use it too.
const QString kSession = QStringLiteral("s-close");
// Long enough to pass the bridge check, where the four-letter line tried in the kill test is
// refused.
const QString kBridge = QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้านทุกเดือน");

using Step = CloseOutFlow::Step;

// A close-out watched as a screen watches it: the flow for the actions and
// the published state.
class OpenFlow {
public:
    // The watch is built from m_key and not from key, which has been moved from by then. This
    // relies on the members being declared in the order m_container, m_key, m_watch.
    OpenFlow(qm::ProviderContainer& container, CloseOutKey key)
        : m_container(container)
        , m_key(std::move(key))
        // Kept while watched, as by a screen.
        , m_watch(container.listen(closeOutFlowProvider(m_key), [](const CloseOutState&) {}))
    {
    }

    // The notifier is looked up on each call, so no pointer to it is kept. Tests hold an OpenFlow
    // by unique_ptr: (*flow)->next() goes through this operator to the flow, while flow->state()
    // calls the wrapper's own method.
    CloseOutFlow* operator->() const { return &m_container.notifier(closeOutFlowProvider(m_key)); }
    // Returned by value, so a result is a snapshot: read it again after an action to see what
    // changed.
    CloseOutState state() const { return m_container.read(closeOutFlowProvider(m_key)); }

private:
    qm::ProviderContainer& m_container;
    CloseOutKey m_key;
    // Declared last so that it is destroyed first, while the key and the container reference still
    // stand. Dropping the OpenFlow therefore ends the watch, which the resume test uses to begin a
    // second visit.
    qm::Subscription m_watch;
};

class CloseOutFlowTest : public ::testing::Test {
protected:
    // Stores a completed guided sprint with two answers. The first has an empty basis and the
    // second is tagged as an assumption; that tag is why a KILL in these tests has a killedBy page
    // after the reason.
    CloseOutFlowTest()
    {
        SoloSession::Fields s;
        s.id = kSession;
        s.mode = SoloMode::guidedSprint;
        s.problem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า");
        s.status = SessionStatus::completed;
        s.cardIds = {QStringLiteral("see_01"), QStringLiteral("prove_01")};
        s.startedAt = world.clock().now();
        qm::test::await(world.sessions().create(SoloSession(s)));
        answer(QStringLiteral("see_01"), QStringLiteral("ลีดใหม่รอคำตอบ 3 วัน"), QString());
        answer(QStringLiteral("prove_01"), QStringLiteral("เซลส์จะเชื่อคะแนนที่ระบบให้"), QStringLiteral("assumption"));
    }

    void answer(const QString& cardId, const QString& content, const QString& basis)
    {
        Answer::Fields a;
        a.id = Answer::idFor(kSession, cardId);
        a.sessionId = kSession;
        a.cardId = cardId;
        a.content = content;
        a.basis = basis;
        a.createdAt = world.clock().now();
        qm::test::await(world.sessions().saveAnswer(Answer(a)));
    }

    // A flow on the session, once it has read the canvas.
    std::unique_ptr<OpenFlow> open(const QString& id = kSession, CloseOutFlow::Steps steps = {})
    {
        // An OpenFlow starts watching in its constructor, and that is what sets the flow loading.
        // The steps are part of the key, so a test that turns some off gets its own flow.
        auto flow = std::make_unique<OpenFlow>(world.container(), CloseOutKey{id, steps});
        // Loading ends in one of two ways, a canvas or the unknown flag, and both must stop the
        // wait: an id that names nothing never gets a canvas. A timeout marks the test failed but
        // still returns the flow.
        EXPECT_TRUE(qm::test::runUntil([&] { return flow->state().canvas.hasData() || flow->state().unknown; }));
        return flow;
    }

    // Runs the action to its end and lets an exception through, so a failure the test did not
    // expect fails it. Use failureOf() where the failure itself is being checked.
    void act(QCoro::Task<> task) { qm::test::await(std::move(task)); }
    // As a button runs an action: its failure is what the screen reports.
    std::optional<QString> failureOf(QCoro::Task<> task)
    {
        try {
            qm::test::await(std::move(task));
        } catch (const qm::test::TaskTimeout&) {
            // A timeout is the test's own failure and not the action's. Turned into text, it would
            // satisfy a check that some failure was reported, and a hang would pass.
            throw;
        } catch (...) {
            // The exception can only be fetched while its handler is running, so it is turned into
            // text here.
            return qm::errorText(std::current_exception());
        }
        // No value means that the action finished without throwing.
        return std::nullopt;
    }

    QList<Insight> stored() { return qm::test::await(world.sessions().insightsFor(kSession)); }
    std::optional<QString> record(QLatin1String marker)
    {
        // The close-out keeps its own records among the session's insights, with a marker such as
        // __next_action__ in place of a card id. The first match is returned as its raw encoded
        // text, and no value means that no such record was written.
        for (const Insight& insight : stored()) {
            if (insight.cardId() == marker)
                return insight.text();
        }
        return std::nullopt;
    }
    std::optional<Opportunity> canvas(const QString& id = kSession)
    {
        // Read from the store and not from the published state, so the tests see what was really
        // written.
        return qm::test::await(world.sessions().opportunityForSession(id));
    }

    // Members are initialised before the constructor's body runs, so the body can already store
    // through the world although it is declared last.
    SoloWorld world{{hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>([] { return false; }))}};
};

TEST_F(CloseOutFlowTest, anIdThatNamesNoSessionAndNoCanvas_isUnknownAndStoresNothing)
{
    const auto flow = open(QStringLiteral("no-such-session"));
    EXPECT_TRUE(flow->state().unknown);
    EXPECT_FALSE(flow->state().canvas.hasData());
    // Lets pending work finish first; a late write would otherwise land after the checks and go
    // unnoticed.
    world.drain();
    EXPECT_EQ(canvas(QStringLiteral("no-such-session")), std::nullopt);
    // Looks through the whole store, since a canvas saved under some other session id would escape
    // the check above.
    EXPECT_TRUE(qm::test::await(world.sessions().allOpportunities()).isEmpty());

    // A canvas kept after its session was deleted is still closed.
    Opportunity::Fields o;
    o.id = QStringLiteral("opp-orphan");
    // No session is ever created under this id, so only the canvas can make the flow known.
    o.sessionId = QStringLiteral("gone");
    o.problem = QStringLiteral("เก็บไว้");
    o.createdAt = world.clock().now();
    o.updatedAt = world.clock().now();
    qm::test::await(world.sessions().saveOpportunity(Opportunity(o)));
    const auto kept = open(QStringLiteral("gone"));
    EXPECT_FALSE(kept->state().unknown);
    ASSERT_TRUE(kept->state().canvas.hasData());
    EXPECT_EQ(kept->state().canvas.value().problem(), QStringLiteral("เก็บไว้"));
}

TEST_F(CloseOutFlowTest, aKillRunsItsPagesChecksEachAndWritesTheActionTheBridgeLineAndTheDecision)
{
    const auto flow = open();
    ASSERT_FALSE(flow->state().unknown);
    EXPECT_EQ(flow->state().step, Step::decision);

    act((*flow)->chooseDecision(Decision::kill));
    EXPECT_EQ(flow->state().step, Step::nextAction);
    // The decision reaches the canvas as soon as it is chosen, before its questions are answered.
    EXPECT_EQ(canvas()->decision(), Decision::kill);
    // The session has an assumption: which one killed the idea is asked too.
    EXPECT_EQ(flow->state().fields(Decision::kill), (QList<ActionField>{ActionField::reason, ActionField::killedBy}));

    // A blank reason stops the first page.
    act((*flow)->next());
    EXPECT_TRUE(flow->state().actionError.has_value());
    // Pages count from 0: the reason is page 0 and killedBy is page 1, so a refused next() stays
    // at 0.
    EXPECT_EQ(flow->state().page, 0);
    (*flow)->setText(ActionField::reason, QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    EXPECT_EQ(flow->state().actionError, std::nullopt);
    act((*flow)->next());
    EXPECT_EQ(flow->state().page, 1);
    // Counted here because choosing the decision has already written to the store; only the
    // difference from this point matters.
    const int writesBefore = world.sessions().writes();
    // Called directly and not through next(), to show that saving checks the answers for itself.
    // The reason is filled in by now, so killedBy is the one that stops it.
    act((*flow)->saveAction());
    // Nothing chosen yet: nothing written, the error names the page.
    EXPECT_EQ(flow->state().step, Step::nextAction);
    EXPECT_TRUE(flow->state().actionError.has_value());
    EXPECT_EQ(world.sessions().writes(), writesBefore);

    (*flow)->setKilledBy(QStringLiteral("__none__"));
    // The last page's button saves.
    EXPECT_EQ(failureOf((*flow)->next()), std::nullopt);
    EXPECT_EQ(flow->state().step, Step::bridge);
    const std::optional<QString> action = record(QLatin1String("__next_action__"));
    // Must stop the test when the record is absent, because the next line dereferences it.
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ(NextAction::decode(*action).reason(), QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    EXPECT_FALSE(flow->state().showPlanReveal);

    // A short bridge line is refused; a real one is stored and opens the summary.
    (*flow)->setBridgeText(QStringLiteral("สั้น"));
    act((*flow)->saveBridge(DeckId::prove));
    EXPECT_TRUE(flow->state().bridgeError.has_value());
    EXPECT_EQ(flow->state().step, Step::bridge);
    // Typing takes the error away.
    (*flow)->setBridgeText(kBridge);
    EXPECT_EQ(flow->state().bridgeError, std::nullopt);
    act((*flow)->saveBridge(DeckId::prove));
    EXPECT_EQ(flow->state().bridgeError, std::nullopt);
    EXPECT_EQ(flow->state().step, Step::summary);
    // Kept in a local so that begin() and end() come from the same list; each call to stored()
    // returns a new one.
    const QList<Insight> after = stored();
    // Searched by content among all the insights, so the test does not depend on the marker or on
    // any text stored around the line.
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const Insight& i) { return i.text().contains(kBridge); }));

    // Nothing is missing on a KILL: closing finishes and leaves.
    EXPECT_EQ(failureOf((*flow)->close()), std::nullopt);
    EXPECT_TRUE(flow->state().left);
}

TEST_F(CloseOutFlowTest, aFailedWriteIsReportedAndKeepsTheStep_andTheRetryGoesOn)
{
    const auto flow = open();
    act((*flow)->chooseDecision(Decision::kill));
    (*flow)->setText(ActionField::reason, QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    (*flow)->setKilledBy(QStringLiteral("__none__"));
    // Set after chooseDecision(), which writes too and would have used up the failure. It fails a
    // single write, so the retry below succeeds without a reset.
    world.sessions().failWrite();
    // The action ends with the store's failure, for its caller to report.
    EXPECT_NE(failureOf((*flow)->saveAction()), std::nullopt);
    EXPECT_EQ(flow->state().step, Step::nextAction);
    // A failed save leaves no action record behind, so the retry starts from nothing stored.
    EXPECT_EQ(record(QLatin1String("__next_action__")), std::nullopt);
    // What was typed is still there for the retry.
    EXPECT_EQ(flow->state().text(ActionField::reason), QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));

    // Pressed again with nothing typed anew: the fields kept in the state are enough.
    EXPECT_EQ(failureOf((*flow)->saveAction()), std::nullopt);
    EXPECT_EQ(flow->state().step, Step::bridge);
    EXPECT_TRUE(record(QLatin1String("__next_action__")).has_value());
}

// One answer to the exit question and what must follow from it. No choice means that the user
// stays, and no decision means that the canvas must still have none.
struct ExitCase {
    const char* name;
    std::optional<CloseOutFlow::ExitChoice> choice;
    bool leaves;
    std::optional<Decision> decision;
};

class CloseOutFlowExit : public CloseOutFlowTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CloseOutFlowExit, closingBeforeTheDecisionAsksAndKeepsTheDraftAsChosen)
{
    const ExitCase c = GetParam();
    const auto flow = open();
    int asked = 0;
    CloseOutFlow::Asks asks;
    // The choice is copied into the closure, while the counter is captured by reference and must
    // outlive the question. It does, since act() waits for close() to finish before the count is
    // read.
    asks.exitChoice = [&asked, choice = c.choice]() -> QCoro::Task<std::optional<CloseOutFlow::ExitChoice>> {
        ++asked;
        co_return choice;
    };
    (*flow)->setAsks(std::move(asks));
    act((*flow)->close());
    // The question is put exactly once, even when the answer is to stay.
    EXPECT_EQ(asked, 1) << c.name;
    EXPECT_EQ(flow->state().left, c.leaves) << c.name;
    EXPECT_EQ(canvas()->decision(), c.decision) << c.name;
    const std::optional<QString> draft = record(QLatin1String("__close_draft__"));
    // The draft follows the choice and not the leaving: staying writes none, while later and park
    // both store one, though park does not leave.
    EXPECT_EQ(draft.has_value(), c.choice.has_value()) << c.name;
    if (draft)
        EXPECT_TRUE(CloseDraft::tryDecode(*draft)->open()) << c.name;
}

// Traced through the checks: stay gives no draft, no decision and no leaving; later gives an open
// draft and leaves undecided; park gives an open draft and Decision::park but keeps the flow on
// screen. The names become the test suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Choices, CloseOutFlowExit,
    ::testing::Values(ExitCase{"stay", std::nullopt, false, std::nullopt},
                      ExitCase{"later", CloseOutFlow::ExitChoice::later, true, std::nullopt},
                      // PARK decides and goes on with the park's questions.
                      ExitCase{"park", CloseOutFlow::ExitChoice::park, false, Decision::park}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseOutFlowTest, aStepWithoutAViewIsPassedAndNoneLeftKeepsTheDraftOpenAndLeaves)
{
    CloseOutFlow::Steps steps;
    // With plan, bridge and summary all off, the action questions are the last step that can be
    // shown.
    steps.plan = false;
    steps.bridge = false;
    steps.summary = false;
    const auto flow = open(kSession, steps);
    act((*flow)->chooseDecision(Decision::kill));
    (*flow)->setText(ActionField::reason, QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    (*flow)->setKilledBy(QStringLiteral("__none__"));
    // Stores a draft before the action is saved, so the end of the test can tell that leaving did
    // not finish it.
    act((*flow)->saveDraft());
    act((*flow)->saveAction());
    EXPECT_TRUE(flow->state().left);
    // There is no step to move on to, so the flow leaves from where it stands and the step does
    // not change.
    EXPECT_EQ(flow->state().step, Step::nextAction);
    const std::optional<QString> draft = record(QLatin1String("__close_draft__"));
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(CloseDraft::tryDecode(*draft)->open());
}


// ---------------------------------------------------------------- the summary's prompt

class CloseOutPromptTest : public CloseOutFlowTest {
protected:
    // A BUILD canvas of the session: every prompt input passes unless blanked.
    void seedCanvas(const QStringList& blank)
    {
        // The decision is already BUILD, so the prompt tests can go to the bridge without choosing
        // one. Call this before open(), so that the flow finds this canvas when it loads.
        Opportunity::Fields o;
        o.id = QStringLiteral("opp-close");
        o.sessionId = kSession;
        o.problem = QStringLiteral("เซลส์ไล่โทรลีด 200 รายต่อสัปดาห์ด้วยมือ");
        o.aiRole = QStringLiteral("อ่านลีดใหม่ → ให้คะแนน → แจ้งเซลส์");
        o.data = QStringLiteral("ไฟล์ export จาก CRM 90 วัน");
        o.risk = QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ");
        o.successMetric = QStringLiteral("Reply time under 1 day for 80% of leads");
        o.decision = Decision::build;
        o.createdAt = world.clock().now();
        o.updatedAt = world.clock().now();
        Opportunity canvas(o);
        for (const QString& key : blank)
            canvas = canvas.withField(key, QString());
        // withField() returns a changed copy, so each blanked key has been assigned back before
        // this save.
        qm::test::await(world.sessions().saveOpportunity(canvas));
    }
};

TEST_F(CloseOutPromptTest, theMissingInputsAreAskedOneAtATimeIntoTheCanvas_andTheLastFinishesTheDraft)
{
    // Two inputs are left empty. The flow asks for data first and then risk, and the draft can
    // finish only after both.
    seedCanvas({QStringLiteral("data"), QStringLiteral("risk")});
    const auto flow = open();
    act((*flow)->saveDraft());
    // withInputPrepared() is given a copy of the state, so this looks ahead at the input to be
    // asked without touching the flow. The published state is checked once the summary opens.
    ASSERT_EQ(withInputPrepared(flow->state()).prompt.focusedInput, PromptInput::data);
    // The input asked first is where the summary opens.
    (*flow)->setBridgeText(kBridge);
    act((*flow)->saveBridge(DeckId::prove));
    ASSERT_EQ(flow->state().step, Step::summary);
    ASSERT_EQ(flow->state().prompt.focusedInput, PromptInput::data);

    // Too short: the error line, and nothing goes into the canvas.
    (*flow)->setPromptInput(QStringLiteral("CRM"));
    act((*flow)->savePromptInput(PromptInput::data));
    EXPECT_TRUE(flow->state().prompt.inputError.has_value());
    // The three-letter text was refused before any write, so the field is still the empty string
    // that was seeded.
    EXPECT_EQ(canvas()->data(), QString());
    // Typing clears it.
    (*flow)->setPromptInput(QStringLiteral("ตารางลีดใน Google Sheets"));
    EXPECT_EQ(flow->state().prompt.inputError, std::nullopt);

    act((*flow)->savePromptInput(PromptInput::data));
    EXPECT_EQ(canvas()->data(), QStringLiteral("ตารางลีดใน Google Sheets"));
    EXPECT_EQ(flow->state().prompt.focusedInput, PromptInput::risk);
    // Risk is still missing, so saving one of the two inputs leaves the draft open.
    EXPECT_TRUE(flow->state().draftOpen);

    (*flow)->setPromptInput(QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ"));
    EXPECT_EQ(failureOf((*flow)->savePromptInput(PromptInput::risk)), std::nullopt);
    EXPECT_EQ(flow->state().prompt.focusedInput, std::nullopt);
    EXPECT_TRUE(flow->state().missingInputs().isEmpty());
    EXPECT_FALSE(flow->state().draftOpen);
    const std::optional<QString> draft = record(QLatin1String("__close_draft__"));
    ASSERT_TRUE(draft.has_value());
    // The stored draft has to agree with the published draftOpen, since a later visit has only the
    // stored one to go by.
    EXPECT_FALSE(CloseDraft::tryDecode(*draft)->open());
}

TEST_F(CloseOutPromptTest, theFirstPromptIsComposedOnce_storedAsTheSessionsPrompt_andResumedFromIt)
{
    seedCanvas({});
    auto flow = open();
    // A copy of the canvas as it was before the flow composed anything, used to work out the
    // expected prompt.
    const Opportunity composedFrom = *canvas();
    (*flow)->hydratePrompt(composedFrom, stored());
    ASSERT_TRUE(flow->state().prompt.hydrated);
    // The expected text comes from the same composePrompt(), so this checks that the flow uses it
    // with the right canvas and action, not how the prompt is worded.
    const QString composed = composePrompt(composedFrom, flow->state().currentAction());
    EXPECT_EQ(flow->state().prompt.text, composed);
    // Filled once: a later canvas does not replace what is there.
    (*flow)->hydratePrompt(composedFrom.withField(QStringLiteral("data"), QStringLiteral("อีกแหล่งหนึ่ง ที่ต่างออกไป")),
                           stored());
    EXPECT_EQ(flow->state().prompt.text, composed);

    const QString edited = composed + QStringLiteral("\nตอบเป็นภาษาไทยเสมอ");
    (*flow)->setPromptText(edited);
    EXPECT_EQ(qm::test::await((*flow)->savePrompt()), edited);
    EXPECT_EQ(record(QLatin1String("__prompt__")), edited);
    ASSERT_TRUE(flow->state().prompt.lastDiff.has_value());
    // The diff runs from the composed text to the edited one, so here it covers just the added
    // last line.
    EXPECT_EQ(*flow->state().prompt.lastDiff, promptDiff(composed, edited));

    // The next visit opens on what was stored, not on a new composition.
    flow.reset();
    // Ending the watch is not enough by itself: the drain lets the old flow be disposed of, so
    // that the next open() starts with an unhydrated prompt.
    world.drain();
    const auto again = open();
    EXPECT_FALSE(again->state().prompt.hydrated);
    (*again)->hydratePrompt(*canvas(), stored());
    EXPECT_EQ(again->state().prompt.text, edited);
    EXPECT_TRUE(qm::test::await((*again)->summaryReadyToLeave()));
    // Getting ready to leave must not put a fresh composition over the user's edited prompt.
    EXPECT_EQ(record(QLatin1String("__prompt__")), edited);
}

} // namespace close_out_flow_test
} // namespace qm::test
