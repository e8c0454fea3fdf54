/*
 * Pins the rules that decide whether a next action is ready to be saved, and what the user is told
 * when it is not. Tables of cases go from the small to the whole: fieldBlocker judges one field,
 * actionFieldsFor lists the pages a decision asks for, and nextActionBlocker and firstBlockedField
 * report on the entire action. In these tables an empty optional means that nothing blocks. The
 * last test covers the default reopen date, which depends on the local time zone.
 */
#include "features/closeout/next_action_rules.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

using namespace qm;

namespace next_action_rules_test {

// The messages are written out in full, so a change of wording in the rules fails here. Length is
// judged by visible characters, without spaces and punctuation: `a, b, c, d!!` counts as 4 and
// gets this message, `ab cd-ef gh` counts as 8 and passes.
const QString experimentMsg = QStringLiteral("เขียนการทดลองให้ทำตามได้จริง — ทำอะไร กับอะไร กี่ชิ้น");
// Surrounding spaces do not help: ` a ` is one letter and is refused, while the three characters
// of `คุณ` are enough.
const QString ownerMsg = QStringLiteral("ใส่ชื่อคนรับผิดชอบหนึ่งคน");
const QString dueMsg = QStringLiteral("เลือกวันครบกำหนด — ไม่มีวัน ก็ไม่มีวันกลับมาเช็กผล");
// The due date has two messages because its meaning depends on the decision: a deadline for TEST,
// a day to look again for PARK. KILL never asks for it.
const QString parkDueMsg =
    QStringLiteral("เลือกวันที่จะกลับมาดูไอเดียนี้อีกครั้ง — PARK ที่ไม่มีวันเปิด คือ KILL แบบเงียบ ๆ");
// Length and measurability are separate checks. `10%` has a number but is still too short, so it
// gets this message and not the next one.
const QString metricShortMsg = QStringLiteral("ตัวชี้วัดสั้นเกินไป — บอกว่าวัดอะไร และเท่าไหร่ถึงเรียกว่าได้ผล");
// A number is not required, since `reduced churn a lot` and a Thai text with `ทุก` pass. Such
// words must match properly: the `under` in `underwhelming` does not count.
const QString metricVagueMsg =
    QStringLiteral("ตัวชี้วัดต้องมีตัวเลขหรือเกณฑ์ เช่น \"ไม่เกิน 1 วัน\" หรือ \"ลดลง 30%\"");
// The limit lies between 11 and 12: `abcdefghijk` is refused, and `abcdef ghijkl` passes with 12
// letters, its space not counted.
const QString preMortemMsg = QStringLiteral("เขียนเหตุที่มันพังเป็นประโยค — อย่างน้อยหนึ่งเหตุผลจริง");
// Length comes before the checks of the two sides: `a → b` has an arrow, an input and an output,
// and still gets this message.
const QString exampleShortMsg = QStringLiteral("ใส่ input จริงหนึ่งชิ้น และ output ที่ยอมรับได้");
// For a text that is long enough but has no arrow. Both `→` and `->` are accepted as the arrow.
const QString exampleArrowMsg = QStringLiteral(
    "แยกเป็นสองฝั่งด้วยลูกศร: input จริงหนึ่งชิ้น → output ที่ยอมรับ เช่น \"ใบแจ้งหนี้ #4471 → ธง 3 บรรทัดที่ยอดไม่ตรง\"");
// The output needs some length of its own. `invoice 4471 today → ok` has one, but two letters are
// treated like none.
const QString exampleNoOutputMsg = QStringLiteral(
    "ยังไม่มี output ที่ยอมรับ — เขียนผลลัพธ์ที่คุณจะกด \"ใช้ได้\" หลังลูกศร (เช่น \"→ HIGH, โทรภายในวันนี้\")");
// A label is not content: `input: → flag three lines today` counts as having no input, just like a
// text that starts with the arrow.
const QString exampleNoInputMsg = QStringLiteral(
    "ยังไม่มี input ตัวอย่าง — ข้อมูลจริงชิ้นไหนที่ AI จะได้รับ (เช่น \"ลีด #12 เข้าเว็บ 3 ครั้ง\")");
// Unset and zero are different: a missing confidence blocks, a confidence of 0 is a valid answer.
const QString confidenceMsg = QStringLiteral("เลื่อนบอกว่ามั่นใจกี่ %");
// Only an empty basis blocks. The value is not trimmed, so a single space passes, unlike killedBy,
// where blanks still block.
const QString basisMsg = QStringLiteral("เลือกว่าความมั่นใจนี้มาจากสิ่งที่เห็นจริง หรือสิ่งที่เชื่อ");
// PARK and KILL share the reason field but have their own messages. Five letters are too few for
// either, and for KILL six are shown to be enough; `ab cd e!` counts as 5.
const QString parkReasonMsg = QStringLiteral("หนึ่งบรรทัด: อะไรจะทำให้กลับมาเปิดไอเดียนี้อีก");
const QString killReasonMsg = QStringLiteral("หนึ่งบรรทัด: ทำไมถึงพอแค่นี้");
const QString counterShortMsg = QStringLiteral(
    "เขียนเหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก เป็นประโยค — แย้งตัวเองก่อนพักไว้ เหมือน pre-mortem");
// The comparison with the reason ignores case and differences in spacing, so `When  the price
// drops` equals ` when the PRICE<tab>drops `. A blank reason skips the comparison, and the counter
// is then judged without it.
const QString counterSameMsg =
    QStringLiteral("นี่คือเหตุผลที่จะกลับมาเปิด — ข้อนี้ต้องเป็นเหตุผลฝั่งตรงข้าม: ทำไมไม่ควรกลับมาอีกเลย");
// The tool check goes before the chain check: `ChatGPT → summary` has two steps and would pass as
// a chain, but gets this message.
const QString toolMsg = QStringLiteral(
    "นี่คือชื่อเครื่องมือ ไม่ใช่สิ่งที่มันทำ — เขียนเป็นลำดับกริยา เช่น \"อ่าน → จัดอันดับ → แจ้งเตือน\" แล้ว tool "
    "ไหนก็ทำตามได้");
// A chain needs two steps, split by an arrow or by `and`. The word is case-sensitive: `read and
// rank` passes, `Read And rank` is one step and does not.
const QString verbChainMsg = QStringLiteral(
    "เขียนเป็นลำดับกริยาอย่างน้อยสองขั้น เช่น \"อ่าน → จัดอันดับ → แจ้งเตือน\" — ความสามารถ ไม่ใช่ชื่อ tool");
// Blanks count as no answer, but `__none__` is a real choice and passes.
const QString killedByMsg =
    QStringLiteral("แตะหนึ่งข้อ: สมมติฐานไหนที่ทำให้ไอเดียนี้ไปต่อไม่ได้ (หรือ \"ไม่ใช่ข้อไหนเลย\")");

// A TEST/BUILD action that passes every rule.
NextAction::Fields completeFields()
{
    // Designated initialisers must follow the order in which Fields declares its members. Notes
    // are empty because they never block, and the reason, the park counter and killedBy are left
    // out because TEST and BUILD do not ask for them.
    return {
        .experiment = QStringLiteral("call 5 leads a day"),
        .owner = QStringLiteral("คุณ"),
        .dueDate = qm::Instant::local(2025, 3, 14),
        .metric = QStringLiteral("3 of 5 reply within 1 day"),
        .notes = {},
        .preMortem = QStringLiteral("nobody answers unknown numbers"),
        .exampleIo = QStringLiteral("lead #12 visited 3 times → HIGH, call today"),
        .confidence = 60,
        .basis = QStringLiteral("assumption"),
        .aiRole = QStringLiteral("read → rank → alert"),
    };
}

// Starts from a fresh complete action each time, so a case differs from a passing one only by its
// own change. The parameter is a plain function pointer, so the lambdas passed in cannot capture
// anything.
NextAction with(void (*change)(NextAction::Fields&))
{
    NextAction::Fields fields = completeFields();
    change(fields);
    return NextAction(fields);
}

// One row of the table. `name` is printed when the row fails, which is the quickest way back to
// it.
struct BlockerCase {
    const char* name;
    std::optional<Decision> decision;
    ActionField field;
    NextAction action;
    std::optional<QString> expected;
};

class FieldBlockerTest : public testing::TestWithParam<BlockerCase> {};

// The whole message is compared, not just whether the field blocks, so rows with several faults
// also pin which check comes first.
TEST_P(FieldBlockerTest, givesTheMessageOfTheFirstMatchingRow)
{
    const auto& c = GetParam();
    EXPECT_EQ(fieldBlocker(c.decision, c.field, c.action), c.expected) << c.name;
}

// The opposite of with(): fields that are not named stay empty. This works for fieldBlocker, which
// looks at the field asked for and, for the park counter, also at the reason.
NextAction only(NextAction::Fields fields)
{
    return NextAction(std::move(fields));
}

// Several rows come in pairs on both sides of a limit, such as the pre-mortems of 11 and 12
// letters or the kill reasons of 5 and 6. When a limit changes, both rows of its pair have to
// move. The last row shows that without a decision even an empty experiment does not block.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldBlockerTest,
    testing::Values(
        BlockerCase{"complete test experiment", Decision::test, ActionField::experiment, NextAction(completeFields()),
                    std::nullopt},
        BlockerCase{"punctuation never counts", Decision::test, ActionField::experiment,
                    only({.experiment = QStringLiteral("a, b, c, d!!")}), experimentMsg},
        BlockerCase{"8 visible passes", Decision::build, ActionField::experiment,
                    only({.experiment = QStringLiteral("ab cd-ef gh")}), std::nullopt},
        BlockerCase{"thai owner of 3 visible", Decision::build, ActionField::owner,
                    only({.owner = QStringLiteral("คุณ")}), std::nullopt},
        BlockerCase{"one-letter owner", Decision::test, ActionField::owner, only({.owner = QStringLiteral(" a ")}),
                    ownerMsg},
        BlockerCase{"test without due date", Decision::test, ActionField::dueDate, NextAction(), dueMsg},
        BlockerCase{"park without reopen date", Decision::park, ActionField::dueDate, NextAction(), parkDueMsg},
        BlockerCase{"kill never asks for a date", Decision::kill, ActionField::dueDate, NextAction(), std::nullopt},
        BlockerCase{"thai metric with ทุก", Decision::test, ActionField::metric,
                    only({.metric = QStringLiteral("ตอบลูกค้าเร็วขึ้นทุกวัน")}), std::nullopt},
        BlockerCase{"reduced counts", Decision::test, ActionField::metric,
                    only({.metric = QStringLiteral("reduced churn a lot")}), std::nullopt},
        BlockerCase{"under only as a whole word", Decision::test, ActionField::metric,
                    only({.metric = QStringLiteral("underwhelming results")}), metricVagueMsg},
        BlockerCase{"long but vague", Decision::build, ActionField::metric,
                    only({.metric = QStringLiteral("respond faster to customers")}), metricVagueMsg},
        BlockerCase{"measurable but short", Decision::test, ActionField::metric, only({.metric = QStringLiteral("10%")}),
                    metricShortMsg},
        BlockerCase{"pre-mortem of 11", Decision::test, ActionField::preMortem,
                    only({.preMortem = QStringLiteral("abcdefghijk")}), preMortemMsg},
        BlockerCase{"pre-mortem of 12", Decision::test, ActionField::preMortem,
                    only({.preMortem = QStringLiteral("abcdef ghijkl")}), std::nullopt},
        BlockerCase{"thai example", Decision::test, ActionField::exampleIo,
                    only({.exampleIo = QStringLiteral("ใบแจ้งหนี้ #4471 → ธง 3 บรรทัดที่ยอดไม่ตรง")}), std::nullopt},
        BlockerCase{"labelled example", Decision::test, ActionField::exampleIo,
                    only({.exampleIo = QStringLiteral("input: invoice 4471 -> output: flag it")}), std::nullopt},
        BlockerCase{"output missing", Decision::test, ActionField::exampleIo,
                    only({.exampleIo = QStringLiteral("invoice 4471 arrives →")}), exampleNoOutputMsg},
        BlockerCase{"input missing", Decision::test, ActionField::exampleIo,
                    only({.exampleIo = QStringLiteral("→ flag three lines today")}), exampleNoInputMsg},
        BlockerCase{"label only as input", Decision::test, ActionField::exampleIo,
                    only({.exampleIo = QStringLiteral("input: → flag three lines today")}), exampleNoInputMsg},
        BlockerCase{"no arrow", Decision::build, ActionField::exampleIo,
                    only({.exampleIo = QStringLiteral("invoice four four seven one")}), exampleArrowMsg},
        BlockerCase{"short example", Decision::test, ActionField::exampleIo, only({.exampleIo = QStringLiteral("a → b")}),
                    exampleShortMsg},
        BlockerCase{"two-letter output", Decision::test, ActionField::exampleIo,
                    only({.exampleIo = QStringLiteral("invoice 4471 today → ok")}), exampleNoOutputMsg},
        BlockerCase{"no confidence", Decision::test, ActionField::confidence, NextAction(), confidenceMsg},
        BlockerCase{"zero confidence", Decision::test, ActionField::confidence, only({.confidence = 0}), std::nullopt},
        BlockerCase{"no basis", Decision::build, ActionField::basis, NextAction(), basisMsg},
        BlockerCase{"basis is not trimmed", Decision::build, ActionField::basis, only({.basis = QStringLiteral(" ")}),
                    std::nullopt},
        BlockerCase{"park reason of 5", Decision::park, ActionField::reason, only({.reason = QStringLiteral("abcde")}),
                    parkReasonMsg},
        BlockerCase{"kill reason of 5", Decision::kill, ActionField::reason,
                    only({.reason = QStringLiteral("ab cd e!")}), killReasonMsg},
        BlockerCase{"kill reason of 6", Decision::kill, ActionField::reason, only({.reason = QStringLiteral("abcdef")}),
                    std::nullopt},
        BlockerCase{"build asks no reason", Decision::build, ActionField::reason, NextAction(), std::nullopt},
        BlockerCase{"short counter", Decision::park, ActionField::parkCounter,
                    only({.parkCounter = QStringLiteral("too costly")}), counterShortMsg},
        BlockerCase{"counter repeats the reason", Decision::park, ActionField::parkCounter,
                    only({.reason = QStringLiteral("When  the price drops"),
                          .parkCounter = QStringLiteral(" when the PRICE\tdrops ")}),
                    counterSameMsg},
        BlockerCase{"blank reason skips the comparison", Decision::park, ActionField::parkCounter,
                    only({.reason = QStringLiteral("  "), .parkCounter = QStringLiteral("nobody pays for this")}),
                    std::nullopt},
        BlockerCase{"thai verb chain", Decision::test, ActionField::aiRole,
                    only({.aiRole = QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน")}), std::nullopt},
        BlockerCase{"and splits", Decision::test, ActionField::aiRole, only({.aiRole = QStringLiteral("read and rank")}),
                    std::nullopt},
        BlockerCase{"one step", Decision::test, ActionField::aiRole, only({.aiRole = QStringLiteral("อ่านอีเมล")}),
                    verbChainMsg},
        BlockerCase{"blank role", Decision::build, ActionField::aiRole, NextAction(), verbChainMsg},
        BlockerCase{"separators are case-sensitive", Decision::test, ActionField::aiRole,
                    only({.aiRole = QStringLiteral("Read And rank")}), verbChainMsg},
        BlockerCase{"a tool name", Decision::test, ActionField::aiRole,
                    only({.aiRole = QStringLiteral("ChatGPT → summary")}), toolMsg},
        BlockerCase{"kill without killed-by", Decision::kill, ActionField::killedBy,
                    only({.killedBy = QStringLiteral("  ")}), killedByMsg},
        BlockerCase{"none of them passes", Decision::kill, ActionField::killedBy,
                    only({.killedBy = QStringLiteral("__none__")}), std::nullopt},
        BlockerCase{"notes never block", Decision::test, ActionField::notes, NextAction(), std::nullopt},
        BlockerCase{"no decision blocks nothing", std::nullopt, ActionField::experiment, NextAction(),
                    std::nullopt}));

// `expected` is compared as a list, so the order of the pages is part of the rule.
struct FieldsCase {
    std::optional<Decision> decision;
    bool hasAssumptions;
    QList<ActionField> expected;
};

class ActionFieldsForTest : public testing::TestWithParam<FieldsCase> {};

TEST_P(ActionFieldsForTest, listsThePagesInOrder)
{
    EXPECT_EQ(actionFieldsFor(GetParam().decision, GetParam().hasAssumptions), GetParam().expected);
}

// This order is also the order in which blocking fields are named later: the AI role comes before
// the example. Notes have a page although they never block.
const QList<ActionField> buildPages{ActionField::experiment, ActionField::owner,     ActionField::dueDate,
                                    ActionField::metric,     ActionField::preMortem, ActionField::aiRole,
                                    ActionField::exampleIo,  ActionField::confidence, ActionField::basis,
                                    ActionField::notes};

// Assumptions make a difference for KILL: with them it asks what killed the idea, without them
// there is nothing to choose from and the reason is enough. Without a decision only the notes page
// is left.
INSTANTIATE_TEST_SUITE_P(
    Table, ActionFieldsForTest,
    testing::Values(FieldsCase{Decision::build, false, buildPages}, FieldsCase{Decision::test, true, buildPages},
                    FieldsCase{Decision::park, true, {ActionField::reason, ActionField::parkCounter, ActionField::dueDate}},
                    FieldsCase{Decision::kill, true, {ActionField::reason, ActionField::killedBy}},
                    FieldsCase{Decision::kill, false, {ActionField::reason}},
                    FieldsCase{std::nullopt, true, {ActionField::notes}}));

// `sentence` and `first` belong together: in each row either both are set or both are empty.
struct SentenceCase {
    const char* name;
    std::optional<Decision> decision;
    NextAction action;
    bool hasAssumptions;
    std::optional<QString> sentence;
    std::optional<ActionField> first;
};

class NextActionBlockerTest : public testing::TestWithParam<SentenceCase> {};

// Both functions get the same input, so the field the user is sent to can be checked against the
// first one the sentence names.
TEST_P(NextActionBlockerTest, namesEveryBlockingFieldAndTheFirst)
{
    const auto& c = GetParam();
    EXPECT_EQ(nextActionBlocker(c.decision, c.action, c.hasAssumptions), c.sentence) << c.name;
    EXPECT_EQ(firstBlockedField(c.decision, c.action, c.hasAssumptions), c.first) << c.name;
}

// The sentence joins its parts with commas and puts `and` before the last one. An empty PARK names
// reason, counter and due date, in the order of its pages.
INSTANTIATE_TEST_SUITE_P(
    Table, NextActionBlockerTest,
    testing::Values(
        SentenceCase{"complete test", Decision::test, NextAction(completeFields()), false, std::nullopt, std::nullopt},
        SentenceCase{"test without owner, date and confidence", Decision::test,
                     with([](NextAction::Fields& f) {
                         // The three fields are not neighbours among the pages: owner and due date
                         // are second and third, confidence is eighth. The complete ones between
                         // them are skipped in the sentence.
                         f.owner.clear();
                         f.dueDate.reset();
                         f.confidence.reset();
                     }),
                     false, QStringLiteral("A TEST needs an owner, a due date and a confidence % before it is saved."),
                     ActionField::owner},
        SentenceCase{"test lacking only the basis", Decision::test,
                     with([](NextAction::Fields& f) { f.basis.clear(); }), false,
                     QStringLiteral("A TEST needs what the confidence rests on before it is saved."), ActionField::basis},
        SentenceCase{"ai role comes before the example", Decision::build,
                     with([](NextAction::Fields& f) {
                         // The example is cleared first here, but the sentence still names the AI
                         // role first, because the order comes from the pages.
                         f.exampleIo.clear();
                         f.aiRole = QStringLiteral("zapier");
                     }),
                     false,
                     QStringLiteral("A BUILD needs what the AI does, as a verb chain and one example input → output "
                                    "before it is saved."),
                     ActionField::aiRole},
        SentenceCase{"kill with assumptions", Decision::kill, only({.reason = QStringLiteral("market is too small")}),
                     true, QStringLiteral("A KILL needs the assumption that killed it before it is saved."),
                     ActionField::killedBy},
        SentenceCase{"kill without assumptions needs only a reason", Decision::kill,
                     only({.reason = QStringLiteral("market is too small")}), false, std::nullopt, std::nullopt},
        SentenceCase{"empty park", Decision::park, NextAction(), false,
                     QStringLiteral("A PARK needs one line of reason, the strongest reason it should not come back and "
                                    "a due date before it is saved."),
                     ActionField::reason},
        SentenceCase{"no decision", std::nullopt, NextAction(), true, std::nullopt, std::nullopt}));

TEST(DefaultReopenDate, countsExactDaysAcrossAClockChange)
{
    {
        // The zone has to be set before the instants are made, since Instant::local reads its
        // numbers in the local zone. Each zone has its own block so that it ends before the next
        // begins. Here 10 March 15:30 plus 14 days is 24 March 15:30, and the result is the start
        // of that day.
        qm::test::ScopedTimeZone zone("UTC");
        EXPECT_EQ(defaultReopenDate(qm::Instant::local(2025, 3, 10, 15, 30)), qm::Instant::local(2025, 3, 24));
    }
    {
        // Bangkok is seven hours ahead of UTC, so 20:00 UTC on 10 March is already 03:00 on 11
        // March there, and 14 days later is 25 March.
        qm::test::ScopedTimeZone zone("Asia/Bangkok");
        EXPECT_EQ(defaultReopenDate(qm::Instant::local(2025, 3, 10, 15, 30)), qm::Instant::local(2025, 3, 24));
        // A UTC moment is judged by its local day.
        EXPECT_EQ(defaultReopenDate(qm::Instant::utc(2025, 3, 10, 20, 0)), qm::Instant::local(2025, 3, 25));
    }
    {
        // Berlin moves its clocks forward on 30 March 2025, inside the two weeks. Adding 14
        // calendar days to 20 March would give 3 April; adding 336 hours passes midnight and gives
        // 4 April.
        qm::test::ScopedTimeZone zone("Europe/Berlin");
        // 14 × 24 hours after 23:30 before the spring change is 00:30 two weeks later.
        EXPECT_EQ(defaultReopenDate(qm::Instant::local(2025, 3, 20, 23, 30)), qm::Instant::local(2025, 4, 4));
    }
}

} // namespace next_action_rules_test
