/*
 * Checks four text helpers against tables of inputs: visibleLength, isMeasurable, splitExampleIo
 * and verbChainSteps. Each block has a plain struct for one row, a parameterized fixture, one test
 * body and its table, so a new case is just another row. The bodies decode the UTF-8 literals with
 * QString::fromUtf8 before calling the helper, and rows share no state.
 */
#include "features/closeout/text_measures.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// The expected number counts characters, not bytes: "คุณ" is 3 although it takes nine bytes in
// UTF-8.
struct LengthCase {
    const char* text;
    int expected;
};

class VisibleLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(VisibleLengthTest, countsLettersMarksAndDigitsOnly)
{
    EXPECT_EQ(visibleLength(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Spaces and punctuation drop out, so "a, b, c, d!!" gives 4. A combining accent is not folded
// into its base letter, so "e" plus U+0301 gives 2.
INSTANTIATE_TEST_SUITE_P(Table, VisibleLengthTest,
                         testing::Values(LengthCase{"", 0}, LengthCase{"คุณ", 3}, LengthCase{"a, b, c, d!!", 4},
                                         // Thai vowel signs and tone marks are marks and count.
                                         LengthCase{"\u0e01\u0e35\u0e48", 3}, LengthCase{"ไม่เกิน", 7},
                                         // Emoji (a surrogate pair), arrows and symbols never count.
                                         LengthCase{"ab 😀 → ≤ %", 2}, LengthCase{"๑๒3", 3},
                                         LengthCase{"   \t\n", 0}, LengthCase{"e\u0301", 2}));

struct MeasurableCase {
    const char* text;
    bool expected;
};

class IsMeasurableTest : public testing::TestWithParam<MeasurableCase> {};

TEST_P(IsMeasurableTest, namesANumberOrAThreshold)
{
    EXPECT_EQ(isMeasurable(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// Digits in either script, numbers spelled out in Thai and threshold wording all qualify, and "AT
// LEAST" shows that capitals do too. A word must match in its exact form: "increase" passes while
// "increasing" does not.
INSTANTIATE_TEST_SUITE_P(
    Table, IsMeasurableTest,
    testing::Values(MeasurableCase{"ตอบลูกค้าเร็วขึ้นทุกวัน", true}, MeasurableCase{"reduced churn a lot", true},
                    MeasurableCase{"underwhelming results", false}, MeasurableCase{"respond faster to customers", false},
                    MeasurableCase{"10%", true}, MeasurableCase{"ตอบภายในสองวัน", true},
                    MeasurableCase{"ส่ง ๕ ฉบับ", true}, MeasurableCase{"≥ target", true},
                    MeasurableCase{"AT LEAST a reply", true}, MeasurableCase{"overall happier", false},
                    MeasurableCase{"happier customers", false}, MeasurableCase{"", false},
                    MeasurableCase{"ลูกค้าพอใจขึ้น", false}, MeasurableCase{"ไม่มีอีเมลตกหล่น", true},
                    MeasurableCase{"increase", true}, MeasurableCase{"increasing sales", false}));

// The input and output fields matter only when hasPair is true; the other rows leave them empty.
struct SplitCase {
    const char* text;
    bool hasPair;
    const char* input;
    const char* output;
};

class SplitExampleIoTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitExampleIoTest, splitsAtTheFirstArrowAndDropsLabels)
{
    const auto& c = GetParam();
    const auto pair = splitExampleIo(QString::fromUtf8(c.text));
    ASSERT_EQ(pair.has_value(), c.hasPair) << c.text;
    // A row that expects no pair gets this far with an empty optional, so it must not be
    // dereferenced.
    if (pair) {
        EXPECT_EQ(pair->input, QString::fromUtf8(c.input));
        EXPECT_EQ(pair->output, QString::fromUtf8(c.output));
    }
}

// Only the first arrow splits: "a → b => c" gives "a" and "b → c", with the later "=>" returned as
// "→". A side that is blank once its label is removed, as in "input: → output:", means no pair at
// all.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitExampleIoTest,
    testing::Values(SplitCase{"input: invoice 4471 -> output: flag it", true, "invoice 4471", "flag it"},
                    SplitCase{"ใบแจ้งหนี้ #4471 → ธง 3 บรรทัดที่ยอดไม่ตรง", true, "ใบแจ้งหนี้ #4471",
                              "ธง 3 บรรทัดที่ยอดไม่ตรง"},
                    SplitCase{"a → b => c", true, "a", "b → c"}, SplitCase{"INPUT : lead 12 => HIGH", true, "lead 12", "HIGH"},
                    SplitCase{"อินพุต: ลีด → เอาต์พุต: โทร", true, "ลีด", "โทร"},
                    SplitCase{"invoice 4471 arrives →", false, "", ""}, SplitCase{"→ flag it", false, "", ""},
                    SplitCase{"no arrow here", false, "", ""}, SplitCase{"input: → output:", false, "", ""}));

struct ChainCase {
    const char* text;
    QStringList steps;
};

class VerbChainStepsTest : public testing::TestWithParam<ChainCase> {};

TEST_P(VerbChainStepsTest, splitsAtCaseSensitiveSeparators)
{
    EXPECT_EQ(verbChainSteps(QString::fromUtf8(GetParam().text)), GetParam().steps) << GetParam().text;
}

// Word separators need word boundaries in English, so "brand" stays whole despite its "and", while
// the Thai connectives split without spaces around them. Blank pieces are dropped, so " → , ; "
// gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Table, VerbChainStepsTest,
    testing::Values(ChainCase{"อ่าน → จัดอันดับ → แจ้งเตือน", {"อ่าน", "จัดอันดับ", "แจ้งเตือน"}},
                    ChainCase{"read and rank", {"read", "rank"}}, ChainCase{"Read And rank", {"Read And rank"}},
                    ChainCase{"read then rank", {"read", "rank"}}, ChainCase{"read Then rank", {"read Then rank"}},
                    ChainCase{"a/b+c;d,e>f->g=>h", {"a", "b", "c", "d", "e", "f", "g", "h"}},
                    ChainCase{"อ่านแล้วสรุปและส่งจากนั้นเก็บ", {"อ่าน", "สรุป", "ส่ง", "เก็บ"}},
                    ChainCase{"brand", {"brand"}}, ChainCase{" → , ; ", {}}, ChainCase{"", {}},
                    ChainCase{"อ่านอีเมล", {"อ่านอีเมล"}}));

} // namespace
