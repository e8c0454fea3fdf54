// What the reopen sheet's answer stores: the verdict by its name, and a
// snooze that parks the idea for 30 more days instead of closing it.

#include "features/retrieval/reopen_answer.h"

#include "support/memory_store.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace qm;

namespace {

// The time of day matters: the due date below is midnight of the same day, so a date copied from
// the due record and one taken from the clock can't be mistaken for each other in the stored text.
const qm::Instant kAnsweredAt = qm::Instant::local(2025, 3, 10, 15, 30);

struct ReopenCase {
    const char* name;
    ReopenAnswer answer;
    QString stored;
};

class SaveReopenAnswer : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(SaveReopenAnswer, rewritesTheParkRecord)
{
    test::MemoryStore store;
    qm::FakeClock clock(kAnsweredAt);
    // The fields end up in different places: p1 goes into the record's id, see_01, c1 and r1 go
    // into the stored text, and the fourth text appears in no expected record.
    const DueReopen due{QStringLiteral("p1"), QStringLiteral("see_01"), QStringLiteral("c1"),
                        QStringLiteral("คำตอบเดิม"), QStringLiteral("r1"), qm::Instant::local(2025, 3, 10)};
    qm::test::await(saveReopenAnswer(store, due, GetParam().answer, clock));
    ASSERT_TRUE(store.insights.contains(QStringLiteral("daily_decision_p1")));
    const Insight record = store.insights.value(QStringLiteral("daily_decision_p1"));
    EXPECT_EQ(record.text(), GetParam().stored);
    EXPECT_EQ(record.cardId(), QStringLiteral("__daily_decision__"));
    EXPECT_EQ(record.createdAt(), kAnsweredAt);
}

// A snooze counts from the moment of the answer, not from the old date: 10 March 15:30 plus 30
// days is 9 April 15:30. Only the case without a snooze keeps the old date and gains reopened_at.
// A missing verdict leaves its key out instead of storing null. The texts are compared whole, so
// the order of the keys counts too.
INSTANTIATE_TEST_SUITE_P(
    ReopenAnswer, SaveReopenAnswer,
    ::testing::Values(
        ReopenCase{"closedWithAVerdict_isReopenedNow",
                   {AssumptionVerdict::held, false},
                   QStringLiteral(R"({"card_id":"see_01","decision":"park","why":"","reopen_reason":"r1","park_counter":"c1",)"
                                  R"("park_counter_verdict":"held","reopen_date":"2025-03-10T00:00:00.000","reopened_at":"2025-03-10T15:30:00.000"})")},
        ReopenCase{"snoozed_isDueAgainIn30Days",
                   {std::nullopt, true},
                   QStringLiteral(R"({"card_id":"see_01","decision":"park","why":"","reopen_reason":"r1","park_counter":"c1",)"
                                  R"("reopen_date":"2025-04-09T15:30:00.000"})")},
        ReopenCase{"snoozedWithAVerdict_keepsTheVerdict",
                   {AssumptionVerdict::failed, true},
                   QStringLiteral(R"({"card_id":"see_01","decision":"park","why":"","reopen_reason":"r1","park_counter":"c1",)"
                                  R"("park_counter_verdict":"failed","reopen_date":"2025-04-09T15:30:00.000"})")}),
    [](const ::testing::TestParamInfo<ReopenCase>& info) { return std::string(info.param.name); });

} // namespace
