/*
 * Checks which canvas inputs are good enough for a prompt and how the prompt is put together from
 * them. A blocker function judges one input at a time, the list of missing inputs applies that
 * judgement to a whole canvas, and a prompt can be composed once the list is empty. The composing
 * function itself also accepts an empty canvas, leaving bracketed placeholders in the open slots.
 * Placeholder counting and the draft comparison are then run on such composed prompts.
 */
#include "features/closeout/prompt_input.h"
#include "features/summary/prompt_diff.h"

#include "summary_fixture.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::canvas;

namespace prompt_input_test {

// The messages are compared in full with what the blocker returns, so a change of wording has to
// be made in both places.
const QString problemMsg = QStringLiteral(
    "เขียนสถานการณ์หนึ่งประโยค: ใครเจออะไร และเสียอะไร (เช่น \"เซลส์ไล่โทรลีด 200 รายต่อสัปดาห์ด้วยมือ\") — prompt "
    "ที่ไม่มีโจทย์ AI ก็เดาโจทย์เอง");
const QString dataMsg = QStringLiteral("AI จะได้อ่านอะไร และข้อมูลนั้นอยู่ที่ไหน");
const QString riskMsg = QStringLiteral(
    "AI ต้องไม่ทำอะไร — เขียนเป็นประโยค เช่น \"ห้ามส่งอีเมลหาลูกค้าเอง ก่อนมีคนอนุมัติ\" บรรทัดนี้จะเป็น \"Never:\" ใน prompt");
const QString metricMsg = QStringLiteral("ใส่ตัวเลขหรือเกณฑ์ที่บอกว่าได้ผล เช่น \"ติดต่อลูกค้าภายใน 1 วัน\"");
// The AI role has two messages: this one for a text that is no chain of steps, the next one for a
// text that names a tool.
const QString verbChainMsg = QStringLiteral(
    "เขียนเป็นลำดับกริยาอย่างน้อยสองขั้น เช่น \"อ่าน → จัดอันดับ → แจ้งเตือน\" — ความสามารถ ไม่ใช่ชื่อ tool");
const QString toolMsg = QStringLiteral(
    "นี่คือชื่อเครื่องมือ ไม่ใช่สิ่งที่มันทำ — เขียนเป็นลำดับกริยา เช่น \"อ่าน → จัดอันดับ → แจ้งเตือน\" แล้ว tool "
    "ไหนก็ทำตามได้");

// An expectation of nullopt means the text is accepted; otherwise it is the message shown to the
// user.
struct InputCase {
    PromptInput input;
    const char* text;
    std::optional<QString> expected;
};

class PromptInputBlockerTest : public testing::TestWithParam<InputCase> {};

TEST_P(PromptInputBlockerTest, checksEachInput)
{
    EXPECT_EQ(promptInputBlocker(GetParam().input, QString::fromUtf8(GetParam().text)), GetParam().expected)
        << GetParam().text;
}

// Refused and accepted texts stand side by side for each input. For the data, "CRM" is too little
// but "CRM notes" will do. For the metric, a number alone does not help: "< 1 day" is refused just
// like "faster replies", while "reply within 1 day" passes. For the role, "read → rank" shows that
// two steps are enough.
INSTANTIATE_TEST_SUITE_P(
    Table, PromptInputBlockerTest,
    testing::Values(InputCase{PromptInput::problem, "ลูกค้ารอนาน", problemMsg},
                    InputCase{PromptInput::problem, "ลูกค้ารอนานเกินไป", std::nullopt},
                    InputCase{PromptInput::data, "CRM", dataMsg},
                    InputCase{PromptInput::data, "CRM notes", std::nullopt},
                    InputCase{PromptInput::risk, "leaks", riskMsg},
                    InputCase{PromptInput::risk, "no emails to clients", std::nullopt},
                    InputCase{PromptInput::successMetric, "faster replies", metricMsg},
                    InputCase{PromptInput::successMetric, "< 1 day", metricMsg},
                    InputCase{PromptInput::successMetric, "reply within 1 day", std::nullopt},
                    InputCase{PromptInput::aiRole, "อ่านอีเมล", verbChainMsg},
                    InputCase{PromptInput::aiRole, "ให้ ChatGPT ตอบ", toolMsg},
                    InputCase{PromptInput::aiRole, "read → rank", std::nullopt}));

// Passes the check of every required input. The spaces around the problem are deliberate: they
// must be gone from the composed prompt.
const Opportunity fullCanvas = canvas({
    .problem = QStringLiteral("  ลูกค้ารอตอบนานเกินไป  "),
    .user = QStringLiteral("ทีมขาย"),
    .currentWorkflow = QStringLiteral("ไล่อ่านอีเมลทีละฉบับ"),
    .aiOpportunity = QStringLiteral("รู้ทันทีว่าอีเมลไหนด่วน"),
    .aiRole = QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"),
    .humanRole = QStringLiteral("หัวหน้าทีม ตรวจก่อนส่ง"),
    .data = QStringLiteral("อีเมลลูกค้าใน Gmail"),
    .successMetric = QStringLiteral("ตอบภายใน 4 ชั่วโมง"),
    .risk = QStringLiteral("ห้ามตอบลูกค้าเองโดยไม่มีคนดู"),
});

TEST(MissingPromptInputs, emptyCanvasMissesAllFiveInOrder)
{
    // The order is part of the contract and differs from the table above: the AI role comes
    // second. The user, the current workflow, the opportunity and the human role are empty here
    // too but are not required.
    EXPECT_EQ(missingPromptInputs(canvas({})),
              (QList<PromptInput>{PromptInput::problem, PromptInput::aiRole, PromptInput::data, PromptInput::risk,
                                  PromptInput::successMetric}));
    EXPECT_FALSE(canComposePrompt(canvas({})));
    EXPECT_TRUE(missingPromptInputs(fullCanvas).isEmpty());
    EXPECT_TRUE(canComposePrompt(fullCanvas));
    // Spoils a single input with a text that is not blank but too short, so the list must apply
    // the same check as the blocker and not merely look for empty fields.
    EXPECT_EQ(missingPromptInputs(fullCanvas.withField(u"data", QStringLiteral("CRM"))),
              QList<PromptInput>{PromptInput::data});
}

TEST(ComposePrompt, emptyCanvasGivesTheTemplateWithItsTenPlaceholders)
{
    const QString prompt = composePrompt(canvas({}), NextAction());
    // The text is compared as a whole, blank lines included, and ends without a line break.
    EXPECT_EQ(prompt, QStringLiteral("# Role\n"
                                     "You are [what the AI does, as verbs].\n"
                                     "A human ([who checks, and when]) reviews your output before anything is acted on.\n"
                                     "\n"
                                     "# Task\n"
                                     "Problem: [the situation, not the solution]\n"
                                     "For: [the person who feels the pain]\n"
                                     "Today it works like this: [current steps, briefly]\n"
                                     "What should become possible: [the capability, not the tool]\n"
                                     "\n"
                                     "# Inputs you will receive\n"
                                     "[the data, and where it lives]\n"
                                     "\n"
                                     "# Constraints\n"
                                     "- Never: [worst case / guardrail]\n"
                                     "- If unsure, say so and hand back to the human instead of guessing.\n"
                                     "\n"
                                     "# One example\n"
                                     "[Input: … → Output: …]\n"
                                     "\n"
                                     "# Done when\n"
                                     "[the one metric that moves]"));
    // Twenty-two lines and ten placeholders are the base figures for the tests below, which add
    // one line or fill one slot.
    EXPECT_EQ(prompt.split(QLatin1Char('\n')).size(), 22);
    EXPECT_EQ(countPlaceholders(prompt), 10);
}

TEST(ComposePrompt, fillsTheSlotsTrimmedAndTakesOnlyTheExampleFromTheAction)
{
    // The metric and the role set here must not show up: those two slots take the canvas's values.
    // The spaces around the example check that it is trimmed as well.
    const NextAction action({.metric = QStringLiteral("not used"),
                             .exampleIo = QStringLiteral("  อีเมลร้องเรียนเรื่องบิล → HIGH, ตอบวันนี้ "),
                             .aiRole = QStringLiteral("not used")});
    const QString prompt = composePrompt(fullCanvas, action);
    EXPECT_EQ(prompt, QStringLiteral("# Role\n"
                                     "You are อ่าน → จัดอันดับ → แจ้งเตือน.\n"
                                     "A human (หัวหน้าทีม ตรวจก่อนส่ง) reviews your output before anything is acted on.\n"
                                     "\n"
                                     "# Task\n"
                                     "Problem: ลูกค้ารอตอบนานเกินไป\n"
                                     "For: ทีมขาย\n"
                                     "Today it works like this: ไล่อ่านอีเมลทีละฉบับ\n"
                                     "What should become possible: รู้ทันทีว่าอีเมลไหนด่วน\n"
                                     "\n"
                                     "# Inputs you will receive\n"
                                     "อีเมลลูกค้าใน Gmail\n"
                                     "\n"
                                     "# Constraints\n"
                                     "- Never: ห้ามตอบลูกค้าเองโดยไม่มีคนดู\n"
                                     "- If unsure, say so and hand back to the human instead of guessing.\n"
                                     "\n"
                                     "# One example\n"
                                     "อีเมลร้องเรียนเรื่องบิล → HIGH, ตอบวันนี้\n"
                                     "\n"
                                     "# Done when\n"
                                     "ตอบภายใน 4 ชั่วโมง"));
    // Nine slots are filled from the canvas and one from the action, which uses up all ten
    // placeholders.
    EXPECT_EQ(countPlaceholders(prompt), 0);
}

TEST(ComposePrompt, aValueWithLineBreaksIsInsertedAsItIs)
{
    const QString prompt =
        composePrompt(canvas({.data = QStringLiteral("CRM notes\nand call logs")}), NextAction());
    // One line break inside the value turns the 22 lines of the template into 23; the break is
    // neither escaped nor joined.
    EXPECT_EQ(prompt.split(QLatin1Char('\n')).size(), 23);
    EXPECT_TRUE(prompt.contains(QStringLiteral("# Inputs you will receive\nCRM notes\nand call logs\n\n# Constraints")));
}

TEST(ComposePrompt, fillingTheDataLineLeavesNinePlaceholders)
{
    const QString draft = composePrompt(canvas({}), NextAction());
    // Replacing works in place, so it is done on a copy and the draft stays available for the
    // comparison.
    const QString edited = QString(draft).replace(QStringLiteral("[the data, and where it lives]"),
                                                  QStringLiteral("CRM notes of last week"));
    // Ten placeholders less the one filled leaves nine. This ties the composed template to the
    // line comparison, which is otherwise tested on a shorter draft.
    EXPECT_EQ(promptDiffSummary(promptDiff(draft, edited)),
              QStringLiteral("1 line(s) changed, 1 replaced. 9 placeholder(s) still in brackets."));
    EXPECT_EQ(promptDiffSummary(promptDiff(draft, draft)),
              QStringLiteral("You kept the draft as it was. Pick the vaguest line and make it something an AI could "
                             "act on."));
}

} // namespace prompt_input_test
