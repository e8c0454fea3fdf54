/*
 * Checks how next actions, close drafts, growth plans, outcomes and park reviews are saved as
 * reserved insights of a session, and how providers read them back. Most tests use an in-memory
 * store that logs its writes, with a fake clock and scheduler; the last ones run on the real store
 * in a temporary directory. Writers called directly on the store do not refresh a provider that
 * already holds a value, so tests either invalidate it or announce the write. The list of due
 * check-ins ties the records together: it depends on the session, its action, its outcomes, its
 * canvas and the clock.
 */
#include "features/closeout/next_action_store.h"
#include "features/summary/check_in_store.h"
#include "features/summary/summary_providers.h"
#include "features/summary/summary_store.h"

#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "domain/models/reserved_insight.h"
#include "qm/errors.h"
#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include "support/memory_store.h"
#include "summary_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace qm;
using qm::test::await;
using qm::test::answer;
using qm::test::canvas;
using qm::test::insight;

namespace summary_store_test {

// Record ids end in or contain this session id, as in "next_action_s1", so the literal ids in the
// tests depend on it.
const QString sid = QStringLiteral("s1");

qm::Instant at(int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return qm::Instant::local(2025, month, dayOfMonth, hour, minute);
}

// Each test gets a fresh store holding one completed session and a container whose clock and store
// are replaced by the fakes.
class SummaryStoreTest : public testing::Test {
protected:
    SummaryStoreTest()
    {
        m_repo->sessions.insert(sid, test::session(sid, at(1, 1), SoloMode::guidedSprint, SessionStatus::completed, {QStringLiteral("see_01")}));
    }

    template <typename P>
    auto value(const P& provider)
    {
        // Reads through the container, so a provider that has already been computed returns its
        // kept value until something invalidates it.
        return await(m_container.readFuture(provider));
    }

    // The text form of the provider's failure once it has failed for good;
    // a failure that is to be retried keeps the provider loading.
    template <typename P>
    std::string finalFailure(const P& provider)
    {
        // Kept until the function returns, so that the provider has a listener while the event
        // loop runs below.
        const qm::Subscription subscription = m_container.listen(provider, [](const auto&) {});
        if (!qm::test::runUntil([&] { return m_container.read(provider).hasError(); }))
            return "no failure";
        const auto state = m_container.read(provider);
        // A state that has an error but is still loading gets a prefix, so it cannot match the
        // plain error text the tests expect.
        return (state.isLoading() ? "retrying " : "") + qm::errorText(state.error()).toStdString();
    }

    // Records saved without moving the clock are stamped 10 March 2025, 9:30, which the expected
    // insights repeat.
    std::shared_ptr<qm::FakeClock> m_clock = std::make_shared<qm::FakeClock>(at(3, 10, 9, 30));
    std::shared_ptr<test::MemoryStore> m_repo = std::make_shared<test::MemoryStore>();
    // Declared before the container, which holds its address: members are destroyed in reverse
    // order, so the scheduler outlives the container.
    qm::FakeScheduler m_scheduler;
    qm::ProviderContainer m_container{
        {clockProvider.overrideWithValue(m_clock), sessionStoreProvider.overrideWithValue(m_repo)}, &m_scheduler};
};

TEST_F(SummaryStoreTest, nextActionIsThePinnedReservedRecordReadBackByItsProvider)
{
    // With no record stored the reader gives the empty action, not an error.
    EXPECT_EQ(value(nextActionProvider(sid)), NextAction::empty());

    const NextAction action({.experiment = QStringLiteral("call 5 leads"), .confidence = 70});
    await(saveNextAction(*m_repo, sid, action, *m_clock));
    // The whole record is compared: a fixed id per session, the marker in place of a card id, the
    // encoded action as text, the clock's time and the pinned flag.
    EXPECT_EQ(m_repo->insights.value(QStringLiteral("next_action_s1")),
              insight(QStringLiteral("next_action_s1"), sid, QStringLiteral("__next_action__"), action.encode(),
                      at(3, 10, 9, 30), true));

    // The provider keeps its value until the writer invalidates it.
    EXPECT_EQ(value(nextActionProvider(sid)), NextAction::empty());
    m_container.invalidate(nextActionProvider(sid));
    EXPECT_EQ(value(nextActionProvider(sid)), action);
    // The provider is keyed by session, so a write for s1 leaves s2 empty.
    EXPECT_EQ(value(nextActionProvider(QStringLiteral("s2"))), NextAction::empty());
}

// Reading a record whose field holds a value of the wrong type again cannot
// help: the readers fail at once, without the container's retries.
TEST_F(SummaryStoreTest, recordsWithMistypedFields_failAtOnceWithoutRetries)
{
    // Puts raw text straight into the store, since the normal writers could not produce a wrongly
    // typed field.
    const auto store = [this](const QString& id, QLatin1String marker, const char* text) {
        m_repo->insights.insert(id, insight(id, sid, QString(marker), QString::fromUtf8(text), at(3, 1)));
    };
    // Each text is valid JSON with one field of the wrong type, so parsing succeeds and the
    // failure comes from reading the field.
    store(QStringLiteral("next_action_s1"), ReservedInsight::nextActionMarker, R"({"experiment": 5})");
    store(QStringLiteral("close_draft_s1"), ReservedInsight::closeDraftMarker, R"({"bridge": "b", "open": "yes"})");
    store(QStringLiteral("growth_s1"), ReservedInsight::growthMarker, R"({"line": ["x"]})");

    const std::string action = R"(TypeError: field "experiment": expected text, got number)";
    EXPECT_EQ(finalFailure(nextActionProvider(sid)), action);
    // The due list reads the same next action, so one bad record makes it fail with the same
    // error.
    EXPECT_EQ(finalFailure(dueCheckInsProvider), action);
    EXPECT_EQ(finalFailure(closeDraftProvider(sid)), R"(TypeError: field "open": expected true or false, got text)");
    EXPECT_EQ(finalFailure(growthPlanProvider(sid)), R"(TypeError: field "line": expected text, got array)");
    // A retry would have asked the scheduler for a delay; an empty list shows that none was
    // planned.
    EXPECT_TRUE(m_scheduler.requestedDelays().empty());
}

// Text that is not JSON at all reads as no record, as before.
TEST_F(SummaryStoreTest, recordsThatAreNotJson_readAsNoRecord)
{
    // The stored text breaks off after an opening brace, so here the parsing itself fails, unlike
    // in the test above.
    for (const auto& [id, marker] : {std::pair{QStringLiteral("next_action_s1"), ReservedInsight::nextActionMarker},
                                     std::pair{QStringLiteral("close_draft_s1"), ReservedInsight::closeDraftMarker},
                                     std::pair{QStringLiteral("growth_s1"), ReservedInsight::growthMarker}})
        m_repo->insights.insert(id, insight(id, sid, QString(marker), QStringLiteral("{experiment"), at(3, 1)));
    // Each reader has its own value for "nothing stored": an empty action, no draft, or a default
    // plan.
    EXPECT_EQ(value(nextActionProvider(sid)), NextAction::empty());
    EXPECT_EQ(value(closeDraftProvider(sid)), std::nullopt);
    EXPECT_EQ(value(growthPlanProvider(sid)), GrowthPlan());
    EXPECT_TRUE(m_scheduler.requestedDelays().empty());
}

TEST_F(SummaryStoreTest, closeDraftProviderOffersOnlyAnOpenDraft)
{
    const CloseDraft open(NextAction({.owner = QStringLiteral("Mai")}), QStringLiteral("line"), true);
    await(saveCloseDraft(*m_repo, sid, open, *m_clock));
    // A draft stays unpinned, in contrast to the next action.
    EXPECT_EQ(m_repo->insights.value(QStringLiteral("close_draft_s1")).pinned(), false);
    EXPECT_EQ(value(closeDraftProvider(sid)), open);

    // Closing a draft saves the same content with the open flag off. The provider then offers
    // nothing, yet the record stays in the store, and it is still a single one because the second
    // save reused the id.
    await(saveCloseDraft(*m_repo, sid, CloseDraft(open.action(), open.bridge(), false), *m_clock));
    m_container.invalidate(closeDraftProvider(sid));
    EXPECT_EQ(value(closeDraftProvider(sid)), std::nullopt);
    EXPECT_EQ(m_repo->insights.size(), 1);
}

// The opportunity canvas keeps its own copy of the plan while it edits: the
// plan is read again only after a write of the plan itself, not after the
// session's other writes nor another session's plan.
TEST_F(SummaryStoreTest, theGrowthPlanIsReadAgainOnlyAfterAWriteOfThePlanItself)
{
    // The write to announce and whether the plan's provider must drop its kept value because of
    // it.
    struct Case {
        const char* name;
        LocalWrite write;
        bool readsAgain;
    };
    const QString growth = ReservedInsight::growthMarker;
    const std::vector<Case> cases{
        {"a note of the session", {LocalWriteKind::insight, sid, QStringLiteral("see_01")}, false},
        {"the next action", {LocalWriteKind::insight, sid, QStringLiteral("__next_action__")}, false},
        {"an answer", {LocalWriteKind::answer, sid, {}}, false},
        {"another session's plan", {LocalWriteKind::insight, QStringLiteral("s9"), growth}, false},
        {"the plan", {LocalWriteKind::insight, sid, growth}, true},
    };
    // Gives each round a different line, so a fresh read can be told apart from the kept value.
    int version = 0;
    for (const Case& c : cases) {
        // Read first so that the provider holds a value; otherwise the read at the end would fetch
        // the new plan in any case.
        const GrowthPlan before = value(growthPlanProvider(sid));
        // Written behind the provider's back, then a write announced.
        const GrowthPlan behind(QStringLiteral("line %1").arg(++version), {}, {});
        await(saveGrowthPlan(*m_repo, sid, behind, *m_clock));
        await(m_container.read(localWritesProvider)->announce(c.write));
        EXPECT_EQ(value(growthPlanProvider(sid)), c.readsAgain ? behind : before) << c.name;
    }
}

TEST_F(SummaryStoreTest, growthPlanIsPinnedOnlyWithPins)
{
    const GrowthSuggestion suggestion(GrowthHorizon::team, QStringLiteral("A"), true);
    // Having a suggestion is not enough to pin the record; one of them has to be pinned, which the
    // toggle below does.
    await(saveGrowthPlan(*m_repo, sid, GrowthPlan(QStringLiteral("line"), {suggestion}, {}), *m_clock));
    EXPECT_FALSE(m_repo->insights.value(QStringLiteral("growth_s1")).pinned());
    EXPECT_EQ(m_repo->insights.value(QStringLiteral("growth_s1")).cardId(), QStringLiteral("__growth__"));

    const GrowthPlan pinned = GrowthPlan(QStringLiteral("line"), {suggestion}, {}).togglePin(suggestion);
    await(saveGrowthPlan(*m_repo, sid, pinned, *m_clock));
    EXPECT_TRUE(m_repo->insights.value(QStringLiteral("growth_s1")).pinned());
    // No invalidation is needed, as this is the first time the test reads the provider.
    EXPECT_EQ(value(growthPlanProvider(sid)), pinned);
}

TEST_F(SummaryStoreTest, outcomeRecordKeepsWhatTheOutcomeIsJudgedAgainst)
{
    const NextAction action({.dueDate = at(3, 1), .confidence = 80, .basis = QStringLiteral("fact")});
    // Built by hand instead of taken from the due list, so the round and the decision are under
    // the test's control.
    const CheckIn checkIn(m_repo->sessions.value(sid), action, 1, Decision::test);
    await(saveOutcome(*m_repo, {{QStringLiteral("a_s1_see_01"), AssumptionVerdict::failed}}, checkIn,
                      Outcome::didNotWork, PreMortemVerdict::partly, *m_clock));
    // The confidence, basis and due date are copied into the outcome. The id ends with the round,
    // so each round has a record of its own.
    EXPECT_EQ(m_repo->insights.value(QStringLiteral("outcome_s1_1")),
              insight(QStringLiteral("outcome_s1_1"), sid, QStringLiteral("__outcome__"),
                      QStringLiteral("{\"outcome\":\"didNotWork\",\"round\":1,\"confidence\":80,\"basis\":\"fact\","
                                     "\"due_date\":\"2025-03-01T00:00:00.000\",\"assumptions\":{\"a_s1_see_01\":"
                                     "\"failed\"},\"pre_mortem\":\"partly\"}"),
                      at(3, 10, 9, 30)));

    // Without verdicts and a pre-mortem verdict their keys are left out; null for what the action lacks.
    const CheckIn second(m_repo->sessions.value(sid), NextAction(), 2, std::nullopt);
    // An action without a due date gives null here, whereas the action's own JSON writes an empty
    // text for it.
    await(saveOutcome(*m_repo, {}, second, Outcome::unclear, std::nullopt, *m_clock));
    EXPECT_EQ(m_repo->insights.value(QStringLiteral("outcome_s1_2")).text(),
              QStringLiteral("{\"outcome\":\"unclear\",\"round\":2,\"confidence\":null,\"basis\":\"\","
                             "\"due_date\":null}"));
    // Each save makes exactly one write: neither the action nor the session is touched.
    EXPECT_EQ(m_repo->writes, (QStringList{"insight:outcome_s1_1", "insight:outcome_s1_2"}));
}

TEST_F(SummaryStoreTest, aFirstOutcomeMakesRoundTwoDueThreeWeeksLaterAndResavingMovesIt)
{
    const NextAction action({.experiment = QStringLiteral("x"), .dueDate = at(1, 1)});
    await(saveNextAction(*m_repo, sid, action, *m_clock));
    // Ten in the morning on the due day itself: a check-in is due from that day on.
    m_clock->set(at(1, 1, 10));
    EXPECT_EQ(value(dueCheckInsProvider).size(), 1);

    const CheckIn first = value(dueCheckInsProvider).first();
    EXPECT_EQ(first.round(), 1);
    await(saveOutcome(*m_repo, {}, first, Outcome::worked, std::nullopt, *m_clock));
    m_clock->set(at(1, 5, 12));
    // The same round is saved again four days later. The later time must replace the first, as the
    // follow-up is counted from it.
    await(saveOutcome(*m_repo, {}, first, Outcome::worked, std::nullopt, *m_clock));

    // The list does not watch the clock, so moving the time takes an invalidation before the next
    // read.
    const auto dueAt = [this](qm::Instant moment) {
        m_clock->set(moment);
        m_container.invalidate(dueCheckInsProvider);
        return value(dueCheckInsProvider);
    };
    // Three weeks after the first save would be 22 January, 10:00. Nothing is due then, because
    // the second save, on 5 January at 12:00, moved the follow-up to 26 January, 12:00.
    EXPECT_TRUE(dueAt(at(1, 22, 10)).isEmpty());
    ASSERT_EQ(dueAt(at(1, 26, 12)).size(), 1);
    const CheckIn second = dueAt(at(1, 26, 12)).first();
    EXPECT_EQ(second.round(), 2);
    await(saveOutcome(*m_repo, {}, second, Outcome::worked, std::nullopt, *m_clock));
    // After the outcome of round 2 no further round follows, however late in the year it is.
    EXPECT_TRUE(dueAt(at(12, 31)).isEmpty());
}

// A check-in falls due while the app runs: the next refresh of the session
// data (any write, or the home's pull-to-refresh) lists it, as it does a
// next action written after the list was first computed.
TEST_F(SummaryStoreTest, aCheckInThatFallsDueLaterIsListedAtTheNextRefreshOfTheSessionData)
{
    m_clock->set(at(3, 7, 9));
    await(saveNextAction(*m_repo, sid, NextAction({.experiment = QStringLiteral("x"), .dueDate = at(3, 10)}), *m_clock));
    // This read matters beyond its check: it makes the provider hold an empty list, which the
    // refresh below has to replace.
    EXPECT_TRUE(value(dueCheckInsProvider).isEmpty());

    m_clock->set(at(3, 10, 9, 30));
    invalidateSessionData(m_container);
    ASSERT_EQ(value(dueCheckInsProvider).size(), 1);
    EXPECT_EQ(value(dueCheckInsProvider).first().session().id(), sid);

    const QString later = QStringLiteral("s2");
    // Put directly into the store's map, which announces nothing. The action saved next goes
    // through the container's repository, and that write is what refreshes the list.
    m_repo->sessions.insert(later, test::session(later, at(3, 8), SoloMode::quickFlip, SessionStatus::completed,
                                                 {QStringLiteral("see_01")}));
    // A committed write is enough: the list follows the store's revisions.
    await(saveNextAction(*m_container.read(sessionRepositoryProvider), later,
                         NextAction({.experiment = QStringLiteral("y"), .dueDate = at(3, 9)}), *m_clock));
    ASSERT_EQ(value(dueCheckInsProvider).size(), 2);
    // Sorted by due date: the new session's 9 March comes before 10 March, although it was added
    // later.
    EXPECT_EQ(value(dueCheckInsProvider).first().session().id(), later);
}

// A choice with its verdicts, followed by what the action's due date, its killedBy text and the
// canvas's decision must be afterwards.
struct ReviewCase {
    const char* name;
    ParkChoice choice;
    AssumptionVerdicts verdicts;
    std::optional<qm::Instant> dueDate;
    QString killedBy;
    std::optional<Decision> decision;
};

class ParkReviewTest : public SummaryStoreTest, public testing::WithParamInterface<ReviewCase> {
protected:
    // The body may use the members declared further down, since their initialisers run before it.
    ParkReviewTest()
    {
        m_repo->answers.insert(QStringLiteral("a_s1_see_01"), older);
        m_repo->answers.insert(QStringLiteral("a_s1_see_02"), newer);
        m_repo->opportunities.insert(QStringLiteral("opp-1"), parkedCanvas);
    }

    // Created an hour before the other assumption, which decides which one a kill names. The
    // spaces around the text must be gone when it is copied into killedBy.
    const Answer older = answer(sid, QStringLiteral("see_01"), QStringLiteral(" people read email "), at(1, 1, 9),
                                QStringLiteral("assumption"));
    const Answer newer = answer(sid, QStringLiteral("see_02"), QStringLiteral("leads call back"), at(1, 1, 10),
                                QStringLiteral("assumption"));
    // The creation and update times lie in the past, so that the test can see the update time move
    // and the creation time stay.
    const Opportunity parkedCanvas = canvas({.problem = QStringLiteral("slow replies"),
                                             .decision = Decision::park,
                                             .createdAt = at(1, 1),
                                             .updatedAt = at(1, 2)});
    // The due date of a parked action is its reopen day. It is the day the fixture's clock shows,
    // so the review is due at once.
    const NextAction parked = NextAction({.dueDate = at(3, 10),
                                          .reason = QStringLiteral("when the price drops"),
                                          .parkCounter = QStringLiteral("nobody asked for it twice")});
};

TEST_P(ParkReviewTest, writesTheActionAndCanvasThenTheReview)
{
    const auto& c = GetParam();
    await(saveNextAction(*m_repo, sid, parked, *m_clock));
    // Forgets the write made by the setup, so that the log below holds only the writes of the
    // review.
    m_repo->writes.clear();
    // Falls back to a check-in without a decision when the list is empty, so that the next line
    // fails with a message instead of reading past the end.
    const CheckIn checkIn = value(dueCheckInsProvider).value(0, CheckIn(SoloSession(), NextAction(), 0, std::nullopt));
    ASSERT_EQ(checkIn.decision(), Decision::park);

    const QList<Answer> tagged = value(checkInAssumptionsProvider(sid));
    // Oldest first; the review is given this list along with the verdicts, which know the
    // assumptions only by id.
    ASSERT_EQ(tagged, (QList<Answer>{older, newer}));
    await(saveParkReview(*m_repo, c.verdicts, checkIn, c.choice, AssumptionVerdict::held, tagged, *m_clock));

    // The id ends with the moment of the review in milliseconds, so a later review of the same
    // session adds a record instead of replacing this one.
    const QString reviewId = QStringLiteral("park_review_s1_") + QString::number(at(3, 10, 9, 30).millisecondsSinceEpoch());
    // The review record has to come last: it marks the review as done, so it must not exist before
    // the action and the canvas are stored.
    EXPECT_EQ(m_repo->writes, (QStringList{"insight:next_action_s1", "opportunity:opp-1", "insight:" + reviewId}))
        << c.name;

    const NextAction after = NextAction::decode(m_repo->insights.value(QStringLiteral("next_action_s1")).text());
    EXPECT_EQ(after.dueDate(), c.dueDate) << c.name;
    EXPECT_EQ(after.killedBy(), c.killedBy) << c.name;
    // The reason and the counter argument survive each of the choices, so the history of the
    // parking is not lost.
    EXPECT_EQ(after.reason(), parked.reason());
    EXPECT_EQ(after.parkCounter(), parked.parkCounter());

    const Opportunity updated = m_repo->opportunities.value(QStringLiteral("opp-1"));
    // Apart from the decision, only the update time may change on the canvas.
    EXPECT_EQ(updated, parkedCanvas.copyWith({.decision = c.decision, .updatedAt = at(3, 10, 9, 30)})) << c.name;

    // The reopen date in the record is the one the review was held against, 10 March, even when
    // the choice has just moved the action to 24 March.
    QString expectedReview = QStringLiteral("{\"choice\":\"") + wireName(c.choice)
        + QStringLiteral("\",\"reopen_date\":\"2025-03-10T00:00:00.000\",\"park_counter\":\"nobody asked for it "
                         "twice\",\"park_counter_verdict\":\"held\"");
    // Without verdicts the key is left out altogether, not written as an empty object.
    if (!c.verdicts.isEmpty()) {
        QStringList entries;
        for (const auto& [id, verdict] : c.verdicts.entries())
            entries.append(QStringLiteral("\"%1\":\"%2\"").arg(id, wireName(verdict)));
        expectedReview += QStringLiteral(",\"assumptions\":{") + entries.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    expectedReview += QLatin1Char('}');
    EXPECT_EQ(m_repo->insights.value(reviewId),
              insight(reviewId, sid, QStringLiteral("__park_review__"), expectedReview, at(3, 10, 9, 30)))
        << c.name;

    // Reviewed on its reopen day: not due again that day.
    m_container.invalidate(dueCheckInsProvider);
    // Whichever choice was made, the action no longer carries today's date: it was either cleared
    // or moved ahead.
    EXPECT_TRUE(value(dueCheckInsProvider).isEmpty()) << c.name;
}

// Keeping the idea parked counts 14 days from 10 March and gives 24 March. In the first kill case
// the newer assumption is listed first among the verdicts, yet the older one is named, so the age
// of the answer decides and not the order of the verdicts. With one held and one unsure nothing
// has failed, and killedBy gets the marker "__none__" instead of staying empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ParkReviewTest,
    testing::Values(
        ReviewCase{"reopen clears the date and the decision", ParkChoice::reopen, {}, std::nullopt, QString(),
                   std::nullopt},
        ReviewCase{"keep parked moves the date 14 days", ParkChoice::keepParked,
                   {{"a_s1_see_01", AssumptionVerdict::unsure}}, at(3, 24), QString(), Decision::park},
        ReviewCase{"kill names the older failed assumption", ParkChoice::kill,
                   {{"a_s1_see_02", AssumptionVerdict::failed}, {"a_s1_see_01", AssumptionVerdict::failed}},
                   std::nullopt, QStringLiteral("people read email"), Decision::kill},
        ReviewCase{"kill with nothing failed", ParkChoice::kill,
                   {{"a_s1_see_01", AssumptionVerdict::held}, {"a_s1_see_02", AssumptionVerdict::unsure}},
                   std::nullopt, QStringLiteral("__none__"), Decision::kill}));

TEST_F(ParkReviewTest, keptParkedComesBackOnTheNewReopenDay)
{
    await(saveNextAction(*m_repo, sid, parked, *m_clock));
    const CheckIn checkIn = value(dueCheckInsProvider).first();
    // No verdicts, no counter verdict and no assumptions: all of these are optional for a review.
    await(saveParkReview(*m_repo, {}, checkIn, ParkChoice::keepParked, std::nullopt, {}, *m_clock));

    // One minute before the new reopen day nothing is due yet; at midnight, when 24 March begins,
    // it is.
    m_clock->set(at(3, 23, 23, 59));
    m_container.invalidate(dueCheckInsProvider);
    EXPECT_TRUE(value(dueCheckInsProvider).isEmpty());
    m_clock->set(at(3, 24));
    m_container.invalidate(dueCheckInsProvider);
    ASSERT_EQ(value(dueCheckInsProvider).size(), 1);
    EXPECT_EQ(value(dueCheckInsProvider).first().action().dueDate(), at(3, 24));
}

TEST_F(ParkReviewTest, aFailedWriteLeavesTheReviewDueToBeAnsweredAgain)
{
    await(saveNextAction(*m_repo, sid, parked, *m_clock));
    const CheckIn checkIn = value(dueCheckInsProvider).first();

    // The first round fails at the first write. The second lets the action through and fails at
    // the canvas, which leaves the review half done.
    for (const QString& failing : {QStringLiteral("insight:next_action_s1"), QStringLiteral("opportunity:opp-1")}) {
        m_repo->failing = {failing};
        EXPECT_THROW(await(saveParkReview(*m_repo, {}, checkIn, ParkChoice::kill, std::nullopt, {}, *m_clock)),
                     qm::IoError);
        // No review record was written, so the choice can be made again.
        for (const Insight& stored : m_repo->insights)
            EXPECT_NE(stored.cardId(), QStringLiteral("__park_review__")) << failing.toStdString();
    }
    // The check-in read before the failures is used again. It has to work although the action was
    // already rewritten in the second round, so repeating the writes must be harmless.
    m_repo->failing.clear();
    await(saveParkReview(*m_repo, {}, checkIn, ParkChoice::kill, std::nullopt, {}, *m_clock));
    EXPECT_EQ(m_repo->opportunities.value(QStringLiteral("opp-1")).decision(), Decision::kill);
}

TEST_F(ParkReviewTest, aSessionWithoutCanvasWritesNoCanvas)
{
    // With no canvas there is nothing to update, so the review makes two writes instead of three.
    // The check-in is built by hand with the decision a canvas would otherwise supply.
    m_repo->opportunities.clear();
    const CheckIn checkIn(m_repo->sessions.value(sid), parked, 1, Decision::park);
    await(saveParkReview(*m_repo, {}, checkIn, ParkChoice::reopen, std::nullopt, {}, *m_clock));
    ASSERT_EQ(m_repo->writes.size(), 2);
    EXPECT_EQ(m_repo->writes.first(), QStringLiteral("insight:next_action_s1"));
    EXPECT_TRUE(m_repo->writes.last().startsWith(QStringLiteral("insight:park_review_s1_")));
}

TEST(SummaryStoreOnDisk, savingTheSameKindTwiceLeavesOneRecordWithTheSecond)
{
    // Declared before the repository so that the directory is removed only after the repository is
    // gone.
    QTemporaryDir dir;
    const auto clockHandle = std::make_shared<const qm::FakeClock>(at(3, 10, 9));
    const qm::Clock& clock = *clockHandle;
    SessionRepositoryImpl repository(dir.path(), clockHandle);
    // The store has to be initialised before the first save.
    await(repository.init());

    await(saveNextAction(repository, sid, NextAction({.owner = QStringLiteral("first")}), clock));
    await(saveNextAction(repository, sid, NextAction({.owner = QStringLiteral("second")}), clock));
    await(saveGrowthPlan(repository, sid, GrowthPlan(QStringLiteral("one"), {}, {}), clock));
    await(saveGrowthPlan(repository, sid, GrowthPlan(QStringLiteral("two"), {}, {}), clock));

    const QList<Insight> insights = await(repository.insightsFor(sid));
    // Four saves of two kinds leave two records: the fixed id per session and kind makes the
    // second save replace the first on disk as well.
    ASSERT_EQ(insights.size(), 2);
    for (const Insight& stored : insights) {
        // The order of the records is not assumed; the marker tells which kind each one is.
        if (stored.cardId() == ReservedInsight::nextActionMarker)
            EXPECT_EQ(NextAction::decode(stored.text()).owner(), QStringLiteral("second"));
        else
            EXPECT_EQ(GrowthPlan::tryDecode(stored.text()).line(), QStringLiteral("two"));
    }
}

// On the real store the schedule is kept while the boxes are unchanged; which
// of it is due still follows the clock at every refresh, and a write is seen.
TEST(SummaryStoreOnDisk, dueCheckInsFollowTheClockAndTheWritesOverAKeptSchedule)
{
    QTemporaryDir dir;
    const auto clock = std::make_shared<qm::FakeClock>(at(3, 1, 9));
    const auto repository = std::make_shared<SessionRepositoryImpl>(dir.path(), clock);
    await(repository->init());
    await(repository->save(test::session(sid, at(1, 1), SoloMode::guidedSprint, SessionStatus::completed,
                                         {QStringLiteral("see_01")})));
    await(saveNextAction(*repository, sid, NextAction({.experiment = QStringLiteral("x"), .dueDate = at(3, 10)}), *clock));
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container{
        {clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(clock)),
         sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository))},
        &scheduler};
    // Invalidates before each read, which stands for a refresh. The schedule behind the list may
    // be kept, but which entries are due is decided anew.
    const auto dueNow = [&] {
        container.invalidate(dueCheckInsProvider);
        return await(container.readFuture(dueCheckInsProvider));
    };
    EXPECT_TRUE(dueNow().isEmpty());
    clock->set(at(3, 10, 8));
    ASSERT_EQ(dueNow().size(), 1);
    EXPECT_EQ(dueNow().first().round(), 1);
    // Turning the clock back to the day before takes the entry off again, so being due cannot be
    // stored as part of the kept schedule.
    clock->set(at(3, 9));
    EXPECT_TRUE(dueNow().isEmpty());

    // The first outcome moves the follow-up three weeks on.
    clock->set(at(3, 10, 8));
    const CheckIn first = dueNow().first();
    // Saved on 10 March at 8:00, so round 2 falls on 31 March at 8:00, exactly the moment checked
    // below.
    await(saveOutcome(*repository, {}, first, Outcome::worked, std::nullopt, *clock));
    EXPECT_TRUE(dueNow().isEmpty());
    clock->set(at(3, 31, 8));
    ASSERT_EQ(dueNow().size(), 1);
    EXPECT_EQ(dueNow().first().round(), 2);
}

// After each save to one session's insights, the kept parts of the schedule
// give what a new container derives from the same store. s9 and s10 fall due
// together: the sessions' order (equal starts, s9's shorter key first) breaks
// the tie.
TEST(SummaryStoreOnDisk, dueCheckInsAfterEachSaveToOneSession_areWhatAFreshDerivationGives)
{
    QTemporaryDir dir;
    // The last day of the year lies after each due date used here, so an entry is missing from the
    // list only because of the records, not because of the clock.
    const auto clock = std::make_shared<qm::FakeClock>(at(12, 31));
    const auto repository = std::make_shared<SessionRepositoryImpl>(dir.path(), clock);
    await(repository->init());
    // The same start time for the three sessions leaves only their ids to settle a tie.
    for (const char* id : {"s3", "s9", "s10"})
        await(repository->save(test::session(QString::fromLatin1(id), at(1, 1), SoloMode::guidedSprint,
                                             SessionStatus::completed, {QStringLiteral("see_01")})));
    const auto act = [&](const char* id, qm::Instant due, const char* experiment) {
        await(saveNextAction(*repository, QString::fromLatin1(id),
                             NextAction({.experiment = QString::fromLatin1(experiment), .dueDate = due}), *clock));
    };
    // The third session has no action yet and so is not listed at first; it joins in the second
    // step.
    act("s3", at(2, 1), "x");
    act("s9", at(3, 10), "y");

    // Shared by both containers, so they read the same store and clock and can differ only in what
    // they have kept.
    const std::vector<qm::Override> overrides = {
        clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(clock)),
        sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository))};
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container{overrides, &scheduler};
    // Refreshes the long-lived container, compares its list with that of a brand-new one, and
    // returns the entries as short texts for the step to check. The new container has kept nothing
    // and must derive the list from the store.
    const auto due = [&] {
        container.invalidate(dueCheckInsProvider);
        const QList<CheckIn> kept = await(container.readFuture(dueCheckInsProvider));
        qm::FakeScheduler freshScheduler;
        qm::ProviderContainer fresh{overrides, &freshScheduler};
        EXPECT_EQ(kept, await(fresh.readFuture(dueCheckInsProvider)));
        QStringList shown;
        for (const CheckIn& checkIn : kept)
            shown.append(QStringLiteral("%1 round %2: %3")
                             .arg(checkIn.session().id())
                             .arg(checkIn.round())
                             .arg(checkIn.action().experiment()));
        return shown;
    };
    // The outcomes are saved early in the year: round 2 is due three weeks on, on January 31.
    const qm::FakeClock early(at(1, 10));
    // Takes the check-in from the current list, so calling it twice saves round 1 first and then
    // round 2.
    const auto saveOutcomeOfS10 = [&] {
        const QList<CheckIn> listed = await(container.readFuture(dueCheckInsProvider));
        const auto own = std::find_if(listed.begin(), listed.end(),
                                      [](const CheckIn& checkIn) { return checkIn.session().id() == "s10"; });
        // A fatal check leaves only this lambda, not the whole test, but it does prevent the
        // missing entry from being used.
        ASSERT_NE(own, listed.end());
        await(saveOutcome(*repository, {}, *own, Outcome::worked, std::nullopt, early));
    };

    // A save to perform and the list expected afterwards, in order of due date.
    struct Step {
        const char* name;
        std::function<void()> save;
        QStringList due;
    };
    // The steps build on each other and cannot be reordered. At first s3 (1 February) comes before
    // s9 (10 March), and s10 joins on the same day as s9, behind it. The outcome saved on 10
    // January makes round 2 of s10 due on 31 January, ahead of s3. Changing its action afterwards
    // keeps that round and shows the new text, and the second outcome takes s10 off the list.
    const std::vector<Step> steps = {
        {"before any save", [] {}, {"s3 round 1: x", "s9 round 1: y"}},
        {"s10's action", [&] { act("s10", at(3, 10), "z"); }, {"s3 round 1: x", "s9 round 1: y", "s10 round 1: z"}},
        {"s10's first outcome", saveOutcomeOfS10, {"s10 round 2: z", "s3 round 1: x", "s9 round 1: y"}},
        {"s10's action changed", [&] { act("s10", at(3, 10), "w"); },
         {"s10 round 2: w", "s3 round 1: x", "s9 round 1: y"}},
        {"s10's second outcome", saveOutcomeOfS10, {"s3 round 1: x", "s9 round 1: y"}},
        // Saves elsewhere: a session's follow-up carries the session as it is now.
        {"s9's problem named",
         [&] {
             // The problem is not part of the texts returned, so the expected list stays the same.
             // The comparison of the check-ins with the fresh container is where an outdated
             // session could show.
             await(repository->save(test::session(QStringLiteral("s9"), at(1, 1), SoloMode::guidedSprint,
                                                  SessionStatus::completed, {QStringLiteral("see_01")},
                                                  QStringLiteral("slow replies"))));
         },
         {"s3 round 1: x", "s9 round 1: y"}},
        {"s3 killed on its canvas",
         [&] {
             // A kill decision on the canvas ends the session's follow-up although its action and
             // due date are still stored.
             await(repository->saveOpportunity(canvas({.sessionId = QStringLiteral("s3"), .decision = Decision::kill,
                                                       .createdAt = at(1, 2), .updatedAt = at(1, 2)})));
         },
         {"s9 round 1: y"}},
    };
    for (const Step& step : steps) {
        // Names the step in a failure, including one raised inside the save or by the comparison
        // with the fresh container.
        SCOPED_TRACE(step.name);
        step.save();
        EXPECT_EQ(due(), step.due);
    }
}

} // namespace summary_store_test
