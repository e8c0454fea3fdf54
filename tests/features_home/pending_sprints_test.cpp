/*
 * Checks how completed sessions end up on the list of sprints left to close, which blank
 * opportunities are hidden, and how the thinking statistics are worded. The sprint cases are
 * tables: each row fills a World with stored records, and World::pending() takes them through the
 * two steps of the list, read() first and list() second, with the answers fetched in between for
 * the sessions that read() asks for. The small builders at the top give records that count as
 * complete or incomplete for a decision. The same instant stands behind all of them, so order and
 * times in an expectation come from the offsets a case adds.
 */
#include "features/home/data/pending_sprints.h"

#include "domain/models/reserved_insight.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_record.h"
#include "features/home/data/thinking_stats.h"
#include "support/memory_store.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace std::chrono_literals;
using qm::test::answer;
using qm::test::insight;
using qm::test::session;

namespace pending_sprints_test {

// One fixed base time for all records. A case that depends on order moves away from it explicitly,
// as with T + 1h or T - 5h.
const qm::Instant T = qm::Instant::local(2025, 3, 1, 9, 0);

// The id is derived from the session's, so session s1 gets canvas o_s1 and canvases of different
// sessions do not collide. A session counts as decided through the decision given here; passing
// none, or making no canvas, leaves it undecided.
Opportunity canvasOf(const QString& sessionId, std::optional<Decision> decision, const QString& problem = {})
{
    return Opportunity(Opportunity::Fields{.id = QStringLiteral("o_") + sessionId,
                                           .sessionId = sessionId,
                                           .problem = problem,
                                           .decision = decision,
                                           .createdAt = T,
                                           .updatedAt = T});
}

// The draft is stored as an insight of the session. While open is true the draft can put its
// session on the list; the cases pass false for a draft that is on record but no longer open.
Insight draftOf(const QString& sessionId, const NextAction& action, bool open = true)
{
    return closeDraftInsight(sessionId, CloseDraft(action, QString(), open), T);
}

// The reserved id built from the session id is what ties this record to the closing step. The
// default text is not blank on purpose, since a text of spaces counts as no bridge at all.
Insight bridgeOf(const QString& sessionId, const QString& text = QStringLiteral("ใช้กับทีมขายทุกวันจันทร์"))
{
    return insight(ReservedInsight::sessionBridgeId(sessionId), sessionId, QStringLiteral("__bridge__"), text, T);
}

// A reason alone completes the plan of a killed canvas but not that of a parked one, so the same
// constant serves as a finished plan in some cases and as an unfinished one in another.
const NextAction kReasoned(NextAction::Fields{.reason = QStringLiteral("ตลาดเล็กเกินไป")});
// A parked canvas needs all three: a due date, a reason and a counter. Dropping one of them would
// make this plan incomplete, and the case where the saved plan wins over the draft would then fall
// back to the draft.
const NextAction kParked(NextAction::Fields{.dueDate = qm::Instant::local(2025, 4, 1),
                                            .reason = QStringLiteral("เมื่อมีงบประมาณปีหน้า"),
                                            .parkCounter = QStringLiteral("ลูกค้าไม่เคยขอเรื่องนี้เลยสักครั้ง")});

// The stored records of one case. Cases fill it by position, so the order of the fields is part of
// every row in the tables below: sessions, opportunities, insights, answers.
struct World {
    QList<SoloSession> sessions;
    QList<Opportunity> opportunities;
    QList<Insight> insights;
    // Keyed by session id, because the answers are looked up for single sessions after the first
    // step and are not handed over with the other records.
    QHash<QString, QList<Answer>> answers;

    // What the list reads of the store and what it lists, from a list that keeps nothing yet.
    PendingSprintList::Read read(PendingSprintList& list, const ReservedRecords& records) const
    {
        // The memos live for this one call, so a second read works everything out again from the
        // records and no result of an earlier case can leak in.
        DerivedMemos memos;
        // Grouped once and used twice: the places and the list have to be worked out from the same
        // grouping.
        const QList<QList<Insight>> bySession = groupedBySession(insights);
        const std::shared_ptr<const SessionPlaces> places = sessionPlacesOf(memos, idsOfSessions(sessions), bySession);
        return list.read(sessions, opportunities, bySession, *places, records);
    }

    // Runs both steps in the order they depend on each other. The first says whose answers are
    // needed, the second counts the steps left with those answers in hand.
    QList<PendingSprint> pending() const
    {
        PendingSprintList list;
        const ReservedRecords records(nullptr);
        const PendingSprintList::Read read = this->read(list, records);
        QList<QList<Answer>> answersOfRead;
        // Answers are matched to sessions by position, so exactly one list is added for each id,
        // in the order given. A session without answers yields an empty list from the hash rather
        // than being skipped, which would shift the ones after it.
        for (const QString& sessionId : read.answerSessions())
            answersOfRead.append(answers.value(sessionId));
        return list.list(read, answersOfRead);
    }
};

// One row of the table. The name becomes part of the test's name, so it has to be unique and may
// hold only letters, digits and underscores.
struct SprintCase {
    const char* name;
    World world;
    QList<PendingSprint> expected;
};

class PendingSprints : public testing::TestWithParam<SprintCase> {};

// Whole lists are compared, so a row also fixes the order of the sprints, their titles, their
// times and the number of steps left.
TEST_P(PendingSprints, listsWhatIsLeftToClose)
{
    EXPECT_EQ(GetParam().world.pending(), GetParam().expected);
}

// A completed session, the one status that can be listed. Without a finish time the list dates it
// by its start, which is why most rows expect plain T.
SoloSession done(const char* id, qm::Instant startedAt, const QString& problem = QStringLiteral("ตอบอีเมลช้า"),
                 SoloMode mode = SoloMode::guidedSprint, std::optional<qm::Instant> finishedAt = std::nullopt)
{
    return session(QString::fromLatin1(id), startedAt, mode, SessionStatus::completed, {}, problem, finishedAt);
}

// The last number of an expected sprint is the steps left, 0 meaning undecided. A killed canvas
// needs a reason and a bridge: an empty draft gives 2, a reason with a blank bridge 1, both 0 and
// so no entry. An answer tagged as an assumption adds one more step. A parked canvas with its
// bridge but an empty draft gives 3. That number also proves which plan was counted: the saved one
// already has its reason and would have given 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PendingSprints,
    testing::Values(
        SprintCase{"blankDeepSessionWithoutDecision_isUndecidedDeepDive",
                   {{done("s1", T, QStringLiteral("  "), SoloMode::deepSession)}, {}, {}, {}},
                   {{QStringLiteral("s1"), QStringLiteral("Deep Dive"), T, 0}}},
        SprintCase{"noCanvasAtAll_isUndecided",
                   {{done("s1", T, QStringLiteral(" โจทย์ "), SoloMode::quickFlip, T + 1h)}, {}, {}, {}},
                   {{QStringLiteral("s1"), QStringLiteral("โจทย์"), T + 1h, 0}}},
        SprintCase{"openDraftWithTwoStepsLeft",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::kill)},
                    {draftOf(QStringLiteral("s1"), NextAction())}, {}},
                   {{QStringLiteral("s1"), QStringLiteral("ตอบอีเมลช้า"), T, 2}}},
        SprintCase{"openDraftWithNothingLeft_isNotListed",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::kill)},
                    {draftOf(QStringLiteral("s1"), kReasoned), bridgeOf(QStringLiteral("s1"))}, {}},
                   {}},
        SprintCase{"blankBridgeRecordCountsAsNone",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::kill)},
                    {draftOf(QStringLiteral("s1"), kReasoned), bridgeOf(QStringLiteral("s1"), QStringLiteral("  "))}, {}},
                   {{QStringLiteral("s1"), QStringLiteral("ตอบอีเมลช้า"), T, 1}}},
        SprintCase{"savedPlanWithoutOpenDraft_isNotListed",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::kill)},
                    {nextActionInsight(QStringLiteral("s1"), NextAction(), T), draftOf(QStringLiteral("s1"), NextAction(), false)},
                    {}},
                   {}},
        // Neither a draft nor a plan: counted from an empty plan, not shown as undecided.
        SprintCase{"decidedWithoutDraftOrPlan_isListedByWhatItNeeds",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::kill)}, {}, {}},
                   {{QStringLiteral("s1"), QStringLiteral("ตอบอีเมลช้า"), T, 2}}},
        SprintCase{"completeSavedPlan_winsOverTheDraft",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::park)},
                    {nextActionInsight(QStringLiteral("s1"), kParked, T), draftOf(QStringLiteral("s1"), NextAction()),
                     bridgeOf(QStringLiteral("s1"))},
                    {}},
                   {}},
        SprintCase{"incompleteSavedPlan_theDraftCounts",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::park)},
                    {nextActionInsight(QStringLiteral("s1"), kReasoned, T), draftOf(QStringLiteral("s1"), NextAction()),
                     bridgeOf(QStringLiteral("s1"))},
                    {}},
                   {{QStringLiteral("s1"), QStringLiteral("ตอบอีเมลช้า"), T, 3}}},
        SprintCase{"taggedAssumptionAsksWhichKilledIt",
                   {{done("s1", T)}, {canvasOf(QStringLiteral("s1"), Decision::kill)},
                    {draftOf(QStringLiteral("s1"), kReasoned), bridgeOf(QStringLiteral("s1"))},
                    {{QStringLiteral("s1"),
                      {answer(QStringLiteral("s1"), QStringLiteral("prove_01"), QStringLiteral("ลูกค้าจะยอมจ่าย"), T,
                              QStringLiteral("assumption"))}}}},
                   {{QStringLiteral("s1"), QStringLiteral("ตอบอีเมลช้า"), T, 1}}},
        SprintCase{"dailyAndActiveSessionsNeverListed",
                   {{session(QStringLiteral("d"), T, SoloMode::dailyThinking), 
                     session(QStringLiteral("a"), T, SoloMode::guidedSprint, SessionStatus::active),
                     session(QStringLiteral("x"), T, SoloMode::guidedSprint, SessionStatus::abandoned)},
                    {},
                    {},
                    {}},
                   {}},
        SprintCase{"newestFirstByFinishElseStart",
                   {{done("early", T), done("late", T + 1h), done("finishedLast", T - 5h, QStringLiteral("ข"),
                                                                   SoloMode::guidedSprint, T + 2h)},
                    {},
                    {},
                    {}},
                   {{QStringLiteral("finishedLast"), QStringLiteral("ข"), T + 2h, 0},
                    {QStringLiteral("late"), QStringLiteral("ตอบอีเมลช้า"), T + 1h, 0},
                    {QStringLiteral("early"), QStringLiteral("ตอบอีเมลช้า"), T, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PendingSprint, labels)
{
    // The zero picks the undecided wording; a count above zero picks the other one and is printed
    // in it. The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ((PendingSprint{QStringLiteral("s"), QStringLiteral("Deep Dive"), T, 0}).label(),
              QStringLiteral("ยังไม่ได้ตัดสินใจ: Deep Dive"));
    EXPECT_EQ((PendingSprint{QStringLiteral("s"), QStringLiteral("ตอบอีเมลช้า"), T, 2}).label(),
              QStringLiteral("ปิดให้จบ: ตอบอีเมลช้า · เหลือ 2 ข้อ"));
    // These titles stand in when a session's problem is blank, as Deep Dive does in the first row
    // of the table above.
    EXPECT_EQ(pendingSprintFallbackTitle(SoloMode::quickFlip), QStringLiteral("Quick Flip"));
    EXPECT_EQ(pendingSprintFallbackTitle(SoloMode::guidedSprint), QStringLiteral("Guided Sprint"));
}

TEST(PendingSprintAnswers, readForDraftsAndForDecidedSessionsWithoutAPlan)
{
    // All four start at the same time, so the expected order is simply the order in which they are
    // given here.
    const QList<SoloSession> sessions{done("drafted", T), done("planned", T), done("bare", T), done("undecided", T)};
    const QList<Opportunity> opportunities{canvasOf(QStringLiteral("drafted"), Decision::build),
                                           canvasOf(QStringLiteral("planned"), Decision::build),
                                           canvasOf(QStringLiteral("bare"), Decision::test)};
    // The drafted session has a plan as well and its draft is not open, yet its answers are read:
    // having a draft is enough. The planned one has a plan and no draft, so its answers are not
    // needed.
    const QList<Insight> insights{draftOf(QStringLiteral("drafted"), NextAction(), false),
                                  nextActionInsight(QStringLiteral("drafted"), NextAction(), T),
                                  nextActionInsight(QStringLiteral("planned"), NextAction(), T)};
    // The answers stay empty because read() does not look at them; it only names the sessions they
    // are wanted for.
    const World world{sessions, opportunities, insights, {}};
    PendingSprintList list;
    const ReservedRecords records(nullptr);
    // The bare session is asked for because it is decided with neither draft nor plan, the
    // undecided one is not because it has no canvas.
    EXPECT_EQ(world.read(list, records).answerSessions(), (QList<QString>{QStringLiteral("drafted"), QStringLiteral("bare")}));
}

// Fields a row does not name keep their defaults, so each row shows the effect of the single field
// it sets.
struct DraftCase {
    const char* name;
    Opportunity::Fields fields;
    bool blank;
};

class BlankDrafts : public testing::TestWithParam<DraftCase> {};

// Ties the two functions together: a list of one opportunity comes out empty exactly when that
// opportunity is a blank draft.
TEST_P(BlankDrafts, hiddenOnlyWhenNothingIsWritten)
{
    const Opportunity opportunity(GetParam().fields);
    EXPECT_EQ(OpportunityVisibility::isBlankDraft(opportunity), GetParam().blank);
    EXPECT_EQ(visibleOpportunities({opportunity}).isEmpty(), GetParam().blank);
}

// An id is not content, and neither are spaces. One written field or a decision without any text
// is enough to keep the opportunity visible.
INSTANTIATE_TEST_SUITE_P(Cases, BlankDrafts,
                         testing::Values(DraftCase{"allEmpty", {.id = QStringLiteral("o")}, true},
                                         DraftCase{"onlySpaces", {.id = QStringLiteral("o"), .user = QStringLiteral("  ")}, true},
                                         DraftCase{"onlyADecision", {.id = QStringLiteral("o"), .decision = Decision::park}, false},
                                         DraftCase{"onlyAProblem", {.id = QStringLiteral("o"), .problem = QStringLiteral("p")}, false},
                                         DraftCase{"oneBlock", {.id = QStringLiteral("o"), .risk = QStringLiteral("r")}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VisibleOpportunities, keepsTheOrder)
{
    const Opportunity a(Opportunity::Fields{.id = QStringLiteral("a"), .problem = QStringLiteral("p")});
    const Opportunity blank(Opportunity::Fields{.id = QStringLiteral("b")});
    const Opportunity c(Opportunity::Fields{.id = QStringLiteral("c"), .mvp = QStringLiteral("m")});
    // The blank one sits in the middle and c comes before a, so a result sorted by id would fail
    // as surely as one that kept the blank.
    EXPECT_EQ(visibleOpportunities({c, blank, a}), (QList<Opportunity>{c, a}));
}

TEST(VisibleOpportunities, aListThatHidesNothingIsHandedOnAsItIs)
{
    // Both lists are const, so reading them cannot detach them and spoil the sharing check below.
    const QList<Opportunity> all{Opportunity(Opportunity::Fields{.id = QStringLiteral("a"), .problem = QStringLiteral("p")}),
                                 Opportunity(Opportunity::Fields{.id = QStringLiteral("c"), .mvp = QStringLiteral("m")})};
    const QList<Opportunity> visible = visibleOpportunities(all);
    EXPECT_EQ(visible, all);
    // Equality alone would also hold for a list rebuilt item by item. Sharing the same storage
    // shows that no copy was made when there was nothing to filter out.
    EXPECT_TRUE(visible.isSharedWith(all));
}

struct PercentCase {
    int a;
    int b;
    QString text;
};

TEST(ThinkingStats, percent)
{
    // A zero denominator gives a dash whatever the numerator, while 0 of 4 is a real result and
    // reads 0%. The half is rounded up: 1 of 8 is 12.5 and becomes 13%.
    for (const PercentCase& c : {PercentCase{0, 0, QStringLiteral("—")}, PercentCase{5, 0, QStringLiteral("—")},
                                 PercentCase{1, 8, QStringLiteral("13%")}, PercentCase{2, 3, QStringLiteral("67%")},
                                 PercentCase{1, 3, QStringLiteral("33%")}, PercentCase{0, 4, QStringLiteral("0%")},
                                 PercentCase{4, 4, QStringLiteral("100%")}})
        EXPECT_EQ(ThinkingStats::percent(c.a, c.b), c.text) << c.a << "/" << c.b;
    // Nothing is set for the calibration, so its label falls back to the dash. The prompts are
    // shown as a plain count, 3 / 4, and not as a percentage.
    const ThinkingStats stats{.seeAnswers = 8, .seeConcrete = 1, .promptInsights = 4, .promptsReady = 3};
    EXPECT_EQ(stats.seeConcreteLabel(), QStringLiteral("13%"));
    EXPECT_EQ(stats.promptsReadyLabel(), QStringLiteral("3 / 4"));
    EXPECT_EQ(stats.calibrationLabel(), QStringLiteral("—"));
}

TEST(ThinkingStats, placeholder)
{
    // A placeholder is a pair of square brackets with at least one character between them on the
    // same line. Empty brackets and brackets broken by a newline therefore do not count.
    EXPECT_TRUE(promptHasPlaceholder(QStringLiteral("ส่ง [ข้อมูล] ให้ AI")));
    EXPECT_FALSE(promptHasPlaceholder(QStringLiteral("ส่ง [] ให้ AI")));
    EXPECT_FALSE(promptHasPlaceholder(QStringLiteral("ส่ง [ข้อ\nมูล] ให้ AI")));
    EXPECT_FALSE(promptHasPlaceholder(QStringLiteral("ไม่มีวงเล็บ")));
}

} // namespace pending_sprints_test
