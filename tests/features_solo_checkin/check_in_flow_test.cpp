/*
 * Takes a check-in from its questions to the stored result, mostly through the real sheet and once
 * by calling the flow directly. A Scene first seeds the store with a session, its next action and
 * its tagged answers, then opens the sheet on the matching CheckIn. The tests click widgets by
 * key, and flow() reads the provider state behind them, so what is shown and what is held can be
 * compared. Part of the questions comes from stored answers, so a test with several pages waits
 * for the full list before it moves on. Saved results are read back from the session store as
 * insights.
 */
#include "support/screen_world.h"

#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/text_views.h"
#include "features/closeout/next_action_record.h"
#include "features/closeout/next_action_store.h"
#include "features/solo/controller/check_in_flow.h"
#include "features/solo/closeout/check_in_sheet.h"
#include "features/summary/summary_providers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <vector>

namespace qm::test {
namespace {

using namespace std::chrono_literals;

// What a test can vary about a check-in. The defaults give the plainest one, a test decision
// without extras, which asks a single question.
struct Case {
    std::optional<Decision> decision = Decision::test;
    QString preMortem;
    QString parkCounter;
    QString reason;
    std::optional<int> confidence;
    QString basis;
    QStringList assumptions; // texts of answers tagged as assumptions
    // Goes into the CheckIn alone and not into a seeded record; 2 makes it the second look, with
    // its own caption and headline.
    int round = 1;
};

// The world with one check-in's records, and the flow in its sheet.
class Scene {
public:
    // A decided session with its next action and tagged answers in the
    // store, and the check-in the home would hand the flow.
    CheckIn seedCase(const Case& c)
    {
        SoloSession::Fields s;
        s.id = QStringLiteral("s1");
        s.mode = SoloMode::guidedSprint;
        s.status = SessionStatus::completed;
        s.problem = QStringLiteral("  Leads wait too long  ");
        s.cardIds = {QStringLiteral("see_01"), QStringLiteral("build_01")};
        // Twenty days back leaves room for the whole history before the clock's present: the
        // session ends ten minutes later, the answers fall in its first minutes, and the due date
        // comes much later.
        s.startedAt = world.clock().now() - 20 * 24h;
        s.finishedAt = s.startedAt + 10min;
        world.seed(s);
        for (int i = 0; i < c.assumptions.size(); ++i) {
            Answer::Fields a;
            // The ids run a1, a2 and so on. They return in the chip keys, such as
            // assumption_a1_failed, and as keys in the saved record.
            a.id = QStringLiteral("a%1").arg(i + 1);
            a.sessionId = s.id;
            a.cardId = QStringLiteral("build_0%1").arg(i + 1);
            a.content = c.assumptions.at(i);
            // An answer with this basis gets a question of its own, so two of them add two pages.
            a.basis = QStringLiteral("assumption");
            a.createdAt = s.startedAt + std::chrono::minutes(i + 1);
            world.seed(a);
        }
        NextAction::Fields n;
        n.experiment = QStringLiteral("Call five leads within a day");
        // One day in the past, so the check-in is on the due list until it is answered.
        n.dueDate = world.clock().now() - 24h;
        n.preMortem = c.preMortem;
        n.parkCounter = c.parkCounter;
        n.reason = c.reason;
        n.confidence = c.confidence;
        n.basis = c.basis;
        const NextAction action(n);
        // The store takes the next action in the form of an insight of the session, dated at the
        // session's start.
        world.seed(nextActionInsight(s.id, action, s.startedAt).fields());
        // An undecided case has no opportunity in the store at all, rather than one with an empty
        // decision.
        if (c.decision) {
            Opportunity::Fields o;
            o.id = QStringLiteral("o1");
            o.sessionId = s.id;
            o.problem = s.problem;
            o.decision = c.decision;
            o.createdAt = s.startedAt;
            o.updatedAt = s.startedAt;
            world.seed(o);
        }
        return CheckIn(SoloSession(s), action, c.round, c.decision);
    }

    // Opens the flow in its sheet over the home stand-in.
    void show(const CheckIn& checkIn)
    {
        world.open(QStringLiteral("/"), AppScreens{});
        // Both are set before the sheet opens: flow() needs shown to find its provider, and a
        // later reset of closed could wipe out the value set by the coroutine.
        closed = false;
        shown = checkIn;
        // The lambda captures nothing on purpose. A coroutine copies its parameters into its
        // frame, but captures stay in the lambda object, which is gone after this statement while
        // the sheet is still open. The task is not awaited, so show() can return with the sheet on
        // screen. The Scene is held by pointer and has to outlive it.
        [](Scene* self, CheckIn checkIn) -> QCoro::Task<> {
            co_await showCheckInSheet(self->world.page(), self->world.container(), checkIn);
            self->closed = true;
        }(this, checkIn);
        // A fatal assertion needs a function that returns void, and it leaves only this helper;
        // the calling test runs on. The same goes for choose() and press().
        ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_flow")));
        ScreenWorld::settle();
    }

    CheckInSheet* sheet() const { return world.find<CheckInSheet>(QStringLiteral("check_in_flow")); }
    // The state of the check-in shown.
    CheckInFlowState flow() { return world.container().read(checkInFlowProvider(*shown)); }
    QString text(const QString& key) const
    {
        // A missing widget yields a text with its key, so the failed comparison names what was not
        // found and no null pointer is read.
        auto* view = world.find<KitText>(key);
        return view ? view->text() : QStringLiteral("<missing %1>").arg(key);
    }
    KitButton* button(const QString& key) const { return world.find<KitButton>(key); }
    // For chips and review rows: it clicks whatever widget has the key, while press() asks for an
    // enabled KitButton.
    void choose(const QString& key)
    {
        ASSERT_TRUE(world.shows(key)) << key.toStdString();
        world.click(key);
        ScreenWorld::settle();
    }
    void press(const QString& key)
    {
        KitButton* b = button(key);
        ASSERT_NE(b, nullptr) << key.toStdString();
        // Stops at the button itself when it is still disabled, as next is on an unanswered page,
        // and not at some later step that is harder to trace back.
        ASSERT_TRUE(b->isEnabled()) << key.toStdString();
        b->click();
        ScreenWorld::settle();
    }
    QList<Insight> stored(const QString& cardId)
    {
        QList<Insight> found;
        // Records that belong to no card carry a marker such as __outcome__ or __park_review__ in
        // place of a card id, so the same filter finds them.
        for (const Insight& insight : qm::test::await(world.sessions().allInsights()))
            if (insight.cardId() == cardId)
                found << insight;
        return found;
    }

    ScreenWorld world;
    bool closed = false;
    std::optional<CheckIn> shown;
};

// Each test of this fixture has one Scene and calls its helpers directly. The test of the question
// list makes plain Scenes of its own, one for each row.
class CheckInFlowTest : public ::testing::Test, public Scene {};

TEST(CheckInFlowQuestions, theQuestionListFollowsTheDecisionThePlanAndTheTaggedAnswers)
{
    using K = CheckInFlow::Question::Kind;
    // A case with the questions it should lead to and the texts of its first page. The name is
    // there for the trace of a failure.
    struct Row {
        const char* name;
        Case input;
        std::vector<K> kinds;
        QString caption;
        QString headline;
    };
    const QString parkHeadline = QStringLiteral("ถึงวันกลับมาดูไอเดียที่พักไว้");
    // The rows fix the order of the questions as well as their number. For a park the outcome and
    // the pre-mortem are left out, even if a pre-mortem is filled in, and the choice about the
    // idea comes last, after the counter and the assumptions.
    const std::vector<Row> rows = {
        {"test, nothing else", {}, {K::outcome}, QStringLiteral("CHECK-IN"), QStringLiteral("What happened?")},
        {"build with a pre-mortem and two assumptions",
         {.decision = Decision::build, .preMortem = QStringLiteral("Leads ignore calls"),
          .assumptions = {QStringLiteral("Leads answer phones"), QStringLiteral("A day is fast enough")}},
         {K::outcome, K::preMortem, K::assumption, K::assumption}, QStringLiteral("CHECK-IN"),
         QStringLiteral("What happened?")},
        {"a blank pre-mortem asks nothing", {.preMortem = QStringLiteral("   ")}, {K::outcome},
         QStringLiteral("CHECK-IN"), QStringLiteral("What happened?")},
        {"undecided, second look", {.decision = std::nullopt, .round = 2}, {K::outcome},
         QStringLiteral("THREE WEEKS ON"), QStringLiteral("Did it hold?")},
        {"park with a counter and one assumption",
         {.decision = Decision::park, .preMortem = QStringLiteral("ignored for a park"),
          .parkCounter = QStringLiteral("Nobody asked for it"), .assumptions = {QStringLiteral("Leads answer phones")}},
         {K::counter, K::assumption, K::parkChoice}, QStringLiteral("REOPEN DATE"), parkHeadline},
        {"park without a counter", {.decision = Decision::park}, {K::parkChoice}, QStringLiteral("REOPEN DATE"),
         parkHeadline},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row, because the seeded ids are the same each time and records of
        // one row must not reach the next.
        Scene scene;
        scene.show(scene.seedCase(row.input));
        // show() can report a failed wait but cannot end this test, so the sheet is checked again
        // before it is used.
        ASSERT_NE(scene.sheet(), nullptr);
        // The answers behind the assumption questions come from the store, so the list is compared
        // only once it has the expected length.
        ASSERT_TRUE(qm::test::runUntil(
            [&] { return scene.flow().questions().size() == qsizetype(row.kinds.size()); }));
        std::vector<K> kinds;
        for (const auto& q : scene.flow().questions())
            kinds.push_back(q.kind);
        EXPECT_EQ(kinds, row.kinds);
        EXPECT_EQ(scene.text(QStringLiteral("check_in_caption")), row.caption);
        EXPECT_EQ(scene.text(QStringLiteral("check_in_headline")), row.headline);
        EXPECT_EQ(scene.text(QStringLiteral("check_in_progress")), QStringLiteral("1/%1").arg(row.kinds.size()));
        // With a single question the first page is also the last, so its button already leads to
        // the review.
        EXPECT_EQ(scene.button(QStringLiteral("check_in_next"))->label(),
                  row.kinds.size() == 1 ? QStringLiteral("ทบทวน") : QStringLiteral("ถัดไป"));
        EXPECT_FALSE(scene.world.shows(QStringLiteral("check_in_back")));
    }
}

// The flow alone, as the sheet drives it: a page moves on only once its
// question is answered, the review opens any question and returns to
// itself, and the save stores only a ready check-in.
TEST_F(CheckInFlowTest, theFlowWithoutItsSheet_movesThroughThePagesAndSavesOnlyWhenReady)
{
    const CheckIn checkIn = seedCase({.preMortem = QStringLiteral("Leads ignore calls"),
                                      .assumptions = {QStringLiteral("Leads answer phones")}});
    shown = checkIn;
    // Listens in place of the sheet. The subscription is held to the end of the test, as long as
    // logic, a plain reference to the notifier, is in use.
    const qm::Subscription watching =
        world.container().listen(checkInFlowProvider(checkIn), [](const CheckInFlowState&) {});
    ASSERT_TRUE(qm::test::runUntil([&] { return flow().questions().size() == 3; }));
    CheckInFlow& logic = world.container().notifier(checkInFlowProvider(checkIn));
    // Index 2 is the assumption, after the outcome and the pre-mortem. Its verdict is given by the
    // id of the answer, not by the page.
    const QString answer = flow().questions().at(2).answer.id();

    // Not ready: the save writes nothing and leaves the state as it was.
    const int writes = world.sessions().writes();
    qm::test::await(logic.save());
    EXPECT_EQ(world.sessions().writes(), writes);
    EXPECT_FALSE(flow().saving);
    EXPECT_FALSE(flow().saved);

    // One action on the flow and the state expected after it. Each step starts from the state the
    // one before it left, so the order cannot be changed freely.
    struct Step {
        const char* name;
        std::function<void()> act;
        int page;
        bool fromReview;
        bool ready;
    };
    // Pages 0 to 2 are the three questions and page 3 is the review. ready turns true with the
    // last missing answer, while the flow is still on page 2, and it stays true when a given
    // answer is changed.
    const std::vector<Step> steps = {
        {"outcome chosen", [&] { logic.chooseOutcome(Outcome::worked); }, 0, false, false},
        {"on to the pre-mortem", [&] { logic.next(); }, 1, false, false},
        {"back to the outcome", [&] { logic.back(); }, 0, false, false},
        {"forward again", [&] { logic.next(); }, 1, false, false},
        {"pre-mortem answered", [&] { logic.choosePreMortem(PreMortemVerdict::partly); }, 1, false, false},
        {"on to the assumption", [&] { logic.next(); }, 2, false, false},
        {"assumption answered", [&] { logic.chooseAssumption(answer, AssumptionVerdict::held); }, 2, false, true},
        {"on to the review", [&] { logic.next(); }, 3, false, true},
        {"the outcome opened from the review", [&] { logic.open(0); }, 0, true, true},
        {"changed and back to the review", [&] {
             logic.chooseOutcome(Outcome::unclear);
             // The question was opened from the review, so this goes from page 0 straight to page
             // 3 and not to page 1.
             logic.next();
         }, 3, false, true},
        {"opened again and left by back", [&] {
             logic.open(1);
             // Here back() also leads to page 3, where in the normal course it would go from page
             // 1 to page 0.
             logic.back();
         }, 3, false, true},
    };
    for (const Step& step : steps) {
        step.act();
        // Read again after each step, since the state is returned by value and an earlier copy
        // would not follow the flow.
        const CheckInFlowState now = flow();
        EXPECT_EQ(now.pageIndex(), step.page) << step.name;
        EXPECT_EQ(now.fromReview, step.fromReview) << step.name;
        EXPECT_EQ(now.ready(), step.ready) << step.name;
    }

    qm::test::await(logic.save());
    EXPECT_TRUE(flow().saved);
    EXPECT_FALSE(flow().saveFailed);
    // The outcome was first worked and was then changed from the review; the last choice is the
    // one that counts.
    EXPECT_EQ(flow().outcome, Outcome::unclear);
    EXPECT_EQ(stored(QStringLiteral("__outcome__")).size(), 1);
}

TEST_F(CheckInFlowTest, theFirstPageNamesTheSubjectTheConfidenceAndTheParkReason)
{
    // The spaces around the reason must be gone on the page, where it follows a fixed opening. The
    // confidence is a whole number of percent.
    show(seedCase({.decision = Decision::park, .reason = QStringLiteral("  a customer asks  "), .confidence = 60}));
    EXPECT_EQ(text(QStringLiteral("park_check_in_reason")), QStringLiteral("คุณบอกว่าจะเปิดใหม่เมื่อ: a customer asks"));
    EXPECT_TRUE(world.find<KitText>(QStringLiteral("park_check_in_reason"))->style().italic);
    EXPECT_EQ(text(QStringLiteral("check_in_subject")), QStringLiteral("Call five leads within a day"));
    EXPECT_EQ(text(QStringLiteral("check_in_confidence")), QStringLiteral("You said you were 60% sure."));
}

TEST_F(CheckInFlowTest, nextWaitsForAnAnswerAndTheReviewOpensAnyQuestionAndComesBack)
{
    show(seedCase({.preMortem = QStringLiteral("Leads ignore calls"),
                   .assumptions = {QStringLiteral("Leads answer phones")}}));
    ASSERT_TRUE(qm::test::runUntil([&] { return flow().questions().size() == 3; }));
    EXPECT_FALSE(button(QStringLiteral("check_in_next"))->isEnabled());
    choose(QStringLiteral("outcome_didNotWork"));
    EXPECT_TRUE(world.find<ChoiceChip>(QStringLiteral("outcome_didNotWork"))->isSelected());
    press(QStringLiteral("check_in_next"));
    EXPECT_EQ(text(QStringLiteral("check_in_progress")), QStringLiteral("2/3"));
    EXPECT_EQ(text(QStringLiteral("check_in_pre_mortem")), QStringLiteral("“Leads ignore calls”"));
    EXPECT_FALSE(world.shows(QStringLiteral("check_in_subject"))) << "context lines only on the first page";
    choose(QStringLiteral("pre_mortem_happened"));
    press(QStringLiteral("check_in_next"));
    EXPECT_EQ(button(QStringLiteral("check_in_next"))->label(), QStringLiteral("ทบทวน"));
    choose(QStringLiteral("assumption_a1_failed"));
    press(QStringLiteral("check_in_next"));

    EXPECT_EQ(text(QStringLiteral("check_in_progress")), QStringLiteral("ทบทวน"));
    ASSERT_TRUE(world.shows(QStringLiteral("check_in_review")));
    // The rows count from 0, so this is the third and last question.
    EXPECT_TRUE(world.shows(QStringLiteral("check_in_review_2")));
    // Back from the review opens the last question.
    press(QStringLiteral("check_in_back"));
    EXPECT_EQ(text(QStringLiteral("check_in_progress")), QStringLiteral("3/3"));
    // Enabled at once, because the answer given before the review is kept when its page is opened
    // again.
    press(QStringLiteral("check_in_next"));

    // The second row opens the pre-mortem; its next button and back both return.
    choose(QStringLiteral("check_in_review_1"));
    EXPECT_EQ(text(QStringLiteral("check_in_progress")), QStringLiteral("2/3"));
    // Reached from a review row, the page offers the way back to the review, although a third
    // question would follow in the normal course.
    EXPECT_EQ(button(QStringLiteral("check_in_next"))->label(), QStringLiteral("กลับไปหน้าทบทวน"));
    choose(QStringLiteral("pre_mortem_partly"));
    press(QStringLiteral("check_in_next"));
    EXPECT_EQ(text(QStringLiteral("check_in_progress")), QStringLiteral("ทบทวน"));
    choose(QStringLiteral("check_in_review_1"));
    press(QStringLiteral("check_in_back"));
    EXPECT_EQ(text(QStringLiteral("check_in_progress")), QStringLiteral("ทบทวน"));

    // A lambda called on the spot, so that the list can be const. Its local shown hides the Scene
    // member of the same name.
    const QStringList answers = [&] {
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            QWidget* row = world.find(QStringLiteral("check_in_review_%1").arg(i));
            // The answer label has the same key in each row, so the search starts at the row and
            // not at the page.
            shown << row->findChild<KitText*>(QStringLiteral("check_in_review_answer"))->text();
        }
        return shown;
    }();
    // The pre-mortem was first answered with happened and later with partly; its row has to show
    // the later choice.
    EXPECT_EQ(answers, (QStringList{QStringLiteral("It did not"), QStringLiteral("บางส่วน"), QStringLiteral("ไม่จริง")}));
}

TEST_F(CheckInFlowTest, savingAnOutcomeStoresTheRoundShowsTheFeedbackAndGotItClosesTheSheet)
{
    // The confidence and the basis add no questions, only lines in the feedback: the outcome and
    // one assumption make two pages.
    show(seedCase({.confidence = 80, .basis = QStringLiteral("assumption"),
                   .assumptions = {QStringLiteral("Leads answer phones")}}));
    ASSERT_TRUE(qm::test::runUntil([&] { return flow().questions().size() == 2; }));
    choose(QStringLiteral("outcome_didNotWork"));
    press(QStringLiteral("check_in_next"));
    choose(QStringLiteral("assumption_a1_failed"));
    press(QStringLiteral("check_in_next"));
    press(QStringLiteral("check_in_save"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_feedback")));

    const QList<Insight> outcomes = stored(QStringLiteral("__outcome__"));
    ASSERT_EQ(outcomes.size(), 1);
    // Made of the session id and the round, here s1 and 1, so a second look at the same session
    // gets an id of its own.
    EXPECT_EQ(outcomes.first().id(), QStringLiteral("outcome_s1_1"));
    const QJsonObject record = QJsonDocument::fromJson(outcomes.first().text().toUtf8()).object();
    EXPECT_EQ(record.value(QStringLiteral("outcome")).toString(), QStringLiteral("didNotWork"));
    // The verdicts are stored under the id of the answer they judge, not under its position in the
    // question list.
    EXPECT_EQ(record.value(QStringLiteral("assumptions")).toObject().value(QStringLiteral("a1")).toString(),
              QStringLiteral("failed"));

    EXPECT_EQ(text(QStringLiteral("calibration_line")),
              QStringLiteral("You said 80% and it did not work. Which assumption did the confidence rest on?"));
    // Only the beginning is compared, so the line may go on after it.
    EXPECT_TRUE(text(QStringLiteral("basis_line"))
                    .startsWith(QStringLiteral("You called it an assumption — and it was. That is exactly what TEST is for.")));
    // No pre-mortem was seeded, so there is no verdict on one to report.
    EXPECT_FALSE(world.shows(QStringLiteral("pre_mortem_line")));
    // The result page: read-only rows, no back, no save.
    EXPECT_FALSE(world.shows(QStringLiteral("check_in_back")));
    EXPECT_FALSE(world.shows(QStringLiteral("check_in_save")));
    EXPECT_FALSE(world.shows(QStringLiteral("check_in_review_edit")));
    // Before the save this click would open the first question. Now the progress has to stay on
    // the review, and the saved state has to remain.
    choose(QStringLiteral("check_in_review_0"));
    EXPECT_EQ(text(QStringLiteral("check_in_progress")), QStringLiteral("ทบทวน"));
    EXPECT_TRUE(flow().saved);

    // The answered check-in has left the due list.
    EXPECT_TRUE(qm::test::await(world.container().readFuture(dueCheckInsProvider)).isEmpty());

    press(QStringLiteral("check_in_done"));
    // The flag is set by the coroutine in show() once the sheet's task has ended, which can take
    // further events after the click.
    EXPECT_TRUE(qm::test::runUntil([&] { return closed; }));
}

TEST_F(CheckInFlowTest, withoutAConfidenceTheFeedbackAsksForOneNextTime)
{
    show(seedCase({}));
    EXPECT_FALSE(world.shows(QStringLiteral("check_in_confidence")));
    choose(QStringLiteral("outcome_worked"));
    // The default case has one question, so a single next reaches the review and the save button.
    press(QStringLiteral("check_in_next"));
    press(QStringLiteral("check_in_save"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_feedback")));
    EXPECT_EQ(text(QStringLiteral("calibration_line")), QStringLiteral("Next time, say how sure you are up front."));
}

TEST_F(CheckInFlowTest, aParkReviewKilledOnAFailedAssumptionRewritesThePlanAndTheCanvas)
{
    // A park with a counter and one assumption gives three pages: the counter, the assumption and
    // the choice.
    show(seedCase({.decision = Decision::park, .parkCounter = QStringLiteral("Nobody asked for it"),
                   .assumptions = {QStringLiteral("Leads answer phones")}}));
    ASSERT_TRUE(qm::test::runUntil([&] { return flow().questions().size() == 3; }));
    EXPECT_EQ(text(QStringLiteral("park_check_in_counter")), QStringLiteral("“Nobody asked for it”"));
    choose(QStringLiteral("park_counter_held"));
    press(QStringLiteral("check_in_next"));
    choose(QStringLiteral("assumption_a1_failed"));
    press(QStringLiteral("check_in_next"));
    choose(QStringLiteral("park_choice_kill"));
    press(QStringLiteral("check_in_next"));
    press(QStringLiteral("check_in_save"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_feedback")));

    // A park review is stored under a marker of its own, apart from the outcomes.
    EXPECT_EQ(stored(QStringLiteral("__park_review__")).size(), 1);
    // The kill also reaches the plan. Its due date is taken away, and killedBy receives the text
    // of the failed assumption, not the id a1.
    const NextAction action = qm::test::await(world.container().readFuture(nextActionProvider(QStringLiteral("s1"))));
    EXPECT_FALSE(action.dueDate());
    EXPECT_EQ(action.killedBy(), QStringLiteral("Leads answer phones"));
    // The seeded opportunity was parked; the save has to turn its decision into a kill so that it
    // agrees with the plan.
    const auto canvas = qm::test::await(world.sessions().opportunityForSession(QStringLiteral("s1")));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->decision(), Decision::kill);
    EXPECT_TRUE(world.shows(QStringLiteral("park_review_line")));
    EXPECT_TRUE(world.shows(QStringLiteral("park_counter_line")));
}

// The store refuses the write: the flow says so in red under the save
// button, keeps every answer, and the same button saves again.
TEST_F(CheckInFlowTest, aFailedSaveIsReportedAndCanBeRetried)
{
    show(seedCase({}));
    choose(QStringLiteral("outcome_unclear"));
    press(QStringLiteral("check_in_next"));
    // Makes the save below fail. The second press succeeds with no reset in between, so the fault
    // does not last beyond the first attempt.
    world.sessions().failWrite();
    press(QStringLiteral("check_in_save"));
    // saving has to fall back to false after a failure too, because the button is disabled while
    // it is true and no retry would be possible.
    ASSERT_TRUE(qm::test::runUntil([&] { return !flow().saving; }));
    auto* line = world.find<ValidationLine>(QStringLiteral("check_in_save_error"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->message(), QStringLiteral("Could not save. Try again."));
    EXPECT_FALSE(flow().saved);
    EXPECT_TRUE(stored(QStringLiteral("__outcome__")).isEmpty());
    // Nothing was stored, so the check-in must still be on the due list.
    EXPECT_EQ(qm::test::await(world.container().readFuture(dueCheckInsProvider)).size(), 1);

    press(QStringLiteral("check_in_save"));
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_feedback")));
    EXPECT_EQ(stored(QStringLiteral("__outcome__")).size(), 1);
    // The message of the first attempt must not stay beside the result of the second.
    EXPECT_FALSE(world.shows(QStringLiteral("check_in_save_error")));
}

TEST_F(CheckInFlowTest, aSaveUnderWayCannotBeStartedTwice)
{
    show(seedCase({}));
    choose(QStringLiteral("outcome_worked"));
    press(QStringLiteral("check_in_next"));
    // Keeps the write pending, so the state between the start and the end of a save can be looked
    // at.
    world.sessions().holdWrites();
    press(QStringLiteral("check_in_save"));
    EXPECT_TRUE(flow().saving);
    EXPECT_FALSE(button(QStringLiteral("check_in_save"))->isEnabled());
    // Taken after the first press, so that only a write caused by the second click could change
    // the count.
    const int writes = world.sessions().writes();
    // Clicks the button directly, because press() would fail on a disabled one.
    button(QStringLiteral("check_in_save"))->click();
    ScreenWorld::settle();
    EXPECT_EQ(world.sessions().writes(), writes);
    world.sessions().releaseWrites();
    ASSERT_TRUE(world.waitFor(QStringLiteral("check_in_feedback")));
    // One record after the release: the second click has not left another save waiting behind the
    // first.
    EXPECT_EQ(stored(QStringLiteral("__outcome__")).size(), 1);
}

} // namespace
} // namespace qm::test
