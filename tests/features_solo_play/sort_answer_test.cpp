// The sort answer's stored text: parsing, formatting, moves and adds.

#include "features/cards/sort_answer.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Matches what bucketsOr returns for an empty list, as the last test checks, so a parse case
// without buckets of its own expects HUMAN first and AI second.
const QStringList kDefault{QStringLiteral("HUMAN"), QStringLiteral("AI")};

// One row of the parse table: the labels, the card's items and the stored text go in; the pool,
// the placements and the text written back are expected. An empty buckets list selects the default
// pair.
struct ParseCase {
    const char* name;
    QStringList buckets;
    QStringList items;
    QString answer;
    QStringList pool;
    // Read with value(i), so a bucket without an entry here is expected to be empty.
    QList<QStringList> placed; // per bucket, in bucket order
    QString formatted;         // the text written back
};

class SortParse : public testing::TestWithParam<ParseCase> {};

// Parses the stored text, checks where each item landed, then formats the result again. The text
// written back may differ from the one read: "AI: Z\nHUMAN: X" comes back as "HUMAN: X\nAI: Z",
// because format follows the bucket order.
TEST_P(SortParse, restoresPlacementsAndWritesThemBack)
{
    const ParseCase& c = GetParam();
    const SortAnswer sort = SortAnswer::parse(c.answer, SortAnswer::bucketsOr(c.buckets), c.items);
    EXPECT_EQ(sort.pool(), c.pool);
    // Walks the buckets of the parsed answer, not the expected list, so the order of the labels
    // decides which expectation each bucket is held against.
    for (qsizetype i = 0; i < sort.buckets().size(); ++i)
        EXPECT_EQ(sort.itemsIn(sort.buckets().at(i)), c.placed.value(i)) << sort.buckets().at(i).toStdString();
    EXPECT_EQ(sort.format(), c.formatted);
}

// With no stored text all three wait in the pool; "HUMAN: X, Y\nAI: Z" places each of them and
// leaves the pool empty.
const QStringList kItems{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};

// Cases with no items show that placed texts need not be among the card's items: "AI: Z" still
// places Z. A repeated label replaces the earlier line as a whole, so "AI: X, Y\nAI: Z" keeps only
// Z. The name of each case becomes part of the test's name, so it must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Answers, SortParse,
    testing::Values(
        ParseCase{"emptyShowsAllItemsUnsorted", {}, kItems, QString(), kItems, {{}, {}}, QString()},
        ParseCase{"storedRestoresOnlyItsPlacements", {}, kItems, QStringLiteral("HUMAN: X, Y\nAI: Z"), {},
                  {{QStringLiteral("X"), QStringLiteral("Y")}, {QStringLiteral("Z")}},
                  QStringLiteral("HUMAN: X, Y\nAI: Z")},
        ParseCase{"bucketOrderNotLineOrder", {}, {}, QStringLiteral("AI: Z\nHUMAN: X"), {},
                  {{QStringLiteral("X")}, {QStringLiteral("Z")}}, QStringLiteral("HUMAN: X\nAI: Z")},
        ParseCase{"labelCaseMustMatch", {}, kItems, QStringLiteral("human: X\nai: Y"), kItems, {{}, {}}, QString()},
        ParseCase{"laterLineWins", {}, {}, QStringLiteral("AI: X, Y\nAI: Z"), {}, {{}, {QStringLiteral("Z")}},
                  QStringLiteral("AI: Z")},
        ParseCase{"colonFirstAndNoColonSkipped", {}, kItems, QStringLiteral(": X\nHUMAN X\nAI Y"), kItems, {{}, {}},
                  QString()},
        ParseCase{"commaSplitsAndBlanksTrimmed", {}, {}, QStringLiteral("HUMAN:  a,b , ,c  "), {},
                  {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}}, QStringLiteral("HUMAN: a, b, c")},
        ParseCase{"laterColonsStayInTheItem", {}, {}, QStringLiteral("AI: at 9:30"), {},
                  {{}, {QStringLiteral("at 9:30")}}, QStringLiteral("AI: at 9:30")},
        ParseCase{"labelTrimmed", {QStringLiteral("Now"), QStringLiteral("Later")}, {}, QStringLiteral("  Later : a"),
                  {}, {{}, {QStringLiteral("a")}}, QStringLiteral("Later: a")},
        ParseCase{"unknownLabelSkipped", {QStringLiteral("Now")}, {QStringLiteral("a")}, QStringLiteral("HUMAN: a"),
                  {QStringLiteral("a")}, {{}}, QString()},
        ParseCase{"duplicateItemsKept", {}, {}, QStringLiteral("HUMAN: X, X"), {},
                  {{QStringLiteral("X"), QStringLiteral("X")}, {}}, QStringLiteral("HUMAN: X, X")}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// An item moved to a bucket shows up in format at once, under the buckets' own order: X goes to AI
// first, yet the HUMAN line is written above it once Y is placed.
TEST(SortAnswer, movesWriteBucketOrderAndEmptyBucketsWriteNoLine)
{
    SortAnswer sort = SortAnswer::parse(QString(), kDefault, kItems);
    EXPECT_TRUE(sort.move(QStringLiteral("X"), SortAnswer::kPool, QStringLiteral("AI")));
    EXPECT_EQ(sort.format(), QStringLiteral("AI: X"));
    EXPECT_TRUE(sort.move(QStringLiteral("Y"), SortAnswer::kPool, QStringLiteral("HUMAN")));
    EXPECT_EQ(sort.format(), QStringLiteral("HUMAN: Y\nAI: X"));
    // Back to the pool: the bucket's line goes; all back gives the empty text.
    EXPECT_TRUE(sort.move(QStringLiteral("Y"), QStringLiteral("HUMAN"), SortAnswer::kPool));
    EXPECT_EQ(sort.format(), QStringLiteral("AI: X"));
    EXPECT_TRUE(sort.move(QStringLiteral("X"), QStringLiteral("AI"), SortAnswer::kPool));
    EXPECT_EQ(sort.format(), QString());
    // Returned items join the end of the pool instead of their old place: X, Y, Z shrinks to Z,
    // then Y comes back and X after it.
    EXPECT_EQ(sort.pool(), (QStringList{QStringLiteral("Z"), QStringLiteral("Y"), QStringLiteral("X")}));
}

TEST(SortAnswer, aMoveTakesOneItemFromItsSourceOnly)
{
    // Two items of the same text, one placed and one unsorted: moving the
    // unsorted one leaves the placed one where it is.
    SortAnswer sort = SortAnswer::parse(QStringLiteral("HUMAN: X"), kDefault, {});
    // The parse was given no items, so this X is the only one in the pool and the other stays in
    // HUMAN.
    ASSERT_TRUE(sort.add(QStringLiteral("X")));
    EXPECT_TRUE(sort.move(QStringLiteral("X"), SortAnswer::kPool, QStringLiteral("AI")));
    EXPECT_EQ(sort.format(), QStringLiteral("HUMAN: X\nAI: X"));
    EXPECT_TRUE(sort.pool().isEmpty());
    // A source that no longer holds the item, or an unknown label, changes nothing.
    const SortAnswer before = sort;
    // The move above emptied the pool, so there is no X left to take, although both buckets hold
    // one.
    EXPECT_FALSE(sort.move(QStringLiteral("X"), SortAnswer::kPool, QStringLiteral("AI")));
    // HUMAN does hold X, so only the unknown target can refuse this move; the item must not leave
    // its source before the target is known to exist. The next call fails on its source, since
    // labels match by exact case.
    EXPECT_FALSE(sort.move(QStringLiteral("X"), QStringLiteral("HUMAN"), QStringLiteral("LATER")));
    EXPECT_FALSE(sort.move(QStringLiteral("X"), QStringLiteral("human"), QStringLiteral("AI")));
    EXPECT_EQ(sort, before);
}

// The comma is the separator and is not escaped, so one item turns into two after a round trip
// through the stored text.
TEST(SortAnswer, commaInAnItemIsWrittenAsItIsAndReadBackAsTwo)
{
    SortAnswer sort(kDefault);
    ASSERT_TRUE(sort.add(QStringLiteral("call, then mail")));
    ASSERT_TRUE(sort.move(QStringLiteral("call, then mail"), SortAnswer::kPool, QStringLiteral("HUMAN")));
    EXPECT_EQ(sort.format(), QStringLiteral("HUMAN: call, then mail"));
    const SortAnswer again = SortAnswer::parse(sort.format(), kDefault, {});
    EXPECT_EQ(again.itemsIn(QStringLiteral("HUMAN")), (QStringList{QStringLiteral("call"), QStringLiteral("then mail")}));
}

TEST(SortAnswer, addTrimsAndRefusesBlanks)
{
    SortAnswer sort(kDefault);
    EXPECT_FALSE(sort.add(QStringLiteral("   ")));
    EXPECT_TRUE(sort.add(QStringLiteral("  draft the mail ")));
    EXPECT_EQ(sort.pool(), QStringList{QStringLiteral("draft the mail")});
    EXPECT_EQ(sort.format(), QString()); // adding is not part of the answer
}

// Only an array yields texts: a plain string, an object and a missing key each give an empty list.
TEST(SortAnswer, configListsReadTextsDropEmptiesAndIgnoreNonLists)
{
    const qm::Json config = qm::Json::parse(
        R"({"buckets":"HUMAN","items":["a","",null,3," b "],"options":{"x":1}})");
    EXPECT_TRUE(configTextList(config, "buckets").isEmpty());
    // The empty string and null are dropped and the number 3 is read as text, while " b " keeps
    // its blanks, unlike an item passed to add.
    EXPECT_EQ(configTextList(config, "items"), (QStringList{QStringLiteral("a"), QStringLiteral("3"), QStringLiteral(" b ")}));
    EXPECT_TRUE(configTextList(config, "options").isEmpty());
    EXPECT_TRUE(configTextList(config, "missing").isEmpty());
    EXPECT_EQ(SortAnswer::bucketsOr({}), kDefault);
}

} // namespace
