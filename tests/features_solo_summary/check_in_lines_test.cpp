/*
 * Checks word for word the feedback sentences built from a check-in's confidence, outcome,
 * verdicts and park choice. Each function under test has its own table: a row struct holds the
 * inputs and the expected sentence, a parameterized test feeds one row to the function, and the
 * instantiation lists the rows. A null expected sentence stands for no line at all, which text()
 * turns into an empty optional so that both sides compare as the same type. The tables share a few
 * sets of verdicts, so editing one set changes the counts in several expected sentences. The last
 * test fixes the enum names used as text.
 */
#include "features/summary/check_in_lines.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Null and empty stay apart: null gives an empty optional, meaning no line, while "" would give a
// present but empty string and would not match a function that returns nothing. The rows hold Thai
// letters and long dashes as UTF-8, which a Latin-1 conversion would garble.
std::optional<QString> text(const char* utf8)
{
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

// Verdicts are keyed by assumption id. The mixed sets show which verdict decides the wording: the
// failed one wins over the held one here, and the held one wins over the unsure one in
// heldAndUnsure.
const AssumptionVerdicts oneFailedOneHeld{{"a1", AssumptionVerdict::failed}, {"a2", AssumptionVerdict::held}};
const AssumptionVerdicts twoUnsure{{"a1", AssumptionVerdict::unsure}, {"a2", AssumptionVerdict::unsure}};
const AssumptionVerdicts heldAndUnsure{{"a1", AssumptionVerdict::held}, {"a2", AssumptionVerdict::unsure}};

struct CalibrationCase {
    // Empty means that no confidence was given, which is worded differently from any number, 0
    // included.
    std::optional<int> confidence;
    std::optional<Outcome> outcome;
    const char* expected;
};

class CalibrationLineTest : public testing::TestWithParam<CalibrationCase> {};

TEST_P(CalibrationLineTest, comparesConfidenceWithOutcome)
{
    EXPECT_EQ(calibrationLine(GetParam().confidence, GetParam().outcome), text(GetParam().expected));
}

// A missing confidence is judged first: it gives the same advice with or without an outcome,
// whereas 55 with no outcome gives no line. For an idea that worked, the wording changes between
// 69 and 70, so both sides of that limit have a row. For one that did not work, only 85 and 40 are
// tried, so the rows show two wordings but not where one gives way to the other.
INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationLineTest,
    testing::Values(
        CalibrationCase{std::nullopt, Outcome::worked, "Next time, say how sure you are up front."},
        CalibrationCase{std::nullopt, std::nullopt, "Next time, say how sure you are up front."},
        CalibrationCase{70, Outcome::worked, "You said 70% and it worked. Well calibrated."},
        CalibrationCase{69, Outcome::worked,
                        "You said 69% and it worked. You were more right than you felt — notice that."},
        CalibrationCase{85, Outcome::didNotWork,
                        "You said 85% and it did not work. Which assumption did the confidence rest on?"},
        CalibrationCase{40, Outcome::didNotWork,
                        "You said 40% and it did not work. Your doubt was information — it was right."},
        CalibrationCase{55, Outcome::unclear,
                        "You said 55%. Unclear outcomes usually mean the metric was not sharp enough."},
        CalibrationCase{55, std::nullopt, nullptr}));

// The verdicts are part of the row because the function adds the assumption sentence to the basis
// sentence, and either of them can be absent.
struct BasisCase {
    const char* basis;
    std::optional<Outcome> outcome;
    AssumptionVerdicts verdicts;
    const char* expected;
};

class BasisLineTest : public testing::TestWithParam<BasisCase> {};

TEST_P(BasisLineTest, joinsBasisAndAssumptionSentences)
{
    const auto& c = GetParam();
    EXPECT_EQ(basisLine(QString::fromUtf8(c.basis), c.outcome, c.verdicts), text(c.expected));
}

// The basis is matched exactly: "fact" with a failed outcome gets a sentence, "Fact" gets none.
// When both parts exist they are joined by one space, as in the last row. When only the assumption
// part exists, as for a fact that worked with one failed verdict, it stands alone with no leading
// space. With neither part the result is no line, not an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, BasisLineTest,
    testing::Values(
        BasisCase{"assumption", Outcome::didNotWork, {},
                  "You called it an assumption — and it was. That is exactly what TEST is for."},
        BasisCase{"assumption", Outcome::worked, {}, "An assumption that held. Worth writing down what made it hold."},
        BasisCase{"fact", Outcome::didNotWork, {},
                  "You called it a fact. What did you actually observe, and what did you infer?"},
        BasisCase{"fact", Outcome::worked, {}, nullptr}, BasisCase{"Fact", Outcome::didNotWork, {}, nullptr},
        BasisCase{"", std::nullopt, {}, nullptr}, BasisCase{"assumption", Outcome::unclear, {}, nullptr},
        BasisCase{"fact", Outcome::worked, oneFailedOneHeld,
                  "สมมติฐานที่คุณติดป้ายไว้ 2 ข้อ ไม่จริง 1 ข้อ — ข้อที่พังคือสิ่งที่ควรทดสอบก่อนในรอบหน้า"},
        BasisCase{"assumption", Outcome::didNotWork, twoUnsure,
                  "You called it an assumption — and it was. That is exactly what TEST is for. "
                  "สมมติฐานทั้ง 2 ข้อยังตอบไม่ได้ — แปลว่าการทดลองยังไม่ได้วัดมัน"}));

struct AssumptionsCase {
    AssumptionVerdicts verdicts;
    const char* expected;
};

class AssumptionsLineTest : public testing::TestWithParam<AssumptionsCase> {};

TEST_P(AssumptionsLineTest, countsTheVerdicts)
{
    EXPECT_EQ(assumptionsLine(GetParam().verdicts), text(GetParam().expected));
}

// One failed verdict is enough for the "not true" wording, even beside a held one. Without a
// failure, one held verdict gives the "true" wording, and the "cannot answer yet" wording is left
// for a set where all are unsure. The first number is the size of the whole set, unsure ones
// included: failed, unsure, failed gives 3 assumptions, 2 not true. An empty set gives no line.
INSTANTIATE_TEST_SUITE_P(
    Table, AssumptionsLineTest,
    testing::Values(
        AssumptionsCase{{}, nullptr},
        AssumptionsCase{twoUnsure, "สมมติฐานทั้ง 2 ข้อยังตอบไม่ได้ — แปลว่าการทดลองยังไม่ได้วัดมัน"},
        AssumptionsCase{heldAndUnsure,
                        "สมมติฐานที่คุณติดป้ายไว้ 2 ข้อ จริง 1 ข้อ — จดไว้ว่าอะไรทำให้มันจริง ครั้งหน้าจะเป็นข้อเท็จจริงได้"},
        AssumptionsCase{oneFailedOneHeld,
                        "สมมติฐานที่คุณติดป้ายไว้ 2 ข้อ ไม่จริง 1 ข้อ — ข้อที่พังคือสิ่งที่ควรทดสอบก่อนในรอบหน้า"},
        AssumptionsCase{{{"a1", AssumptionVerdict::failed},
                         {"a2", AssumptionVerdict::unsure},
                         {"a3", AssumptionVerdict::failed}},
                        "สมมติฐานที่คุณติดป้ายไว้ 3 ข้อ ไม่จริง 2 ข้อ — ข้อที่พังคือสิ่งที่ควรทดสอบก่อนในรอบหน้า"},
        // A verdict given twice for one assumption counts once, with its last value.
        AssumptionsCase{{{"a1", AssumptionVerdict::failed}, {"a1", AssumptionVerdict::held}},
                        "สมมติฐานที่คุณติดป้ายไว้ 1 ข้อ จริง 1 ข้อ — จดไว้ว่าอะไรทำให้มันจริง ครั้งหน้าจะเป็นข้อเท็จจริงได้"}));

struct PreMortemCase {
    std::optional<PreMortemVerdict> verdict;
    std::optional<Outcome> outcome;
    const char* expected;
};

class PreMortemLineTest : public testing::TestWithParam<PreMortemCase> {};

TEST_P(PreMortemLineTest, wordsTheVerdictAgainstTheOutcome)
{
    EXPECT_EQ(preMortemLine(GetParam().verdict, GetParam().outcome), text(GetParam().expected));
}

// Without a verdict there is no line, whatever the outcome. For a feared cause that happened, only
// didNotWork gets the "you saw it coming" wording; worked and a missing outcome share the sentence
// saying that it did not break things. For a cause that did not happen, the outcome again picks
// between two sentences.
INSTANTIATE_TEST_SUITE_P(
    Table, PreMortemLineTest,
    testing::Values(
        PreMortemCase{std::nullopt, Outcome::didNotWork, nullptr},
        PreMortemCase{PreMortemVerdict::happened, Outcome::didNotWork,
                      "คุณเห็นมันล่วงหน้าแล้ว ครั้งหน้า ถ้า pre-mortem ชี้ชัดขนาดนี้ ให้ทดสอบจุดนั้นก่อนลงมือ"},
        PreMortemCase{PreMortemVerdict::happened, Outcome::worked,
                      "เหตุที่คุณกลัวเกิดขึ้นจริง แต่ไม่ได้ทำให้พัง — คุณรับมือมันได้"},
        PreMortemCase{PreMortemVerdict::happened, std::nullopt,
                      "เหตุที่คุณกลัวเกิดขึ้นจริง แต่ไม่ได้ทำให้พัง — คุณรับมือมันได้"},
        PreMortemCase{PreMortemVerdict::partly, Outcome::unclear, "เดาถูกบางส่วน ส่วนที่ไม่ได้คิดไว้คือจุดบอดที่ควรจด"},
        PreMortemCase{PreMortemVerdict::didNot, Outcome::didNotWork,
                      "มันพังด้วยเหตุที่คุณไม่ได้คิดไว้ ครั้งหน้าลองเขียน pre-mortem สามเหตุ ไม่ใช่หนึ่ง"},
        PreMortemCase{PreMortemVerdict::didNot, Outcome::worked,
                      "เหตุที่กลัวไม่เกิด ดี — แต่ยังควรเขียนทุกครั้ง มันกันความมั่นใจเกิน"}));

// The reason against the idea is judged with the same three verdicts as an assumption, so held
// means that the objection still stands, not that the idea does.
struct ParkCounterCase {
    std::optional<AssumptionVerdict> verdict;
    std::optional<ParkChoice> choice;
    const char* expected;
};

class ParkCounterLineTest : public testing::TestWithParam<ParkCounterCase> {};

TEST_P(ParkCounterLineTest, wordsTheCounterVerdictAgainstTheChoice)
{
    EXPECT_EQ(parkCounterLine(GetParam().verdict, GetParam().choice), text(GetParam().expected));
}

// The verdict picks the sentence and the choice refines it. An objection that still holds is
// worded as a warning on reopen and as support on kill. A failed one is evidence for a reopen,
// while with no choice made it asks what else is in the way. No verdict gives no line even when a
// choice exists.
INSTANTIATE_TEST_SUITE_P(
    Table, ParkCounterLineTest,
    testing::Values(
        ParkCounterCase{std::nullopt, ParkChoice::reopen, nullptr},
        ParkCounterCase{AssumptionVerdict::held, ParkChoice::reopen,
                        "เหตุผลที่แย้งไว้ยังจริง แต่คุณเปิดใหม่ — เขียนให้ได้ว่าอะไรชนะมัน ก่อนลงแรง"},
        ParkCounterCase{AssumptionVerdict::held, ParkChoice::kill,
                        "เหตุผลที่แย้งไว้ยังจริง — การไม่กลับไปคือการตัดสินใจที่มีเหตุผลรองรับ"},
        ParkCounterCase{AssumptionVerdict::failed, ParkChoice::reopen,
                        "เหตุผลที่แย้งไว้ไม่จริงแล้ว — นี่คือหลักฐานที่ทำให้เปิดใหม่ได้"},
        ParkCounterCase{AssumptionVerdict::failed, std::nullopt,
                        "เหตุผลที่แย้งไว้ไม่จริงแล้ว แต่ยังไม่เปิด — อะไรอีกที่ยังขวางอยู่?"},
        ParkCounterCase{AssumptionVerdict::unsure, ParkChoice::keepParked,
                        "ยังไม่รู้ว่าเหตุผลที่แย้งไว้จริงไหม — นั่นคือสิ่งแรกที่ควรเช็กก่อนรอบหน้า"}));

struct ParkReviewCase {
    std::optional<ParkChoice> choice;
    AssumptionVerdicts verdicts;
    const char* expected;
};

class ParkReviewLineTest : public testing::TestWithParam<ParkReviewCase> {};

TEST_P(ParkReviewLineTest, wordsTheChoice)
{
    EXPECT_EQ(parkReviewLine(GetParam().choice, GetParam().verdicts), text(GetParam().expected));
}

// The failed verdicts matter to a reopen: one failure puts the count 1 in the sentence, while held
// and unsure give the plain wording. Keeping the idea parked ignores the same failed verdict.
// Without a choice there is no line, even with verdicts present.
INSTANTIATE_TEST_SUITE_P(
    Table, ParkReviewLineTest,
    testing::Values(
        ParkReviewCase{ParkChoice::reopen, oneFailedOneHeld,
                       "เปิดใหม่ทั้งที่มีสมมติฐานไม่จริง 1 ข้อ — เริ่มจากทดสอบข้อนั้นก่อน"},
        ParkReviewCase{ParkChoice::reopen, heldAndUnsure, "เปิดใหม่แล้ว — ตัดสินใจรอบใหม่จากสิ่งที่รู้ตอนนี้"},
        ParkReviewCase{ParkChoice::keepParked, oneFailedOneHeld,
                       "พักต่ออีก 14 วัน — ถ้าพักรอบที่สามแล้วยังไม่มีอะไรเปลี่ยน อาจถึงเวลา KILL"},
        ParkReviewCase{ParkChoice::kill, {}, "ปิดไอเดียแล้ว — การรู้ว่าไม่ต้องทำ ก็เป็นผลลัพธ์ที่ดี"},
        ParkReviewCase{std::nullopt, oneFailedOneHeld, nullptr}));

// The names are compared as literals, so renaming an enum value fails here before it can change
// the text that stands for it.
TEST(OutcomeNames, storedByTheirOwnNames)
{
    EXPECT_EQ(wireName(Outcome::didNotWork), QStringLiteral("didNotWork"));
    EXPECT_EQ(valueName(Outcome::didNotWork), QStringLiteral("didNotWork"));
    EXPECT_EQ(wireName(ParkChoice::keepParked), QStringLiteral("keepParked"));
    EXPECT_EQ(wireName(PreMortemVerdict::didNot), QStringLiteral("didNot"));
    EXPECT_EQ(wireName(AssumptionVerdict::unsure), QStringLiteral("unsure"));
    // Unlike the wire name, this text carries the type name as a prefix, so the two are not
    // interchangeable.
    EXPECT_EQ(toText(Outcome::worked), QStringLiteral("Outcome.worked"));
    // Parsing is exact: neither snake case nor a capital first letter is accepted, and an unknown
    // name gives an empty optional.
    EXPECT_EQ(fromWireName<Outcome>(u"did_not_work"), std::nullopt);
    EXPECT_EQ(fromWireName<Outcome>(u"Worked"), std::nullopt);
}

} // namespace
