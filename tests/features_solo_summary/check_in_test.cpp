/*
 * Checks which follow-ups are due at a given moment, in which round and in which order. The
 * sources map session ids to next actions, decisions, outcome times and park reviews, and each
 * table row states what should be due for them. Every row runs twice: once through dueCheckIns,
 * which judges the sources afresh, and once through a schedule built once and then filtered by
 * dueAt, which must agree at several moments. Separate tests cover the count taken from a schedule
 * and the choice of answers that hold a tagged assumption.
 */
#include "features/closeout/check_in.h"

#include "summary_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qm;
using qm::test::answer;

namespace {

// Local time in a fixed year, midnight unless an hour is given, so a bare date is the first moment
// of that day.
qm::Instant at(int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return qm::Instant::local(2025, month, dayOfMonth, hour, minute);
}

// Both sessions are passed in every table row, so a row with data for s1 alone also checks that
// s2, which has none, yields nothing.
const SoloSession s1 = test::session(QStringLiteral("s1"), at(1, 1));
const SoloSession s2 = test::session(QStringLiteral("s2"), at(1, 2));

NextAction dueOn(qm::Instant date)
{
    return NextAction({.experiment = QStringLiteral("call 5 leads"), .dueDate = date});
}

// The action is left out because the test compares it with the source separately. The defaulted
// equality is what lets two lists of these be compared.
struct Expected {
    QString sessionId;
    int round;
    std::optional<Decision> decision;
    bool operator==(const Expected&) const = default;
};

struct DueCase {
    const char* name;
    CheckInSources sources;
    qm::Instant now;
    QList<Expected> expected;
};

class DueCheckInsTest : public testing::TestWithParam<DueCase> {};

TEST_P(DueCheckInsTest, listsTheFollowUpsDueNow)
{
    const auto& c = GetParam();
    QList<Expected> got;
    // The results are collected in the order returned, so the list comparison below checks the
    // sorting as well as the content.
    for (const CheckIn& checkIn : dueCheckIns(c.sources, c.now, {s1, s2})) {
        EXPECT_EQ(checkIn.action(), c.sources.actions.value(checkIn.session().id())) << c.name;
        got.append({checkIn.session().id(), checkIn.round(), checkIn.decision()});
    }
    EXPECT_EQ(got, c.expected) << c.name;
}

// The schedule a refresh keeps gives, at any moment, what a fresh judgement gives.
TEST_P(DueCheckInsTest, theScheduleFilteredAtAMomentIsWhatIsDueThen)
{
    const auto& c = GetParam();
    // The schedule is built without a moment, so one list has to serve all the moments tried
    // below.
    const QList<ScheduledCheckIn> scheduled = scheduledCheckIns(c.sources, {s1, s2});
    // Equal times pass this check. The ascending order matters because the due part of the
    // schedule is found by a search.
    EXPECT_TRUE(std::is_sorted(scheduled.begin(), scheduled.end(),
                               [](const ScheduledCheckIn& a, const ScheduledCheckIn& b) { return a.at < b.at; }))
        << c.name;
    // Besides the row's own moment this tries one early date, one in March and the last day of the
    // year, so a row is also checked at moments other than the one it was written for.
    for (const qm::Instant moment : {c.now, at(1, 1), at(3, 10), at(12, 31)})
        EXPECT_EQ(dueAt(scheduled, moment), dueCheckIns(c.sources, moment, {s1, s2})) << c.name;
}

// Round 1 falls due on the action's date. Round 2 counts from the first outcome instead: 1 January
// 10:00 plus 21 days is 22 January 10:00, so 09:59 gives nothing and 10:00 gives round 2. A second
// outcome ends the cycle. A park ignores outcomes and stays in round 1; a review at 08:00 on 10
// March settles a reopen date of 10 March, but not one moved to 24 March. A kill, a missing action
// or a missing date gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, DueCheckInsTest,
    testing::Values(
        DueCase{"due today at midnight is due all day",
                {.actions = {{"s1", dueOn(at(3, 10))}}, .decisions = {{"s1", Decision::test}}}, at(3, 10, 23, 59),
                {{"s1", 1, Decision::test}}},
        DueCase{"due tomorrow is not yet due",
                {.actions = {{"s1", dueOn(at(3, 11))}}, .decisions = {{"s1", Decision::test}}}, at(3, 10, 23, 59), {}},
        DueCase{"round 2 waits 21 days after the first outcome",
                {.actions = {{"s1", dueOn(at(1, 1))}},
                 .decisions = {{"s1", Decision::build}},
                 .outcomeTimes = {{"s1", {at(1, 1, 10)}}}},
                at(1, 22, 9, 59), {}},
        DueCase{"round 2 due from the same time three weeks on",
                {.actions = {{"s1", dueOn(at(1, 1))}},
                 .decisions = {{"s1", Decision::build}},
                 .outcomeTimes = {{"s1", {at(1, 1, 10)}}}},
                at(1, 22, 10), {{"s1", 2, Decision::build}}},
        DueCase{"two outcomes end the cycle",
                {.actions = {{"s1", dueOn(at(1, 1))}},
                 .decisions = {{"s1", Decision::test}},
                 .outcomeTimes = {{"s1", {at(1, 1, 10), at(1, 22, 10)}}}},
                at(6, 1), {}},
        DueCase{"no canvas decision follows like a TEST", {.actions = {{"s1", dueOn(at(3, 1))}}}, at(3, 2),
                {{"s1", 1, std::nullopt}}},
        DueCase{"a KILL with a due date never comes back",
                {.actions = {{"s1", dueOn(at(3, 1))}}, .decisions = {{"s1", Decision::kill}}}, at(6, 1), {}},
        DueCase{"no next action or no due date",
                {.actions = {{"s2", NextAction({.experiment = QStringLiteral("x")})}},
                 .decisions = {{"s1", Decision::test}, {"s2", Decision::test}}},
                at(6, 1), {}},
        DueCase{"park before its reopen date",
                {.actions = {{"s1", dueOn(at(3, 10))}}, .decisions = {{"s1", Decision::park}}}, at(3, 9, 23), {}},
        DueCase{"park on its reopen date",
                {.actions = {{"s1", dueOn(at(3, 10))}}, .decisions = {{"s1", Decision::park}}}, at(3, 10),
                {{"s1", 1, Decision::park}}},
        DueCase{"park reviewed on its reopen day is not due again",
                {.actions = {{"s1", dueOn(at(3, 10))}},
                 .decisions = {{"s1", Decision::park}},
                 .parkReviewTimes = {{"s1", {at(3, 10, 8)}}}},
                at(3, 10, 20), {}},
        DueCase{"a review before the new reopen date does not count",
                {.actions = {{"s1", dueOn(at(3, 24))}},
                 .decisions = {{"s1", Decision::park}},
                 .parkReviewTimes = {{"s1", {at(3, 10, 8)}}}},
                at(3, 24, 1), {{"s1", 1, Decision::park}}},
        DueCase{"outcomes do not matter to a park",
                {.actions = {{"s1", dueOn(at(3, 10))}},
                 .decisions = {{"s1", Decision::park}},
                 .outcomeTimes = {{"s1", {at(3, 1), at(3, 2)}}}},
                at(3, 11), {{"s1", 1, Decision::park}}},
        DueCase{"earliest due first",
                {.actions = {{"s1", dueOn(at(3, 5))}, {"s2", dueOn(at(3, 2))}},
                 .decisions = {{"s1", Decision::test}, {"s2", Decision::park}}},
                at(3, 6), {{"s2", 1, Decision::park}, {"s1", 1, Decision::test}}}));

// The due ones are found by a search of the schedule: every follow-up due at
// the very moment counts, ties included, and none after it.
TEST(DueCount, countsTheFollowUpsDueUpToTheMomentTiesIncluded)
{
    const CheckIn first(s1, dueOn(at(3, 2)), 1, Decision::test);
    const CheckIn tied(s2, dueOn(at(3, 2)), 1, Decision::park);
    const CheckIn later(s1, dueOn(at(3, 5)), 2, Decision::test);
    // The first two entries share one time and must both be found together, in the order they have
    // here.
    const QList<ScheduledCheckIn> scheduled = {{at(3, 2), first}, {at(3, 2), tied}, {at(3, 5), later}};
    // The moments lie one minute before the tie, on it, between the two times, on the last time
    // and long after, giving counts of 0, 2, 2, 3 and 3.
    const struct {
        qm::Instant now;
        QList<CheckIn> due;
    } cases[] = {{at(3, 1, 23, 59), {}},
                 {at(3, 2), {first, tied}},
                 {at(3, 4), {first, tied}},
                 {at(3, 5), {first, tied, later}},
                 {at(12, 31), {first, tied, later}}};
    for (const auto& c : cases) {
        // The moment serves as the row's label on failure, as these rows have no name.
        EXPECT_EQ(dueCount(scheduled, c.now), c.due.size()) << c.now.toIso8601().toStdString();
        EXPECT_EQ(dueAt(scheduled, c.now), c.due) << c.now.toIso8601().toStdString();
    }
    EXPECT_EQ(dueCount({}, at(12, 31)), 0);
}

TEST(TaggedAssumptions, keepsNonBlankAssumptionsOnCardsOldestFirst)
{
    const QString sid = QStringLiteral("s1");
    // The newer answer also comes first in the list below, so the expected order can only come
    // from sorting by time.
    const Answer later = answer(sid, QStringLiteral("see_02"), QStringLiteral("people read email"), at(1, 1, 12),
                                QStringLiteral("assumption"));
    const Answer earlier = answer(sid, QStringLiteral("think_03"), QStringLiteral("leads call back"), at(1, 1, 11),
                                  QStringLiteral("assumption"));
    // The four rejected answers are a fact, a blank text, an answer under a reserved id that is
    // not a card, and a tag with a capital letter. All are dated 09:00, before both kept ones, so
    // one that slipped through would show up at the front.
    const QList<Answer> answers{
        later,
        answer(sid, QStringLiteral("see_01"), QStringLiteral("measured 3 times"), at(1, 1, 9), QStringLiteral("fact")),
        answer(sid, QStringLiteral("see_03"), QStringLiteral("   "), at(1, 1, 9), QStringLiteral("assumption")),
        answer(sid, QStringLiteral("__anchor__"), QStringLiteral("x"), at(1, 1, 9), QStringLiteral("assumption")),
        answer(sid, QStringLiteral("see_04"), QStringLiteral("x"), at(1, 1, 9), QStringLiteral("Assumption")),
        earlier,
    };
    EXPECT_EQ(taggedAssumptions(answers), (QList<Answer>{earlier, later}));
    EXPECT_TRUE(taggedAssumptions({}).isEmpty());
}

} // namespace
