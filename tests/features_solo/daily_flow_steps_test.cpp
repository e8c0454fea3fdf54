// The daily card's flow without its screen: each step's checks, what each
// save writes, and how a failed write is retried.

#include "solo_world.h"

#include "support/worked_example_fakes.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/solo/controller/daily_flow.h"

namespace qm::test {
namespace {

// Long, measurable and a chain of verbs: no evidence nudge.
const QString kAnswer = QStringLiteral("อ่านอีเมลทุกฉบับ → จัดกลุ่มภายใน 5 นาที → แจ้งเตือนหัวหน้า");
const QString kBridge = QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น");
const QString kSession = QStringLiteral("00000000-0000-4000-8000-000000000001");

std::vector<qm::Override> quietOverrides(std::shared_ptr<WorkedExampleFade> fade)
{
    return {
        hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>([] { return false; })),
        workedExampleFadeProvider.overrideWithValue(std::move(fade)),
    };
}

class DailyFlowSteps : public ::testing::Test {
protected:
    std::shared_ptr<FakeWorkedExampleFade> fade = std::make_shared<FakeWorkedExampleFade>();
    SoloWorld world{quietOverrides(fade)};
    DailyFlow flow{world.container()};

    void showCard(const QString& cardId) { flow.setToday(world.card(cardId)); }
    void act(QCoro::Task<> task) { qm::test::await(std::move(task)); }
    QList<Insight> insights() { return qm::test::await(world.sessions().insightsFor(kSession)); }
    std::optional<Insight> record(QLatin1String marker)
    {
        for (const Insight& insight : insights()) {
            if (insight.cardId() == marker)
                return insight;
        }
        return std::nullopt;
    }
    void toDecision()
    {
        showCard(QStringLiteral("see_01"));
        act(flow.flip());
        flow.setAnswerText(kAnswer);
        act(flow.save());
        ASSERT_EQ(flow.step(), DailyFlow::Step::bridge);
        flow.setBridgeText(kBridge);
        act(flow.saveBridge());
        ASSERT_EQ(flow.step(), DailyFlow::Step::decision);
    }
};

TEST_F(DailyFlowSteps, theSaveChecksTheAnswer_thenWritesTheSessionItsAnswerAndItsInsight)
{
    showCard(QStringLiteral("build_01"));
    act(flow.flip());
    EXPECT_TRUE(flow.isFlipped());
    act(flow.save());
    EXPECT_EQ(flow.error(), QStringLiteral("Write one line first."));
    flow.setAnswerText(kAnswer);
    EXPECT_EQ(flow.error(), std::nullopt);
    act(flow.save());
    EXPECT_EQ(flow.error(), QStringLiteral("แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?"));
    EXPECT_EQ(world.sessions().writes(), 0);

    flow.setBasis(QStringLiteral("fact"));
    act(flow.save());
    EXPECT_EQ(flow.step(), DailyFlow::Step::bridge);
    EXPECT_EQ(flow.error(), std::nullopt);
    EXPECT_FALSE(flow.isBusy());
    EXPECT_EQ(flow.sessionId(), kSession);
    const std::optional<SoloSession> session = qm::test::await(world.sessions().byId(kSession));
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->mode(), SoloMode::dailyThinking);
    const QList<Answer> answers = qm::test::await(world.sessions().answersFor(kSession));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].content(), kAnswer);
    EXPECT_EQ(answers[0].basis(), QStringLiteral("fact"));
    ASSERT_EQ(insights().size(), 1);
    EXPECT_EQ(insights()[0].text(), kAnswer);
    EXPECT_EQ(fade->recorded, 1);
    EXPECT_TRUE(flow.workedExample().has_value());
}

TEST_F(DailyFlowSteps, aVagueAnswerIsNudgedOnce_andTheSecondSaveTakesItAsItStands)
{
    showCard(QStringLiteral("see_01"));
    act(flow.flip());
    flow.setAnswerText(QStringLiteral("ลูกค้ารอนาน"));
    act(flow.save());
    EXPECT_TRUE(flow.nudge().has_value());
    EXPECT_EQ(flow.step(), DailyFlow::Step::card);
    EXPECT_EQ(world.sessions().writes(), 0);
    act(flow.save());
    EXPECT_EQ(flow.step(), DailyFlow::Step::bridge);
    EXPECT_FALSE(flow.nudge().has_value());
}

TEST_F(DailyFlowSteps, aSaveThatFailsAfterTheSession_isRetriedOnThatSessionAndRedoesOnlyWhatIsMissing)
{
    showCard(QStringLiteral("see_01"));
    act(flow.flip());
    flow.setAnswerText(kAnswer);
    // The session goes through; its answer does not.
    world.sessions().failWrite(1);
    act(flow.save());
    EXPECT_EQ(flow.error(), QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(flow.step(), DailyFlow::Step::card);
    EXPECT_FALSE(flow.isBusy());
    const int before = world.sessions().writes();

    act(flow.save());
    EXPECT_EQ(flow.step(), DailyFlow::Step::bridge);
    EXPECT_EQ(qm::test::await(world.sessions().all()).size(), 1);
    // The answer and the insight, nothing made again.
    EXPECT_EQ(world.sessions().writes() - before, 2);
}

TEST_F(DailyFlowSteps, aWorkedExampleThatFails_isNoFailureOfTheSave)
{
    SoloWorld failing{quietOverrides(failingWorkedExampleFade())};
    DailyFlow other(failing.container());
    other.setToday(failing.card(QStringLiteral("see_01")));
    act(other.flip());
    other.setAnswerText(kAnswer);
    act(other.save());
    SoloWorld::drain();
    EXPECT_EQ(other.step(), DailyFlow::Step::bridge);
    EXPECT_EQ(other.error(), std::nullopt);
    EXPECT_FALSE(other.workedExample().has_value());
}

TEST_F(DailyFlowSteps, theBridgeNeedsARealSituation_andIsStoredBeforeTheDecision)
{
    showCard(QStringLiteral("see_01"));
    act(flow.flip());
    flow.setAnswerText(kAnswer);
    act(flow.save());
    flow.setBridgeText(QStringLiteral("สั้นไป"));
    act(flow.saveBridge());
    EXPECT_TRUE(flow.error().has_value());
    EXPECT_EQ(flow.step(), DailyFlow::Step::bridge);

    flow.setBridgeText(kBridge);
    world.sessions().failWrite();
    act(flow.saveBridge());
    EXPECT_EQ(flow.error(), QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(flow.step(), DailyFlow::Step::bridge);
    act(flow.saveBridge());
    EXPECT_EQ(flow.step(), DailyFlow::Step::decision);
}

TEST_F(DailyFlowSteps, aKillAsksWhy_thenStoresTheDecisionAndCompletesTheSession)
{
    ASSERT_NO_FATAL_FAILURE(toDecision());
    flow.choose(DailyDecision::kill);
    EXPECT_EQ(flow.pages(), QList<DailyField>{DailyField::killWhy});
    EXPECT_TRUE(flow.isLastStep());
    flow.next();
    EXPECT_TRUE(flow.error().has_value());
    EXPECT_EQ(flow.step(), DailyFlow::Step::decision);

    flow.setText(DailyField::killWhy, QStringLiteral("ทีมทำอยู่แล้วทุกวัน"));
    flow.next();
    ASSERT_TRUE(qm::test::runUntil([&] { return flow.step() == DailyFlow::Step::done; }));
    EXPECT_TRUE(record(ReservedInsight::dailyDecisionMarker).has_value());
    const std::optional<SoloSession> session = qm::test::await(world.sessions().byId(kSession));
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->status(), SessionStatus::completed);
    EXPECT_TRUE(flow.mayLeaveFreely());
}

TEST_F(DailyFlowSteps, laterStoresTheUnfinishedDaily_andAFailedOneSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(toDecision());
    flow.choose(DailyDecision::park);
    EXPECT_FALSE(flow.mayLeaveFreely());
    world.sessions().failWrite();
    EXPECT_FALSE(qm::test::await(flow.later()));
    EXPECT_EQ(flow.error(), QStringLiteral("Could not save. Try again."));
    EXPECT_FALSE(flow.isBusy()) << "a failed save leaves the buttons to try again";
    EXPECT_TRUE(qm::test::await(flow.later()));
    const std::optional<Insight> draft = record(ReservedInsight::dailyDraftMarker);
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->text().contains(QStringLiteral("park")));
    // On its way home the flow stays busy: nothing else starts from it.
    EXPECT_TRUE(flow.isBusy());
    const int writes = world.sessions().writes();
    EXPECT_FALSE(qm::test::await(flow.later()));
    EXPECT_EQ(world.sessions().writes(), writes);
}

} // namespace
} // namespace qm::test
