/*
 * Checks how an edited prompt is compared with its draft, how bracketed placeholders are counted,
 * and when the user is reminded of a lost example. Each of the three functions is run over its own
 * table of cases. The comparison yields changed lines, replaced lines and a placeholder count, and
 * the summary sentence is built from that result.
 */
#include "features/summary/prompt_diff.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Six lines with text, three of them holding a placeholder, and two blank lines between the
// sections. The expected counts in the table below start from these numbers.
const QString draft = QStringLiteral("# Role\nYou are [what the AI does, as verbs].\n\n# Inputs you will receive\n"
                                     "[the data, and where it lives]\n\n# Done when\n[the one metric that moves]");

struct DiffCase {
    const char* name;
    QString edited;
    QStringList changed;
    QStringList replaced;
    int placeholders;
    QString summary;
};

class PromptDiffTest : public testing::TestWithParam<DiffCase> {};

// Changed lines are those of the edit that the draft lacks, in the order of the edit; replaced
// lines are those of the draft that the edit lacks, in the order of the draft. Placeholders are
// counted in the edited text.
TEST_P(PromptDiffTest, comparesLinesAsSets)
{
    const auto& c = GetParam();
    const PromptDiff diff = promptDiff(draft, c.edited);
    EXPECT_EQ(diff.changedLines(), c.changed) << c.name;
    EXPECT_EQ(diff.replacedLines(), c.replaced) << c.name;
    EXPECT_EQ(diff.placeholdersLeft(), c.placeholders) << c.name;
    EXPECT_EQ(promptDiffSummary(diff), c.summary) << c.name;
}

// Expected whenever nothing was changed and nothing replaced, even if the text was laid out anew.
const QString kept = QStringLiteral(
    "You kept the draft as it was. Pick the vaguest line and make it something an AI could act on.");

// Lines are matched after trimming, and blank lines, order and repeats of a draft line make no
// difference. A new line that occurs twice does count twice: with "CRM" doubled, the filled prompt
// has 4 changed lines against 3 replaced. Deleting lines alone gives 0 changed and 3 replaced,
// which is still an edit and must not get the "kept the draft" sentence.
INSTANTIATE_TEST_SUITE_P(
    Table, PromptDiffTest,
    testing::Values(
        DiffCase{"same text", draft, {}, {}, 3, kept},
        DiffCase{"re-indented, doubled and moved lines",
                 QStringLiteral("  # Done when\n[the one metric that moves]\n\n\n# Role\n# Role\n"
                                "\tYou are [what the AI does, as verbs].\n# Inputs you will receive\n"
                                "[the data, and where it lives]   "),
                 {}, {}, 3, kept},
        DiffCase{"data line replaced",
                 QString(draft).replace(QStringLiteral("[the data, and where it lives]"),
                                        QStringLiteral("CRM notes of the last week")),
                 {QStringLiteral("CRM notes of the last week")},
                 {QStringLiteral("[the data, and where it lives]")},
                 2,
                 QStringLiteral("1 line(s) changed, 1 replaced. 2 placeholder(s) still in brackets.")},
        DiffCase{"every placeholder filled",
                 QStringLiteral("# Role\nYou are read → rank.\n# Inputs you will receive\nCRM\nCRM\n# Done when\n"
                                "reply within 1 day"),
                 {QStringLiteral("You are read → rank."), QStringLiteral("CRM"), QStringLiteral("CRM"),
                  QStringLiteral("reply within 1 day")},
                 {QStringLiteral("You are [what the AI does, as verbs]."),
                  QStringLiteral("[the data, and where it lives]"), QStringLiteral("[the one metric that moves]")},
                 0,
                 QStringLiteral(
                     "4 line(s) changed, 3 replaced. Every placeholder is gone — this prompt can be tried today.")},
        DiffCase{"only lines removed",
                 QStringLiteral("# Role\n# Inputs you will receive\n# Done when"),
                 {},
                 {QStringLiteral("You are [what the AI does, as verbs]."),
                  QStringLiteral("[the data, and where it lives]"), QStringLiteral("[the one metric that moves]")},
                 0,
                 QStringLiteral(
                     "0 line(s) changed, 3 replaced. Every placeholder is gone — this prompt can be tried today.")}));

struct PlaceholderCase {
    QString text;
    int expected;
};

class CountPlaceholdersTest : public testing::TestWithParam<PlaceholderCase> {};

TEST_P(CountPlaceholdersTest, countsBracketedTexts)
{
    EXPECT_EQ(countPlaceholders(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

// A placeholder needs at least one character between its brackets and must close on the same line.
// Doubled brackets count once, so "[[nested]]" gives 1.
INSTANTIATE_TEST_SUITE_P(Table, CountPlaceholdersTest,
                         testing::Values(PlaceholderCase{QStringLiteral("[a] and [b c]"), 2},
                                         PlaceholderCase{QStringLiteral("[]"), 0},
                                         PlaceholderCase{QStringLiteral("[split\nline]"), 0},
                                         PlaceholderCase{QStringLiteral("[[nested]]"), 1},
                                         PlaceholderCase{QStringLiteral("[Input: … → Output: …]"), 1},
                                         PlaceholderCase{QString(), 0}));

// The texts are UTF-8 bytes, as some hold Thai and arrows; a null expectation means that no nudge
// is due.
struct NudgeCase {
    const char* name;
    const char* prompt;
    const char* example;
    const char* expected;
};

class ExampleIoNudgeTest : public testing::TestWithParam<NudgeCase> {};

TEST_P(ExampleIoNudgeTest, namesWhatTheEditLost)
{
    const auto& c = GetParam();
    const auto nudge = exampleIoNudge(QString::fromUtf8(c.prompt), QString::fromUtf8(c.example));
    // The two outcomes need separate checks: turning a null pointer into a QString would give an
    // empty text inside the optional, which is not equal to no nudge at all.
    if (c.expected)
        EXPECT_EQ(nudge, QString::fromUtf8(c.expected)) << c.name;
    else
        EXPECT_EQ(nudge, std::nullopt) << c.name;
}

// With an arrow in the example, the texts on both sides are looked for separately and the message
// names the side that is gone. Case and runs of white space, line breaks included, are ignored:
// "INVOICE\n4471" still holds "invoice 4471". Without an arrow the whole example is looked for and
// a different message is used. A blank example asks for nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ExampleIoNudgeTest,
    testing::Values(
        NudgeCase{"blank example", "anything", "   ", nullptr},
        NudgeCase{"output lost", "# One example\nInvoice  4471 arrives", "invoice 4471 → flag it",
                  "prompt นี้ขาดoutput ที่ยอมรับที่คุณเขียนไว้ — ตัวอย่างหนึ่งคู่ บอก AI ได้ชัดกว่าคำอธิบายหลายบรรทัด"},
        NudgeCase{"input lost", "then FLAG   it", "invoice 4471 → flag it",
                  "prompt นี้ขาดinput ตัวอย่างที่คุณเขียนไว้ — ตัวอย่างหนึ่งคู่ บอก AI ได้ชัดกว่าคำอธิบายหลายบรรทัด"},
        NudgeCase{"both lost", "nothing here", "invoice 4471 → flag it",
                  "prompt นี้ขาดทั้ง input ตัวอย่างและ output ที่ยอมรับที่คุณเขียนไว้ — ตัวอย่างหนึ่งคู่ บอก AI "
                  "ได้ชัดกว่าคำอธิบายหลายบรรทัด"},
        NudgeCase{"both kept in another case and spacing", "INVOICE\n4471 → Flag  It", "invoice 4471 → flag it",
                  nullptr},
        NudgeCase{"no pair and missing", "a prompt", "just a sentence",
                  "prompt นี้ไม่มีตัวอย่าง input → output ที่คุณเขียนไว้แล้ว ใส่กลับไปหนึ่งคู่ AI จะเดาน้อยลง"},
        NudgeCase{"no pair but kept", "see: Just   A sentence.", "just a sentence", nullptr}));

} // namespace
