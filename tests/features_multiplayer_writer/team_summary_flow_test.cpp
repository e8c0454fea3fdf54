// The team summary's flow without widgets or a server, read from the state
// it publishes: its steps and what
// blocks them, the final button's experiment save (held, failed, tried
// again), the leave that forgets the room, and the rules that pick the
// decision and build the export.

#include "features/multiplayer/flows/team_summary_flow.h"

#include "data/remote/api_error.h"
#include "features/summary/markdown_export.h"

#include "qm/scheduler.h"
#include "qm/streams.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace qm {
namespace team_summary_flow_test {

using namespace std::chrono_literals;
using Step = TeamSummaryFlow::Step;
using F = TeamCloseField;

const QString kHana = QStringLiteral("hana");
const QString kPim = QStringLiteral("pim");
const QString kOat = QStringLiteral("oat");
const QString kExperiment = QStringLiteral("ให้ AI จัดอันดับลีดขาเข้า 20 รายทุกเช้า เป็นเวลา 1 สัปดาห์");

// A TEST plan that passes every page.
TeamCloseDraft completeDraft()
{
    // The TEST plan used where no page may block. Tests that need a blocked page take one field
    // away from it, so a new required answer has to be added here first.
    NextAction::Fields plan;
    plan.experiment = kExperiment;
    plan.owner = QStringLiteral("Pim");
    plan.dueDate = qm::Instant::local(2031, 3, 5, 0, 0, 0);
    plan.metric = QStringLiteral("ลีดอันดับ HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%");
    plan.preMortem = QStringLiteral("ทีมขายไม่เชื่อคะแนน เพราะมันขัดกับความรู้สึก เลยไม่มีใครเปิดดูหลังสัปดาห์แรก");
    plan.aiRole = QStringLiteral("อ่านอีเมลลูกค้าใหม่ → ดึงชื่อบริษัทและงบ → จัดอันดับความเร่ง → แจ้งเซลส์ที่ดูแลเขตนั้น");
    plan.exampleIo = QStringLiteral("Input: อีเมลจากบริษัท A งบ 2 ล้าน → Output: HIGH, โทรภายในวันนี้");
    plan.confidence = 70;
    plan.basis = QStringLiteral("assumption");
    return TeamCloseDraft({NextAction(plan), std::nullopt, kPim});
}

TeamCloseDraft withoutMetric(const TeamCloseDraft& draft)
{
    NextAction::Changes changes;
    // An empty string is a value that copyWith sets, unlike a field left unset, which would keep
    // the old metric.
    changes.metric = QString();
    return TeamCloseDraft({draft.action().copyWith(changes), draft.reopenOn(), draft.ownerId()});
}

// Hana hosts and holds the scribe's role, so she writes; Pim owns and may
// take over from her; Oat may do neither.
TeamGameView sessionAs(const QString& me, bool hanaPresent = true)
{
    // The same room for each viewer; just the id of the viewer and Hana's presence change. The
    // rights to write or take over follow from the roles and not from the order of the players.
    TeamGameView view;
    view.myUserId = me;
    view.players = {TeamPlayer{kHana, QStringLiteral("Hana"), true, hanaPresent},
                    TeamPlayer{kPim, QStringLiteral("Pim"), false, true},
                    TeamPlayer{kOat, QStringLiteral("Oat"), false, true}};
    view.roles = TeamRoleMap{{TeamRole::scribe, kHana}, {TeamRole::owner, kPim}};
    return view;
}

// What the flow handed to the experiment save, kept so a test can compare it with what was typed.
struct SavedExperiment {
    QString opportunityId;
    Decision decision;
    TeamCloseDraft draft;
};

class TeamSummaryFlowTest : public ::testing::Test {
protected:
    qm::FakeScheduler scheduler;
    // These lists record what the flow asked to be saved. They are declared before the container
    // because its overrides write to them, and members are destroyed in reverse order.
    std::vector<qm::Json> drafts;
    std::vector<SavedExperiment> experiments;
    // Each call takes the first failure left; none left: it goes through.
    std::deque<std::exception_ptr> experimentFailures;
    std::deque<std::exception_ptr> forgetFailures;
    // While set, the experiment save waits for release.
    bool holdExperiment = false;
    // Adding any number lets a held save go on; the value itself is not looked at.
    qm::StreamController<int> release{qm::StreamMode::Broadcast};
    int forgets = 0;
    std::vector<Opportunity> ideas;
    std::deque<std::exception_ptr> ideaFailures;
    std::vector<std::tuple<TeamCloseField, bool, QString>> acks;
    const Opportunity opportunity = Opportunity({.id = QStringLiteral("opp"),
                                                 .sessionId = QStringLiteral("s"),
                                                 .decision = Decision::test});
    // The override replaces the real writes with the recording ones below, and the scheduler makes
    // the flow's delays run on fake time.
    qm::ProviderContainer container{
        {teamSummaryWritesProvider.overrideWith([this](qm::Ref&, const QString&) { return writes(); })}, &scheduler};
    // Watched as the screen watches it; reset, the flow goes.
    std::optional<qm::Subscription> watched =
        container.listen(teamSummaryFlowProvider(QStringLiteral("s")), [](const TeamSummaryState&) {});

    TeamSummaryFlow& flow() { return container.notifier(teamSummaryFlowProvider(QStringLiteral("s"))); }
    // Gives the state as it is now, by value. Tests call it again after each step, since a kept
    // copy would not change.
    TeamSummaryState state() { return container.read(teamSummaryFlowProvider(QStringLiteral("s"))); }

    TeamSummaryFlow::Writes writes()
    {
        // The writes share one pattern: record the call first, then fail if a failure is queued. A
        // failed attempt is thus counted as well, which the tests rely on when they expect two
        // calls after one retry.
        TeamSummaryFlow::Writes w;
        w.saveDraft = [this](qm::Json draft, QString) -> QCoro::Task<> {
            drafts.push_back(std::move(draft));
            co_return;
        };
        w.saveExperiment = [this](Opportunity saved, Decision decision, TeamCloseDraft draft) -> QCoro::Task<> {
            // The hold comes before the recording, so while a save waits the list of experiments
            // is still empty. A test can tell from its size whether the save has gone on.
            if (holdExperiment)
                co_await qm::firstOf(release.stream());
            experiments.push_back({saved.id(), decision, std::move(draft)});
            if (!experimentFailures.empty()) {
                const std::exception_ptr failure = experimentFailures.front();
                // The failure is taken off the queue before it is thrown, so one queued failure
                // spoils one attempt and the next goes through.
                experimentFailures.pop_front();
                std::rethrow_exception(failure);
            }
        };
        w.forgetRoom = [this]() -> QCoro::Task<> {
            // Counted before the failure is thrown: a forget that failed and one that worked give
            // 2.
            ++forgets;
            if (!forgetFailures.empty()) {
                const std::exception_ptr failure = forgetFailures.front();
                forgetFailures.pop_front();
                std::rethrow_exception(failure);
            }
            co_return;
        };
        w.saveIdea = [this](Opportunity idea) -> QCoro::Task<> {
            ideas.push_back(std::move(idea));
            if (!ideaFailures.empty()) {
                const std::exception_ptr failure = ideaFailures.front();
                ideaFailures.pop_front();
                std::rethrow_exception(failure);
            }
            co_return;
        };
        w.ackPage = [this](TeamCloseField page, bool agree, QString note) -> QCoro::Task<> {
            acks.emplace_back(page, agree, std::move(note));
            co_return;
        };
        return w;
    }

    void follow(const TeamGameView& view)
    {
        // The view is wrapped as loaded data and comes with the canvas that has decided on TEST. A
        // test that needs another canvas calls the flow's own follow.
        flow().follow(qm::AsyncValue<TeamGameView>::data(view), opportunity);
    }
    // The writer, Hana, has the complete plan, moves to the notes (a draft
    // sent at once) and types into the experiment, whose save then waits for
    // its delay; gives what was typed.
    QString typeAfterAPageMove()
    {
        follow(sessionAs(kHana));
        // The order matters. The complete plan lets formDone reach the summary, the page move
        // sends that plan at once and leaves nothing waiting, and the last edit then starts a wait
        // of its own.
        flow().edit(completeDraft());
        flow().formDone();
        flow().movePage(F::notes);
        // An EXPECT, since an ASSERT returns without a value and cannot be used in a function that
        // gives back a string. The callers assert the count again.
        EXPECT_EQ(drafts.size(), 1u);
        NextAction::Changes typed;
        typed.experiment = kExperiment + QStringLiteral(" กับทีมขายภาคเหนือ");
        // Starts from the flow's current draft so that the other answers of the plan stay; the
        // owner id has to be passed again because the draft is built anew.
        flow().edit(TeamCloseDraft({state().draft.action().copyWith(typed), std::nullopt, kPim}));
        return *typed.experiment;
    }
    void settle() { QCoreApplication::processEvents(); }
    void advance(std::chrono::milliseconds by)
    {
        // Timers fire first, then the event loop runs what they posted. settle() alone moves no
        // time, so a save still waiting for its delay stays unsent.
        scheduler.advance(by);
        settle();
    }
};

TEST_F(TeamSummaryFlowTest, theWritersFormDone_movesOnOnlyWithNothingBlocking)
{
    follow(sessionAs(kHana));
    ASSERT_TRUE(state().writes);
    EXPECT_EQ(state().step, Step::nextAction);

    // Nothing is filled in yet, so the step stays and the blockers are shown. The complete plan
    // below clears both with the same call.
    flow().formDone();
    EXPECT_EQ(state().step, Step::nextAction);
    EXPECT_TRUE(state().showBlockers);

    flow().edit(completeDraft());
    flow().formDone();
    EXPECT_EQ(state().step, Step::summary);
    EXPECT_FALSE(state().showBlockers);
    EXPECT_TRUE(state().startsExperiment());
}

TEST_F(TeamSummaryFlowTest, finishWithABlockingPage_returnsToAFreshFormOnThatPage_andSavesNothing)
{
    follow(sessionAs(kHana));
    flow().edit(completeDraft());
    flow().formDone();
    ASSERT_EQ(state().step, Step::summary);
    // A second is more than the save delay, so the first edit's draft is out before the count is
    // taken and cannot be mistaken for one sent by finish.
    advance(1s);
    const std::size_t sent = drafts.size();
    const int generation = state().formGeneration;

    // The summary is already showing when the metric goes, so finish has to check the pages again
    // and not trust that formDone once passed.
    flow().edit(withoutMetric(state().draft));
    static_cast<void>(flow().finish());
    EXPECT_EQ(state().step, Step::nextAction);
    EXPECT_TRUE(state().showBlockers);
    EXPECT_GT(state().formGeneration, generation) << "the form is not made anew";
    // The metric is the one answer taken away, so the form has to open on its page.
    EXPECT_EQ(state().initialPage, F::metric);
    EXPECT_FALSE(state().saving);
    // Gives a wrongly started save the chance to reach the lists. No time passes, so the save of
    // the edit above, still in its delay, does not count.
    settle();
    EXPECT_TRUE(experiments.empty());
    EXPECT_EQ(forgets, 0);
    EXPECT_EQ(drafts.size(), sent) << "the finish itself sends no draft";
}

TEST_F(TeamSummaryFlowTest, theWritersFinish_savesThePlanOnce_dropsThePendingDraftSave_andLeaves)
{
    const QString typed = typeAfterAPageMove();
    ASSERT_EQ(drafts.size(), 1u);

    // The save is held so that the second press surely comes while the first is running. Without
    // the hold the first might be over, and the test would say nothing about a double press.
    holdExperiment = true;
    QCoro::Task<bool> finishing = flow().finish();
    EXPECT_TRUE(state().saving);
    // This task is dropped on purpose: the call runs to its first wait by itself, and the point is
    // what it must not do, which is save again.
    static_cast<void>(flow().finish());
    release.add(1);
    EXPECT_TRUE(qm::test::await(std::move(finishing))) << "the leave after the save failed";
    EXPECT_TRUE(state().left);

    ASSERT_EQ(experiments.size(), 1u) << "a second press while saving saves again";
    EXPECT_EQ(experiments[0].opportunityId, QStringLiteral("opp"));
    EXPECT_EQ(experiments[0].decision, Decision::test);
    EXPECT_EQ(experiments[0].draft.action().experiment(), typed);
    EXPECT_EQ(experiments[0].draft.action().metric(), completeDraft().action().metric());
    EXPECT_EQ(experiments[0].draft.ownerId(), kPim);
    EXPECT_FALSE(state().saving);
    // One forget as well: the second press must not start a leave of its own.
    EXPECT_EQ(forgets, 1);
    // The plan is stored: the edit's waiting save never goes out, not even
    // when the flow goes.
    advance(1s);
    // A close writer sends what is still waiting when it goes, so ending the flow is the last way
    // the edit could get out. The one draft left is that of the page move.
    watched.reset();
    settle();
    EXPECT_EQ(drafts.size(), 1u);
}

TEST_F(TeamSummaryFlowTest, aFailedSave_keepsTheMemberWithItsText_andTryingAgainSavesAndLeaves)
{
    follow(sessionAs(kHana));
    flow().edit(completeDraft());
    flow().formDone();
    // The 404 selects the message about the missing canvas. The failure is queued once, so the
    // second finish below succeeds.
    experimentFailures.push_back(std::make_exception_ptr(ApiError(404, QStringLiteral("no canvas"))));
    qm::test::LogCapture log;

    static_cast<void>(flow().finish());
    // Waits for saving to fall back, since the failure arrives through the task and not as an
    // exception from the call.
    ASSERT_TRUE(qm::runUntil([&] { return !state().saving; }));
    EXPECT_EQ(state().saveError,
              QStringLiteral("This session has no canvas to attach the experiment to. Export or copy the summary so the plan "
                             "is not lost."));
    EXPECT_EQ(state().step, Step::summary);
    EXPECT_EQ(state().draft.action().experiment(), kExperiment);
    // The failure is logged once, besides being shown in the state.
    EXPECT_EQ(log.startingWith(QStringLiteral("save experiment failed:")).size(), 1);
    settle();
    // The leave follows a save that worked. Forgetting the room after a failed one would part the
    // member from a plan that is not stored.
    EXPECT_EQ(forgets, 0);
    EXPECT_FALSE(state().left);

    static_cast<void>(flow().finish());
    ASSERT_TRUE(qm::runUntil([&] { return state().left; }));
    // Both attempts are in the list, because an attempt is recorded before it fails. The error of
    // the first must be gone from the state.
    EXPECT_EQ(experiments.size(), 2u);
    EXPECT_FALSE(state().saveError);
    EXPECT_EQ(forgets, 1);
}

TEST_F(TeamSummaryFlowTest, aFailedSave_keepsTheDraftSaveThatWasWaiting)
{
    // Typed just before DONE: its save is still waiting when the plan fails.
    const QString typed = typeAfterAPageMove();
    ASSERT_EQ(drafts.size(), 1u);
    experimentFailures.push_back(std::make_exception_ptr(ApiError(500, QStringLiteral("down"))));
    static_cast<void>(flow().finish());
    ASSERT_TRUE(qm::runUntil([&] { return !state().saving; }));
    ASSERT_TRUE(state().saveError);
    // The failure itself sends nothing; the edit goes on waiting for its delay.
    ASSERT_EQ(drafts.size(), 1u);
    // A full delay is enough whether the wait ran on during the failed save or was started again
    // after it.
    advance(TeamCloseWriter::kSaveDelay);
    ASSERT_EQ(drafts.size(), 2u) << "the edit's save was dropped with the failed plan";
    EXPECT_EQ(drafts[1].value("title", ""), typed.toStdString());
}

TEST_F(TeamSummaryFlowTest, aSaveThatFailsOnceTheFlowIsGone_saysNothing)
{
    follow(sessionAs(kHana));
    flow().edit(completeDraft());
    flow().formDone();
    experimentFailures.push_back(std::make_exception_ptr(ApiError(500, QStringLiteral("down"))));
    // Held, the save is under way but has not failed when the flow goes. Released afterwards, it
    // fails with no flow left to report to.
    holdExperiment = true;
    qm::test::LogCapture log;
    static_cast<void>(flow().finish());
    ASSERT_TRUE(state().saving);
    // From here the test reads the lists and the log and not state(), which would ask the
    // container for the flow again.
    watched.reset();
    release.add(1);
    // The save had already been called, so it still runs to its failure. Waiting for its entry
    // makes the checks for silence meaningful: they come after the failure and not before it.
    ASSERT_TRUE(qm::runUntil([&] { return experiments.size() == 1u; }));
    settle();
    EXPECT_TRUE(log.startingWith(QStringLiteral("save experiment failed:")).isEmpty());
    EXPECT_EQ(forgets, 0);
}

TEST_F(TeamSummaryFlowTest, aMemberWhoWatches_movesOnByItself_andItsDoneLeavesWithoutSaving)
{
    // Oat has neither role. For such a member viewSummary changes the step with an empty draft,
    // where a writer's formDone would be blocked.
    follow(sessionAs(kOat));
    EXPECT_FALSE(state().writes);
    EXPECT_FALSE(state().mayTakeOver());
    flow().viewSummary();
    EXPECT_EQ(state().step, Step::summary);
    EXPECT_FALSE(state().startsExperiment());

    // The same final button, but for a reader it goes straight to the leave: the room is forgotten
    // once and nothing is saved.
    static_cast<void>(flow().finish());
    ASSERT_TRUE(qm::runUntil([&] { return state().left; }));
    EXPECT_TRUE(experiments.empty());
    EXPECT_TRUE(drafts.empty());
    EXPECT_EQ(forgets, 1);
}

TEST_F(TeamSummaryFlowTest, aLeaveThatCannotForgetTheRoom_staysAndSaysSo_andMayBeTriedAgain)
{
    follow(sessionAs(kOat));
    // A plain runtime_error, to show that the leave copes with more than the errors of the API.
    forgetFailures.push_back(std::make_exception_ptr(std::runtime_error("preferences are read-only")));
    qm::test::LogCapture log;

    // The screen shows "Could not save. Try again." for a leave that failed.
    EXPECT_FALSE(qm::test::await(flow().leave()));
    // Leaving has to fall back to false, or the second try below could be taken for a leave still
    // running.
    EXPECT_FALSE(state().leaving);
    EXPECT_FALSE(state().left);
    EXPECT_EQ(log.startingWith(QStringLiteral("forget team room failed:")).size(), 1);

    EXPECT_TRUE(qm::test::await(flow().leave()));
    EXPECT_TRUE(state().left);
    EXPECT_EQ(forgets, 2);
}

TEST_F(TeamSummaryFlowTest, anOwnerWhoseScribeLeft_takesOver_andGoesOnFromTheServersDraft)
{
    // Hana holds the scribe's role but is away, and Pim owns. Until he takes over he reads her
    // draft and is told her name as the writer.
    TeamGameView view = sessionAs(kPim, /*hanaPresent=*/false);
    view.close = TeamCloseState({.draft = {{"title", "ทดลองกับลูกค้า 5 ราย"}},
                                 .page = QStringLiteral("owner"),
                                 .updatedBy = kHana,
                                 .closed = false,
                                 .acks = {}});
    follow(view);
    EXPECT_FALSE(state().writes);
    EXPECT_EQ(state().writerName(), QStringLiteral("Hana"));
    ASSERT_TRUE(state().mayTakeOver());

    // Taking over makes Pim's first form, hence generation 1. It opens on the page stored with the
    // close and holds the server's text, so Hana's work is not lost.
    flow().takeOver();
    EXPECT_TRUE(state().writes);
    EXPECT_FALSE(state().mayTakeOver());
    EXPECT_EQ(state().formGeneration, 1);
    EXPECT_EQ(state().initialPage, F::owner);
    EXPECT_EQ(state().draft.action().experiment(), QStringLiteral("ทดลองกับลูกค้า 5 ราย"));

    // Once the close is saved nobody writes it, and nobody takes it over.
    view.close = TeamCloseState({.draft = {{"title", "x"}}, .page = QString(), .updatedBy = kHana, .closed = true, .acks = {}});
    // Pim had taken over just before, so this also shows that a closed view ends a take-over
    // already made.
    follow(view);
    EXPECT_TRUE(state().isClosed());
    EXPECT_FALSE(state().writes);
    EXPECT_FALSE(state().mayTakeOver());
}

// ---------------------------------------------------------------- the rules

TEST_F(TeamSummaryFlowTest, saveToIdeas_savesTheCanvasWithItsOwnDecision_andSaysWhenItCouldNot)
{
    follow(sessionAs(kPim));
    EXPECT_TRUE(qm::test::await(flow().saveToIdeas()));
    ASSERT_EQ(ideas.size(), 1u);
    // The canvas has a decision, so it is saved exactly as it came.
    EXPECT_EQ(ideas[0], opportunity);

    // A failed save gives false and does not throw to the caller. The idea is still recorded as
    // tried, which makes two, and the member stays either way.
    ideaFailures.push_back(std::make_exception_ptr(qm::IoError(QStringLiteral("disk full"))));
    EXPECT_FALSE(qm::test::await(flow().saveToIdeas()));
    EXPECT_EQ(ideas.size(), 2u);
    EXPECT_FALSE(state().left);
}

TEST_F(TeamSummaryFlowTest, saveToIdeas_givesAnUndecidedCanvasTheDecisionTheSummaryShows)
{
    const Opportunity undecided = Opportunity({.id = QStringLiteral("opp"), .sessionId = QStringLiteral("s")});
    ASSERT_FALSE(undecided.decision());
    // Goes past the fixture's follow, which would bring the canvas decided on TEST and leave no
    // gap to fill.
    flow().follow(qm::AsyncValue<TeamGameView>::data(sessionAs(kPim)), undecided);
    // No canvas decision and no single winner: the summary shows a PARK.
    ASSERT_EQ(state().decision(), Decision::park);
    EXPECT_TRUE(qm::test::await(flow().saveToIdeas()));
    ASSERT_EQ(ideas.size(), 1u);
    // The decision shown is put into the saved idea, while the id stays, so it is still the same
    // canvas.
    EXPECT_EQ(ideas[0].decision(), Decision::park);
    EXPECT_EQ(ideas[0].id(), undecided.id());
}

TEST_F(TeamSummaryFlowTest, ackPage_sendsThePageTheAnswerAndTheNote)
{
    follow(sessionAs(kOat));
    // An answer of false with a note: both have to arrive, along with the page, in the order the
    // write takes them.
    qm::test::await(flow().ackPage(F::metric, false, QStringLiteral("ตัวเลขต่ำไป")));
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0], std::make_tuple(F::metric, false, QStringLiteral("ตัวเลขต่ำไป")));
}

TEST(TeamSummaryRules, theDecisionAndTheForcedParkBanner)
{
    // The runoff is set just for a forced park; otherwise the view has none at all, which the
    // rules must handle too.
    const auto view = [](QStringList leaders, bool forcedPark) {
        TeamGameView v;
        v.finalLeaders = std::move(leaders);
        if (forcedPark) {
            FinalRunoff::Fields runoff;
            runoff.forcedPark = true;
            v.finalRunoff = FinalRunoff(runoff);
        }
        return std::optional<TeamGameView>(v);
    };
    Opportunity::Fields decided;
    decided.decision = Decision::build;
    const Opportunity withDecision(decided);
    const Opportunity undecided;
    struct Case {
        const char* name;
        Opportunity opportunity;
        std::optional<TeamGameView> view;
        Decision decision;
        bool forcedPark;
    };
    // One leader wins; a tie, no leader or no view falls to PARK with the banner. A canvas
    // decision comes before the vote. In the last row the two answers part: the decision stays
    // BUILD, yet the forced runoff still shows the banner.
    const std::vector<Case> cases = {
        {"a tie of park and test", undecided, view({"park", "test"}, false), Decision::park, true},
        {"one leader", undecided, view({"test"}, false), Decision::test, false},
        {"no leader", undecided, view({}, false), Decision::park, true},
        {"no session view", undecided, std::nullopt, Decision::park, true},
        {"the canvas decides", withDecision, view({"test"}, false), Decision::build, false},
        {"a forced runoff over a canvas decision", withDecision, view({"park"}, true), Decision::build, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TeamSummaryFlow::decisionOf(c.opportunity, c.view), c.decision) << c.name;
        EXPECT_EQ(TeamSummaryFlow::forcedParkOf(c.opportunity, c.view), c.forcedPark) << c.name;
    }
}

TEST(TeamSummaryRules, theExportIsTheOpportunityAloneWithoutACloseOrARecord)
{
    // One fixed moment goes to both sides of the comparison, so the texts cannot differ by the
    // time of the call.
    const qm::Instant now = qm::Instant::utc(2030, 1, 2, 9, 0, 0);
    Opportunity::Fields fields;
    fields.problem = QStringLiteral("New hires quit in week one");
    const Opportunity opportunity(fields);
    const TeamCloseDraft empty;
    // Compared with the plain export built from the same parts, so the test shows that no team
    // heading or blank section is added and need not repeat the format.
    EXPECT_EQ(TeamSummaryFlow::markdown(opportunity, Decision::park, empty, std::nullopt, now),
              buildOpportunityMarkdown(empty.action(), opportunity, now));
    // An empty record adds nothing either.
    EXPECT_EQ(TeamSummaryFlow::markdown(opportunity, Decision::park, empty, TeamGameView(), now),
              buildOpportunityMarkdown(empty.action(), opportunity, now));
}

} // namespace team_summary_flow_test
} // namespace qm
