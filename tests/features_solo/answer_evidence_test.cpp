/*
 * Pins the wording rules that decide whether an answer is concrete enough, and which gap is
 * reported when it is not. The first tests run evidenceGap as a whole, using gapName to turn the
 * returned headline into a short label that a table row can state. The later tests call the
 * matchers hasConcreteNumber, vagueQuantifierIn, asksForNumber and namesTool directly, so a wrong
 * pattern shows up apart from the order in which gaps are chosen. The tests share only two
 * constant questions, one that asks for a number and one that does not.
 */
#include "features/closeout/answer_evidence.h"

#include "solo_world.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Which gap evidenceGap gives; "vague:<term>" for a vague quantifier.
QString gapName(const std::optional<EvidenceGap>& gap)
{
    if (!gap)
        return "none";
    if (gap->headline == "ยังไม่มีตัวเลขในคำตอบ")
        return "noNumber";
    if (gap->headline == "คุณเขียนชื่อเครื่องมือ ไม่ใช่สิ่งที่มันทำ")
        return "toolNamed";
    if (gap->headline == "ยังไม่มีขั้นตอนไหนหายไป")
        return "noStepRemoved";
    if (gap->headline == "ยังไม่มีคนตรวจในคำตอบ")
        return "noReviewer";
    if (gap->headline == "ยังไม่มีสิ่งที่จะพิสูจน์ว่าคิดผิด")
        return "noFalsifier";
    // The quoted term varies, so only the fixed ending is compared. Splitting at the quote marks
    // leaves an empty field 0 and the term in field 1, so a headline quoting "often" becomes
    // vague:often.
    if (gap->headline.endsWith("\" คือเท่าไหร่?"))
        return "vague:" + gap->headline.section(u'"', 1, 1);
    // A reworded headline lands here, and the failed comparison then prints the new text instead
    // of a misleading label.
    return "unknown: " + gap->headline;
}

// Thai and English are joined by a line break, the same shape AnswerCoach::questionOf is expected
// to produce.
const QString kPlainQuestion = "ใครตรวจผลก่อนส่ง?\nWho checks the result before it goes out?";
const QString kNumberQuestion = "ต้องถูกกี่ครั้งจากสิบ?\nHow often must it be right?";

TEST(EvidenceGap, edgeCases)
{
    struct Case {
        QString answer;
        DeckId deck;
        QString question;
        QString expected;
    };
    // Neighbouring rows differ in one thing to show precedence. "บางครั้งลูกค้ารอ 3 วัน" has a
    // vague word, but its 3 settles that on see and think, while imagine still wants a removed
    // step. "We often wait" on imagine lacks a removed step too, yet the vague term is reported
    // first. On build and prove, switching to kNumberQuestion turns "none" or "noFalsifier" into
    // "noNumber" unless the answer has a figure, as "if under 10% we stop" does.
    const std::vector<Case> cases{
        {"บางครั้งลูกค้ารอ 3 วัน", DeckId::see, kPlainQuestion, "none"},
        {"บางครั้งลูกค้ารอ 3 วัน", DeckId::think, kPlainQuestion, "none"},
        {"บางครั้งลูกค้ารอ 3 วัน", DeckId::imagine, kPlainQuestion, "noStepRemoved"},
        {"ลูกค้ารอบ่อย", DeckId::think, kPlainQuestion, "vague:บ่อย"},
        {"We often wait", DeckId::imagine, kPlainQuestion, "vague:often"},
        {"We often skip it", DeckId::imagine, kPlainQuestion, "vague:often"},
        {"งานเสร็จเรียบร้อย", DeckId::see, kPlainQuestion, "noNumber"},
        {"ร้อยครั้ง", DeckId::see, kPlainQuestion, "none"},
        {"สามคน", DeckId::see, kPlainQuestion, "none"},
        {"every Monday", DeckId::see, kPlainQuestion, "none"},
        {"ลูกค้าโทรมาถามสถานะ", DeckId::see, kPlainQuestion, "noNumber"},
        {"ใช้ ChatGPT ช่วย", DeckId::think, kPlainQuestion, "toolNamed"},
        {"use an AI agent", DeckId::think, kPlainQuestion, "toolNamed"},
        {"อ่านอีเมล → จัดอันดับ → แจ้ง", DeckId::think, kPlainQuestion, "none"},
        {"the team lead reviews it", DeckId::build, kPlainQuestion, "none"},
        {"the team lead reviews it", DeckId::build, kNumberQuestion, "noNumber"},
        {"it sends the reply itself", DeckId::build, kPlainQuestion, "noReviewer"},
        {"if under 10% we stop", DeckId::prove, kPlainQuestion, "none"},
        {"if under 10% we stop", DeckId::prove, kNumberQuestion, "none"},
        {"ลูกค้าจะชอบมัน", DeckId::prove, kPlainQuestion, "noFalsifier"},
        {"ลูกค้าจะชอบมัน", DeckId::prove, kNumberQuestion, "noNumber"},
        {"the approval step is eliminated", DeckId::imagine, kPlainQuestion, "none"},
        {"the approval step is noneliminated", DeckId::imagine, kPlainQuestion, "noStepRemoved"},
        {"ขั้นตอนอนุมัติหายไป", DeckId::imagine, kPlainQuestion, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gapName(evidenceGap(c.answer, c.deck, c.question)), c.expected)
            << c.answer.toStdString() << " on " << wireName(c.deck).toStdString();
}

TEST(EvidenceGap, blankAnswer_isNeverNudged)
{
    // The number question is the strict choice here: on build and prove it demands a figure from
    // any answer without one, so blank text has to be let through before that check.
    for (const DeckId deck : allValues<DeckId>()) {
        EXPECT_FALSE(evidenceGap("", deck, kNumberQuestion));
        EXPECT_FALSE(evidenceGap("  \n\t ", deck, kNumberQuestion));
    }
}

TEST(EvidenceGap, vagueGap_quotesTheTerm)
{
    const EvidenceGap gap = vagueGap("บ่อย");
    EXPECT_EQ(gap.headline, "\"บ่อย\" คือเท่าไหร่?");
    EXPECT_EQ(gap.followUp,
              "\"บ่อย\" คือเท่าไหร่? ยกตัวอย่างหนึ่งครั้งที่เกิดจริง — ครั้งล่าสุดคือเมื่อไหร่ และสัปดาห์ที่แล้วกี่ครั้ง?");
    EXPECT_EQ(gap.principle,
              "ความจำหยิบภาพที่นึกออกง่ายมาแทนความจริง (availability) — ตัวเลขหนึ่งตัวดึงเรากลับไปที่เหตุการณ์จริง");
    // Compares the whole gap, so evidenceGap must pass on exactly what vagueGap builds for the
    // matched term.
    EXPECT_EQ(evidenceGap("ลูกค้ารอบ่อย", DeckId::think, kPlainQuestion), gap);
}

TEST(EvidenceGap, gapTexts)
{
    // The question is empty throughout this test, so each gap follows from the answer and the deck
    // alone.
    const auto noNumber = evidenceGap("ลูกค้าโทรมา", DeckId::see, "");
    // Stops the test before the lines below dereference an empty optional.
    ASSERT_TRUE(noNumber);
    EXPECT_EQ(noNumber->followUp,
              "เกิดบ่อยแค่ไหน? กี่คน? กี่ชั่วโมง? ครั้งล่าสุดคือเมื่อไหร่? ตัวเลขเดียวก็เปลี่ยนคำตอบสวย ๆ ให้เป็นหลักฐานได้");
    // The principle does not depend on the quoted term, so a placeholder is enough to show that
    // both gaps share one text.
    EXPECT_EQ(noNumber->principle, vagueGap("x").principle);

    const auto tool = evidenceGap("ใช้ copilot", DeckId::think, "");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->followUp, "มันต้องทำอะไรให้ใคร? เขียนเป็นกริยา (อ่าน → จัดอันดับ → แจ้ง)");
    EXPECT_EQ(tool->principle,
              "ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — พูดความสามารถก่อน ค่อยเลือกเครื่องมือ");

    const auto imagine = evidenceGap("ดีขึ้น", DeckId::imagine, "");
    ASSERT_TRUE(imagine);
    EXPECT_EQ(imagine->followUp, "ขั้นตอนไหนที่วันนี้ต้องทำ แต่ในโลกนี้หายไปหรือเปลี่ยนไป? ระบุหนึ่งขั้น");
    EXPECT_EQ(imagine->principle, "เรามองสิ่งของและขั้นตอนตามที่มันถูกใช้อยู่ (functional fixedness) — "
                                  "ข้อจำกัดสุดโต่งบนการ์ดมีไว้ให้หลุดจากภาพเดิม");

    const auto build = evidenceGap("ระบบส่งเอง", DeckId::build, "");
    ASSERT_TRUE(build);
    EXPECT_EQ(build->followUp,
              "ใครดูผลก่อนที่อะไรจะเกิดขึ้นจริง? ระบุคนและจุดอนุมัติ ไม่งั้นไอเดียยังไม่มี Failure Path");
    // The principle is optional, and code showing a gap must cope without it: build and prove gaps
    // carry only a headline and a follow-up.
    EXPECT_FALSE(build->principle);

    const auto prove = evidenceGap("มันจะดี", DeckId::prove, "");
    ASSERT_TRUE(prove);
    EXPECT_EQ(prove->followUp, "อะไรจะบอกว่าสมมติฐานนี้ผิด และไปดูหลักฐานนั้นได้ที่ไหน ภายในสัปดาห์นี้?");
    EXPECT_FALSE(prove->principle);
}

TEST(HasConcreteNumber, cases)
{
    // A Thai number word counts only when a unit, a stop or the end of the text follows. "สามคน"
    // passes because "คน" is a unit, while "สามารถทำได้" merely starts with the same letters.
    // "เรียบร้อย" ends in the word for hundred and still must not count.
    const std::vector<std::pair<QString, bool>> cases{
        {"รอ 3 วัน", true},
        {"รอ ๓ วัน", true},  // Thai digit
        {"งานเสร็จเรียบร้อย", false},
        {"ร้อยครั้ง", true},
        {"สามคน", true},
        {"ยี่สิบ", true},              // a number word may end the text
        {"ครึ่ง, ที่เหลือรอ", true},   // or be followed by punctuation
        {"สามารถทำได้", false},        // "สาม" followed by neither a unit nor a stop
        {"twenty", true},
        {"Twice a day", true},
        {"oneself", false},  // English number words are whole words
        {"often", false},    // "ten" inside a word does not count
        {"every Monday", true},
        {"EVERY DAY", true},
        {"มีประชุมทุกเช้า", true},
        {"around 50%", true},
        {"ครึ่งหนึ่ง", true},
        {"someday soon", false},
        {"month-end close", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(hasConcreteNumber(text), expected) << text.toStdString();
}

TEST(VagueQuantifierIn, firstTermOfTheListWins)
{
    // The returned term is the list's own spelling, not the answer's: "A LOT" gives "a lot", and
    // "a fewer" gives "a few". A term must start at a word boundary, which is why "germany" does
    // not yield "many".
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"บ่อยและบางครั้ง", "บางครั้ง"},  // list order, not text order
        {"Usually, often", "often"},
        {"A LOT of tickets", "a lot"},
        {"manyfold", "many"},  // a term matches as a word prefix
        {"germany", std::nullopt},
        {"ทุกวัน", std::nullopt},
        {"a fewer", "a few"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(vagueQuantifierIn(text), expected) << text.toStdString();
}

TEST(AsksForNumber, englishPatternOrThaiWords)
{
    const std::vector<std::pair<QString, bool>> cases{
        {"How many people wait?", true},
        {"What is the BASELINE today?", true},
        {"ใช้เวลากี่นาที", true},
        {"ตัวเลขไหนบอกว่าได้ผล", true},
        {"วัดผลอย่างไร", true},
        {"What would you build?", false},
        {"measure it", true},
        {"Who is the measurer?", false},  // whole words only
        {"premeasure", false},
    };
    for (const auto& [question, expected] : cases)
        EXPECT_EQ(asksForNumber(question), expected) << question.toStdString();
}

TEST(NamesTool, englishNamesAndThaiWords)
{
    // Unlike the vague terms, English tool names do not match as prefixes: "claudette" is no tool,
    // though the plural "agents" and version suffixes such as "gpt4.1" are accepted.
    const std::vector<std::pair<QString, bool>> cases{
        {"ใช้ ChatGPT ช่วย", true},
        {"chat gpt", true},
        {"GPT-4o", true},
        {"gpt4.1 mini", true},
        {"an AI agent", true},
        {"two agents", true},
        {"Power Automate flow", true},
        {"use n8n", true},
        {"ให้บอทตอบ", true},
        {"ใช้ AI ตัวนึง", true},  // Thai tool words are matched in the lower-cased text
        {"ให้เอเจนต์ทำ", true},
        {"robots", false},
        {"อ่าน → จัดอันดับ → แจ้ง", false},
        {"claudette", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(namesTool(text), expected) << text.toStdString();
}

// Boundaries stay ASCII: a Thai letter next to an English term is a boundary,
// and a non-ASCII space is not white space for "\s".
TEST(EvidencePatterns, boundariesAndSpacesAreAscii)
{
    // If Thai letters counted as word characters, there would be no boundary between "chatgpt" and
    // "ช่วย", and names typed without spaces would be missed.
    EXPECT_TRUE(namesTool("ใช้chatgptช่วย"));
    EXPECT_TRUE(namesTool("power automate"));
    // U+00A0 looks like the space in the line above, so it is built from its code point to keep
    // the difference visible.
    EXPECT_FALSE(namesTool(QString("power") + QChar(0x00A0) + "automate"));
    EXPECT_TRUE(hasConcreteNumber("ลองtwiceแล้ว"));
    EXPECT_TRUE(hasConcreteNumber("ยี่สิบ\tครั้ง"));
    // The trailing x matters: without it the text would hold nothing after the ideographic space,
    // whereas here "สาม" is followed by neither a unit nor an accepted stop.
    EXPECT_FALSE(hasConcreteNumber(QString("สาม") + QChar(0x3000) + "x"));
}

} // namespace
} // namespace qm
