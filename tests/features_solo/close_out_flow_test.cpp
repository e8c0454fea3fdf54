// The solo close-out without its screen: the steps from the decision to the
// summary, what each one writes, the ways out, a failed write, and the
// summary's prompt.

#include "solo_world.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/prompt_input.h"
#include "features/solo/controller/close_out_flow.h"
#include "features/summary/prompt_diff.h"

#include "qm/testsupport.h"

#include <algorithm>

namespace qm::test {
namespace close_out_flow_test {

const QString kSession = QStringLiteral("s-close");
const QString kBridge = QStringLiteral("ใช้กับการวางแผนงบประมาณของบ้านทุกเดือน");

using Step = CloseOutFlow::Step;

class CloseOutFlowTest : public ::testing::Test {
protected:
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
    std::unique_ptr<CloseOutFlow> open(const QString& id = kSession, CloseOutFlow::Steps steps = {})
    {
        auto flow = std::make_unique<CloseOutFlow>(world.container(), id, std::move(steps));
        QObject::connect(flow.get(), &CloseOutFlow::failed, [this](const QString& message) { failures << message; });
        QObject::connect(flow.get(), &CloseOutFlow::leave, [this] { ++left; });
        EXPECT_TRUE(qm::test::runUntil([&] { return flow->canvasState().hasData() || flow->isUnknown(); }));
        return flow;
    }

    void act(QCoro::Task<> task) { qm::test::await(std::move(task)); }

    QList<Insight> stored() { return qm::test::await(world.sessions().insightsFor(kSession)); }
    std::optional<QString> record(QLatin1String marker)
    {
        for (const Insight& insight : stored()) {
            if (insight.cardId() == marker)
                return insight.text();
        }
        return std::nullopt;
    }
    std::optional<Opportunity> canvas(const QString& id = kSession)
    {
        return qm::test::await(world.sessions().opportunityForSession(id));
    }

    SoloWorld world{{hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>([] { return false; }))}};
    QStringList failures;
    int left = 0;
};

TEST_F(CloseOutFlowTest, anIdThatNamesNoSessionAndNoCanvas_isUnknownAndStoresNothing)
{
    const auto flow = open(QStringLiteral("no-such-session"));
    EXPECT_TRUE(flow->isUnknown());
    EXPECT_FALSE(flow->canvasState().hasData());
    world.drain();
    EXPECT_EQ(canvas(QStringLiteral("no-such-session")), std::nullopt);
    EXPECT_TRUE(qm::test::await(world.sessions().allOpportunities()).isEmpty());

    // A canvas kept after its session was deleted is still closed.
    Opportunity::Fields o;
    o.id = QStringLiteral("opp-orphan");
    o.sessionId = QStringLiteral("gone");
    o.problem = QStringLiteral("เก็บไว้");
    o.createdAt = world.clock().now();
    o.updatedAt = world.clock().now();
    qm::test::await(world.sessions().saveOpportunity(Opportunity(o)));
    const auto kept = open(QStringLiteral("gone"));
    EXPECT_FALSE(kept->isUnknown());
    ASSERT_TRUE(kept->canvasState().hasData());
    EXPECT_EQ(kept->canvasState().value().problem(), QStringLiteral("เก็บไว้"));
}

TEST_F(CloseOutFlowTest, aKillRunsItsPagesChecksEachAndWritesTheActionTheBridgeLineAndTheDecision)
{
    const auto flow = open();
    ASSERT_FALSE(flow->isUnknown());
    EXPECT_EQ(flow->step(), Step::decision);

    act(flow->chooseDecision(Decision::kill));
    EXPECT_EQ(flow->step(), Step::nextAction);
    EXPECT_EQ(canvas()->decision(), Decision::kill);
    // The session has an assumption: which one killed the idea is asked too.
    EXPECT_EQ(flow->fields(Decision::kill), (QList<ActionField>{ActionField::reason, ActionField::killedBy}));

    // A blank reason stops the first page.
    flow->next();
    EXPECT_TRUE(flow->actionError().has_value());
    EXPECT_EQ(flow->page(), 0);
    flow->setText(ActionField::reason, QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    EXPECT_EQ(flow->actionError(), std::nullopt);
    flow->next();
    EXPECT_EQ(flow->page(), 1);
    const int writesBefore = world.sessions().writes();
    act(flow->saveAction());
    // Nothing chosen yet: nothing written, the error names the page.
    EXPECT_EQ(flow->step(), Step::nextAction);
    EXPECT_TRUE(flow->actionError().has_value());
    EXPECT_EQ(world.sessions().writes(), writesBefore);

    flow->setKilledBy(QStringLiteral("__none__"));
    // The last page's button saves.
    flow->next();
    ASSERT_TRUE(qm::test::runUntil([&] { return flow->step() == Step::bridge || !failures.isEmpty(); }));
    EXPECT_TRUE(failures.isEmpty());
    const std::optional<QString> action = record(QLatin1String("__next_action__"));
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ(NextAction::decode(*action).reason(), QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    EXPECT_FALSE(flow->showPlanReveal());

    // A short bridge line is refused; a real one is stored and opens the summary.
    flow->setBridgeText(QStringLiteral("สั้น"));
    act(flow->saveBridge(DeckId::prove));
    EXPECT_TRUE(flow->bridgeError().has_value());
    EXPECT_EQ(flow->step(), Step::bridge);
    flow->setBridgeText(kBridge);
    act(flow->saveBridge(DeckId::prove));
    EXPECT_EQ(flow->bridgeError(), std::nullopt);
    EXPECT_EQ(flow->step(), Step::summary);
    const QList<Insight> after = stored();
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const Insight& i) { return i.text().contains(kBridge); }));

    // Nothing is missing on a KILL: closing finishes and leaves.
    act(flow->close());
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(CloseOutFlowTest, aFailedWriteIsReportedAndKeepsTheStep_andTheRetryGoesOn)
{
    const auto flow = open();
    act(flow->chooseDecision(Decision::kill));
    flow->setText(ActionField::reason, QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    flow->setKilledBy(QStringLiteral("__none__"));
    world.sessions().failWrite();
    // Started as the stepper's button starts it.
    flow->run("save next action", [](CloseOutFlow& f) { return f.saveAction(); });
    ASSERT_TRUE(qm::test::runUntil([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QStringList{QStringLiteral("Could not save. Try again.")});
    EXPECT_EQ(flow->step(), Step::nextAction);
    EXPECT_EQ(record(QLatin1String("__next_action__")), std::nullopt);
    // What was typed is still there for the retry.
    EXPECT_EQ(flow->text(ActionField::reason), QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));

    act(flow->saveAction());
    EXPECT_EQ(flow->step(), Step::bridge);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(record(QLatin1String("__next_action__")).has_value());
}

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
    asks.exitChoice = [&asked, choice = c.choice]() -> QCoro::Task<std::optional<CloseOutFlow::ExitChoice>> {
        ++asked;
        co_return choice;
    };
    flow->setAsks(std::move(asks));
    act(flow->close());
    EXPECT_EQ(asked, 1) << c.name;
    EXPECT_EQ(left, c.leaves ? 1 : 0) << c.name;
    EXPECT_EQ(canvas()->decision(), c.decision) << c.name;
    const std::optional<QString> draft = record(QLatin1String("__close_draft__"));
    EXPECT_EQ(draft.has_value(), c.choice.has_value()) << c.name;
    if (draft)
        EXPECT_TRUE(CloseDraft::tryDecode(*draft)->open()) << c.name;
}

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
    steps.plan = false;
    steps.bridge = false;
    steps.summary = false;
    const auto flow = open(kSession, steps);
    act(flow->chooseDecision(Decision::kill));
    flow->setText(ActionField::reason, QStringLiteral("มีวิธีที่ง่ายกว่าแล้วในระบบเดิม"));
    flow->setKilledBy(QStringLiteral("__none__"));
    act(flow->saveDraft());
    act(flow->saveAction());
    ASSERT_TRUE(qm::test::runUntil([&] { return left == 1; }));
    EXPECT_EQ(flow->step(), Step::nextAction);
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
        qm::test::await(world.sessions().saveOpportunity(canvas));
    }
};

TEST_F(CloseOutPromptTest, theMissingInputsAreAskedOneAtATimeIntoTheCanvas_andTheLastFinishesTheDraft)
{
    seedCanvas({QStringLiteral("data"), QStringLiteral("risk")});
    const auto flow = open();
    act(flow->saveDraft());
    CloseOutPrompt& prompt = flow->prompt();
    prompt.prepareInput();
    ASSERT_EQ(prompt.focusedInput(), PromptInput::data);

    // Too short: the error line, and nothing goes into the canvas.
    prompt.setInputText(QStringLiteral("CRM"));
    act(prompt.saveInput(PromptInput::data));
    EXPECT_TRUE(prompt.inputError().has_value());
    EXPECT_EQ(canvas()->data(), QString());
    // Typing clears it.
    prompt.setInputText(QStringLiteral("ตารางลีดใน Google Sheets"));
    EXPECT_EQ(prompt.inputError(), std::nullopt);

    act(prompt.saveInput(PromptInput::data));
    EXPECT_EQ(canvas()->data(), QStringLiteral("ตารางลีดใน Google Sheets"));
    EXPECT_EQ(prompt.focusedInput(), PromptInput::risk);
    EXPECT_TRUE(flow->draftOpen());

    prompt.setInputText(QStringLiteral("ห้ามส่งอีเมลหาลูกค้าเองก่อนมีคนอนุมัติ"));
    act(prompt.saveInput(PromptInput::risk));
    EXPECT_EQ(prompt.focusedInput(), std::nullopt);
    EXPECT_TRUE(flow->missingInputs().isEmpty());
    EXPECT_FALSE(flow->draftOpen());
    const std::optional<QString> draft = record(QLatin1String("__close_draft__"));
    ASSERT_TRUE(draft.has_value());
    EXPECT_FALSE(CloseDraft::tryDecode(*draft)->open());
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(CloseOutPromptTest, theFirstPromptIsComposedOnce_storedAsTheSessionsPrompt_andResumedFromIt)
{
    seedCanvas({});
    const auto flow = open();
    CloseOutPrompt& prompt = flow->prompt();
    const Opportunity composedFrom = *canvas();
    prompt.hydrate(composedFrom, stored());
    ASSERT_TRUE(prompt.hydrated());
    const QString composed = composePrompt(composedFrom, flow->currentAction());
    EXPECT_EQ(prompt.text(), composed);
    // Filled once: a later canvas does not replace what is there.
    prompt.hydrate(composedFrom.withField(QStringLiteral("data"), QStringLiteral("อีกแหล่งหนึ่ง ที่ต่างออกไป")), stored());
    EXPECT_EQ(prompt.text(), composed);

    const QString edited = composed + QStringLiteral("\nตอบเป็นภาษาไทยเสมอ");
    prompt.setText(edited);
    EXPECT_EQ(qm::test::await(prompt.save()), edited);
    EXPECT_EQ(record(QLatin1String("__prompt__")), edited);
    ASSERT_TRUE(prompt.lastDiff().has_value());
    EXPECT_EQ(*prompt.lastDiff(), promptDiff(composed, edited));

    // The next visit opens on what was stored, not on a new composition.
    const auto again = open();
    again->prompt().hydrate(*canvas(), stored());
    EXPECT_EQ(again->prompt().text(), edited);
    EXPECT_TRUE(qm::test::await(again->prompt().readyToLeave()));
}

} // namespace close_out_flow_test
} // namespace qm::test
