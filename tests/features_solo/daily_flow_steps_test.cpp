// The daily card's flow without its screen: each step's checks, what each
// save writes, and how a failed write is retried.

#include "solo_world.h"

#include "support/worked_example_fakes.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/solo/controller/daily_flow.h"

namespace qm::test {
namespace {

// Long, measurable and a chain of verbs: no evidence nudge.
const QString kAnswer = QStringLiteral("อ่านอีเมลทุกฉบับ → จัดกลุ่มภายใน 5 นาที → แจ้งเตือนหัวหน้า");
// Describes a real situation at enough length to pass the bridge check.
const QString kBridge = QStringLiteral("ตอนประชุมทีม ฉันจะถามตัวเลขก่อนความเห็น");
// The id that the first daily session gets in a fresh world. The save test checks it against the
// state, and insights() and record() read by it.
const QString kSession = QStringLiteral("00000000-0000-4000-8000-000000000001");

// The flow as its screen holds it: watched while the test runs, today's
// card the one the test shows.
class DailyWorld {
public:
    // The flow, its state and the watch are all looked up with this key; a different key would
    // reach a different flow.
    static constexpr int kScreen = 1;

    // The card override captures the shared pointer itself and not the text it holds, so the id
    // can be changed after the container has been built.
    explicit DailyWorld(std::shared_ptr<WorkedExampleFade> fade)
        : world({
              hapticServiceProvider.overrideWithValue(std::make_shared<HapticService>([] { return false; })),
              workedExampleFadeProvider.overrideWithValue(std::move(fade)),
              dailyCardProvider.overrideWith([today = m_today](qm::Ref& ref) -> QCoro::Task<ThinkingCard> {
                  // Runs again whenever the provider is rebuilt and reads the id of that moment.
                  // The result is dereferenced unchecked, so the id must name a card in the
                  // repository.
                  co_return *ref.read(cardRepositoryProvider)->byId(*today);
              }),
          }),
          m_watch(world.container().listen(dailyFlowProvider(kScreen), [](const DailyState&) {}))
    {
    }

    DailyFlow& flow() { return world.container().notifier(dailyFlowProvider(kScreen)); }
    DailyState state() { return world.container().read(dailyFlowProvider(kScreen)); }
    void showCard(const QString& cardId)
    {
        *m_today = cardId;
        // Changing the string alone does nothing, because the provider would go on serving the
        // card it has cached.
        world.container().invalidate(dailyCardProvider);
        // Waits for the new card, so that the flow's first action after showCard() finds it
        // loaded.
        qm::test::await(world.container().readFuture(dailyCardProvider));
    }

private:
    // Declared before the world because the override built in the world's initialiser copies this
    // pointer; the other way round it would copy an uninitialised one.
    std::shared_ptr<QString> m_today = std::make_shared<QString>();

public:
    SoloWorld world;

private:
    // Declared after the world, so it is made from a finished container and released before that
    // container goes.
    qm::Subscription m_watch;
};

class DailyFlowSteps : public ::testing::Test {
protected:
    // Shared with the daily world so that a test can read its count afterwards. It must come
    // before daily, which takes it on construction.
    std::shared_ptr<FakeWorkedExampleFade> fade = std::make_shared<FakeWorkedExampleFade>();
    DailyWorld daily{fade};
    // An alias into daily, so it has to be declared after it.
    SoloWorld& world = daily.world;

    DailyFlow& flow() { return daily.flow(); }
    DailyState state() { return daily.state(); }
    void showCard(const QString& cardId) { daily.showCard(cardId); }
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
    // Takes see_01 through its answer and bridge, leaving the session stored and the decision
    // still open. An ASSERT here only returns from this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void toDecision()
    {
        showCard(QStringLiteral("see_01"));
        act(flow().flip());
        flow().setAnswerText(kAnswer);
        act(flow().save());
        ASSERT_EQ(state().step, DailyFlow::Step::bridge);
        flow().setBridgeText(kBridge);
        act(flow().saveBridge());
        ASSERT_EQ(state().step, DailyFlow::Step::decision);
    }
};

TEST_F(DailyFlowSteps, theSaveChecksTheAnswer_thenWritesTheSessionItsAnswerAndItsInsight)
{
    // This card wants its answer tagged with a basis, while see_01 in the other tests saves
    // without one. That gives the save two checks to fail in turn: the empty line, then the
    // missing tag.
    showCard(QStringLiteral("build_01"));
    act(flow().flip());
    EXPECT_TRUE(state().flipped);
    act(flow().save());
    EXPECT_EQ(state().error, QStringLiteral("Write one line first."));
    flow().setAnswerText(kAnswer);
    EXPECT_EQ(state().error, std::nullopt);
    act(flow().save());
    EXPECT_EQ(state().error, QStringLiteral("แท็กก่อนส่ง: ข้อเท็จจริง หรือ สมมติฐาน?"));
    // Both refusals came before any write, so no session is left behind without an answer.
    EXPECT_EQ(world.sessions().writes(), 0);

    flow().setBasis(QStringLiteral("fact"));
    act(flow().save());
    EXPECT_EQ(state().step, DailyFlow::Step::bridge);
    EXPECT_EQ(state().error, std::nullopt);
    EXPECT_FALSE(state().busy);
    EXPECT_EQ(state().sessionId, kSession);
    const std::optional<SoloSession> session = qm::test::await(world.sessions().byId(kSession));
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->mode(), SoloMode::dailyThinking);
    const QList<Answer> answers = qm::test::await(world.sessions().answersFor(kSession));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].content(), kAnswer);
    EXPECT_EQ(answers[0].basis(), QStringLiteral("fact"));
    ASSERT_EQ(insights().size(), 1);
    EXPECT_EQ(insights()[0].text(), kAnswer);
    // The fade is told once for the whole save, and the two refused presses do not count.
    EXPECT_EQ(fade->recorded, 1);
    EXPECT_TRUE(state().workedExample.has_value());
}

TEST_F(DailyFlowSteps, aVagueAnswerIsNudgedOnce_andTheSecondSaveTakesItAsItStands)
{
    showCard(QStringLiteral("see_01"));
    act(flow().flip());
    // Short, with no figure and no chain of verbs, unlike kAnswer, so it draws the nudge.
    flow().setAnswerText(QStringLiteral("ลูกค้ารอนาน"));
    act(flow().save());
    EXPECT_TRUE(state().coach.nudgeFor(QStringLiteral("see_01")).has_value());
    EXPECT_EQ(state().step, DailyFlow::Step::card);
    EXPECT_EQ(world.sessions().writes(), 0);
    // The same text again: the nudge only advises, so a second press saves it and clears the
    // nudge.
    act(flow().save());
    EXPECT_EQ(state().step, DailyFlow::Step::bridge);
    EXPECT_FALSE(state().coach.nudgeFor(QStringLiteral("see_01")).has_value());
}

TEST_F(DailyFlowSteps, aSaveThatFailsAfterTheSession_isRetriedOnThatSessionAndRedoesOnlyWhatIsMissing)
{
    showCard(QStringLiteral("see_01"));
    act(flow().flip());
    flow().setAnswerText(kAnswer);
    // The session goes through; its answer does not.
    world.sessions().failWrite(1);
    act(flow().save());
    EXPECT_EQ(state().error, QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(state().step, DailyFlow::Step::card);
    EXPECT_FALSE(state().busy);
    // Taken after the failed save, so the difference below counts the retry alone.
    const int before = world.sessions().writes();

    act(flow().save());
    EXPECT_EQ(state().step, DailyFlow::Step::bridge);
    // The retry goes on with the session already stored; a second one here would mean it had
    // started over.
    EXPECT_EQ(qm::test::await(world.sessions().all()).size(), 1);
    // The answer and the insight, nothing made again.
    EXPECT_EQ(world.sessions().writes() - before, 2);
}

TEST_F(DailyFlowSteps, untilANudgeHasShown_everyPressIsChecked_evenAfterAFailedSave)
{
    const QString vague = QStringLiteral("ลูกค้ารอนาน");
    const QString card = QStringLiteral("see_01");
    struct Case {
        const char* name;
        // The answer whose save fails (a vague one is nudged first).
        QString failed;
        // Then a vague answer is pressed: nudged, or saved at once.
        bool nudgedAfterFailure;
    };
    // In the first row the clean answer reaches the failing write with no nudge shown, so the
    // vague one is still nudged. In the second the first press is nudged, the second hits the
    // failure, and the third saves at once.
    const QList<Case> cases = {
        {"a clean answer fails, then a vague one", kAnswer, true},
        {"a nudged answer fails: the nudge has had its one showing", vague, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own world, hiding the fixture's, because a used-up nudge or stored
        // session would otherwise carry over into the next one.
        DailyWorld daily(std::make_shared<FakeWorkedExampleFade>());
        daily.showCard(card);
        act(daily.flow().flip());
        // The first write fails; a nudge writes nothing.
        daily.world.sessions().failWrite();
        daily.flow().setAnswerText(c.failed);
        act(daily.flow().save());
        // Only the vague answer stops here. Its second press is the one that reaches the failing
        // write, so both rows arrive at the same error.
        if (daily.state().coach.nudgeFor(card))
            act(daily.flow().save());
        ASSERT_EQ(daily.state().error, QStringLiteral("Could not save. Try again."));
        ASSERT_EQ(daily.state().step, DailyFlow::Step::card);

        daily.flow().setAnswerText(vague);
        // Counted after the failed save, to show that a nudged press adds no write.
        const int writes = daily.world.sessions().writes();
        act(daily.flow().save());
        EXPECT_EQ(daily.state().coach.nudgeFor(card).has_value(), c.nudgedAfterFailure);
        EXPECT_EQ(daily.state().step, c.nudgedAfterFailure ? DailyFlow::Step::card : DailyFlow::Step::bridge);
        if (c.nudgedAfterFailure) {
            EXPECT_EQ(daily.world.sessions().writes(), writes) << "a nudged answer is not sent";
            act(daily.flow().save());
            EXPECT_EQ(daily.state().step, DailyFlow::Step::bridge);
        }
    }
}

TEST_F(DailyFlowSteps, aWorkedExampleThatFails_isNoFailureOfTheSave)
{
    DailyWorld failing(failingWorkedExampleFade());
    failing.showCard(QStringLiteral("see_01"));
    act(failing.flow().flip());
    failing.flow().setAnswerText(kAnswer);
    act(failing.flow().save());
    // Gives the failing worked example time to end, so its error would show in the state if it
    // could reach it.
    SoloWorld::drain();
    EXPECT_EQ(failing.state().step, DailyFlow::Step::bridge);
    EXPECT_EQ(failing.state().error, std::nullopt);
    EXPECT_FALSE(failing.state().workedExample.has_value());
}

TEST_F(DailyFlowSteps, theBridgeNeedsARealSituation_andIsStoredBeforeTheDecision)
{
    showCard(QStringLiteral("see_01"));
    act(flow().flip());
    flow().setAnswerText(kAnswer);
    act(flow().save());
    flow().setBridgeText(QStringLiteral("สั้นไป"));
    act(flow().saveBridge());
    EXPECT_TRUE(state().error.has_value());
    EXPECT_EQ(state().step, DailyFlow::Step::bridge);

    flow().setBridgeText(kBridge);
    // Set only once the text is long enough: the refused short line would not have reached the
    // store.
    world.sessions().failWrite();
    act(flow().saveBridge());
    EXPECT_EQ(state().error, QStringLiteral("Could not save. Try again."));
    EXPECT_EQ(state().step, DailyFlow::Step::bridge);
    // The text is still in the flow, so the retry needs no typing.
    act(flow().saveBridge());
    EXPECT_EQ(state().step, DailyFlow::Step::decision);
}

TEST_F(DailyFlowSteps, aKillAsksWhy_thenStoresTheDecisionAndCompletesTheSession)
{
    ASSERT_NO_FATAL_FAILURE(toDecision());
    flow().choose(DailyDecision::kill);
    EXPECT_EQ(state().pages, QList<DailyField>{DailyField::killWhy});
    // A kill has a single page, so the flow is on its last step at once and next() both checks the
    // answer and saves.
    EXPECT_TRUE(state().isLastStep());
    act(flow().next());
    EXPECT_TRUE(state().error.has_value());
    EXPECT_EQ(state().step, DailyFlow::Step::decision);

    flow().setText(DailyField::killWhy, QStringLiteral("ทีมทำอยู่แล้วทุกวัน"));
    act(flow().next());
    // Waits for the published step instead of taking the end of next() as proof that the save is
    // done.
    ASSERT_TRUE(qm::test::runUntil([&] { return state().step == DailyFlow::Step::done; }));
    EXPECT_TRUE(record(ReservedInsight::dailyDecisionMarker).has_value());
    const std::optional<SoloSession> session = qm::test::await(world.sessions().byId(kSession));
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->status(), SessionStatus::completed);
    EXPECT_TRUE(state().mayLeaveFreely());
}

TEST_F(DailyFlowSteps, laterStoresTheUnfinishedDaily_andAFailedOneSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(toDecision());
    flow().choose(DailyDecision::park);
    // A choice has been made but not stored, so leaving now would lose it.
    EXPECT_FALSE(state().mayLeaveFreely());
    world.sessions().failWrite();
    // The failure comes back as false and an error line, not as an exception, so the caller knows
    // to stay.
    EXPECT_FALSE(qm::test::await(flow().later()));
    EXPECT_EQ(state().error, QStringLiteral("Could not save. Try again."));
    EXPECT_FALSE(state().busy) << "a failed save leaves the buttons to try again";
    EXPECT_TRUE(qm::test::await(flow().later()));
    const std::optional<Insight> draft = record(ReservedInsight::dailyDraftMarker);
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->text().contains(QStringLiteral("park")));
    // On its way home the flow stays busy: nothing else starts from it.
    EXPECT_TRUE(state().busy);
    const int writes = world.sessions().writes();
    // The flow is still busy from the successful call, so this one is turned away with false and
    // writes no second draft.
    EXPECT_FALSE(qm::test::await(flow().later()));
    EXPECT_EQ(world.sessions().writes(), writes);
}

} // namespace
} // namespace qm::test
