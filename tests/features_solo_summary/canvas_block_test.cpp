/*
 * Checks how an idea's canvas and its next action become the texts of a summary. The canvas gives
 * nine blocks, some of them filled or extended from the action. The action alone gives the
 * experiment strip, and the first usable text from either gives the title. The functions take
 * plain values and return plain values, with the present time passed in, so no store or clock is
 * set up.
 */
#include "features/summary/canvas_block.h"
#include "features/summary/experiment_strip.h"
#include "features/summary/idea_title.h"

#include "summary_fixture.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::canvas;

namespace {

// Stands for a block without extra lines in the expected values below.
const QStringList none;

// Every canvas field used here is filled and the action is empty, so each text can come only from
// the canvas. The AI opportunity and the MVP have no block of their own, and their marker texts
// must not turn up in any.
TEST(CanvasBlocks, nineBlocksInOrderWithTrimmedTexts)
{
    const Opportunity opportunity = canvas({.problem = QStringLiteral("  slow replies  "),
                                            .user = QStringLiteral("sales"),
                                            .currentWorkflow = QStringLiteral("by hand"),
                                            .aiOpportunity = QStringLiteral("never shown"),
                                            .aiRole = QStringLiteral("read → rank"),
                                            .humanRole = QStringLiteral("lead checks"),
                                            .data = QStringLiteral("CRM notes"),
                                            .mvp = QStringLiteral("never shown"),
                                            .value = QStringLiteral("time"),
                                            .successMetric = QStringLiteral("reply within 1 day"),
                                            .risk = QStringLiteral("wrong lead")});
    const QList<CanvasBlockContent> blocks = canvasBlocks(opportunity, NextAction());
    // This order is also the order of the enum's values, which the fallback test uses as list
    // positions.
    const QList<CanvasBlockContent> expected{
        {CanvasBlock::problem, QStringLiteral("slow replies"), none},
        {CanvasBlock::user, QStringLiteral("sales"), none},
        {CanvasBlock::currentWorkflow, QStringLiteral("by hand"), none},
        {CanvasBlock::aiRole, QStringLiteral("read → rank"), none},
        {CanvasBlock::humanRole, QStringLiteral("lead checks"), none},
        {CanvasBlock::data, QStringLiteral("CRM notes"), none},
        {CanvasBlock::value, QStringLiteral("time"), none},
        {CanvasBlock::metric, QStringLiteral("reply within 1 day"), none},
        {CanvasBlock::risk, QStringLiteral("wrong lead"), none},
    };
    EXPECT_EQ(blocks, expected);
}

// One row gives both inputs, the block to look at and its full expected content, extra lines
// included.
struct FallbackCase {
    const char* name;
    Opportunity canvas;
    NextAction action;
    CanvasBlock block;
    CanvasBlockContent expected;
};

class CanvasBlockFallbackTest : public testing::TestWithParam<FallbackCase> {};

TEST_P(CanvasBlockFallbackTest, fillsFromTheNextActionAndAddsExtraLines)
{
    const auto& c = GetParam();
    const QList<CanvasBlockContent> blocks = canvasBlocks(c.canvas, c.action);
    // Nine blocks are expected even for an empty canvas. Checking the size first keeps the lookup
    // by enum value below within the list.
    ASSERT_EQ(blocks.size(), 9);
    EXPECT_EQ(blocks.at(int(c.block)), c.expected) << c.name;
}

// A canvas text wins over the action's, and a text of only spaces counts as missing. The solution
// and the pre-mortem are added as labelled extra lines and never replace the block's text. The
// pre-mortem is left out when the risk already contains it, letter for letter: "wrong lead; nobody
// answers" covers "nobody answers", but "Nobody answers" doesn't. With no risk at all, the text
// stays empty and the extra line is still added.
INSTANTIATE_TEST_SUITE_P(
    Table, CanvasBlockFallbackTest,
    testing::Values(
        FallbackCase{"blank metric takes the action's", canvas({.successMetric = QStringLiteral("  ")}),
                     NextAction({.metric = QStringLiteral(" 3 of 5 reply ")}), CanvasBlock::metric,
                     {CanvasBlock::metric, QStringLiteral("3 of 5 reply"), none}},
        FallbackCase{"canvas metric wins", canvas({.successMetric = QStringLiteral("mine")}),
                     NextAction({.metric = QStringLiteral("theirs")}), CanvasBlock::metric,
                     {CanvasBlock::metric, QStringLiteral("mine"), none}},
        FallbackCase{"blank AI role takes the action's, solution as extra line",
                     canvas({.solution = QStringLiteral(" a ranking list ")}),
                     NextAction({.aiRole = QStringLiteral("read → rank")}), CanvasBlock::aiRole,
                     {CanvasBlock::aiRole, QStringLiteral("read → rank"), {QStringLiteral("ทางแก้: a ranking list")}}},
        FallbackCase{"pre-mortem as extra risk line", canvas({.risk = QStringLiteral("wrong lead")}),
                     NextAction({.preMortem = QStringLiteral(" nobody answers ")}), CanvasBlock::risk,
                     {CanvasBlock::risk, QStringLiteral("wrong lead"), {QStringLiteral("Pre-mortem: nobody answers")}}},
        FallbackCase{"risk already quotes the pre-mortem",
                     canvas({.risk = QStringLiteral("wrong lead; nobody answers")}),
                     NextAction({.preMortem = QStringLiteral("nobody answers")}), CanvasBlock::risk,
                     {CanvasBlock::risk, QStringLiteral("wrong lead; nobody answers"), none}},
        FallbackCase{"the quote check is case-sensitive", canvas({.risk = QStringLiteral("Nobody answers")}),
                     NextAction({.preMortem = QStringLiteral("nobody answers")}), CanvasBlock::risk,
                     {CanvasBlock::risk, QStringLiteral("Nobody answers"), {QStringLiteral("Pre-mortem: nobody answers")}}},
        FallbackCase{"empty risk with a pre-mortem is not empty", canvas({}),
                     NextAction({.preMortem = QStringLiteral("x")}), CanvasBlock::risk,
                     {CanvasBlock::risk, QString(), {QStringLiteral("Pre-mortem: x")}}}));

// The metric block's field key is successMetric, which differs from its enum name, while the
// workflow block's key matches. Code that stores an edit by key depends on this.
TEST(CanvasBlocks, blockNamesKeysAndHints)
{
    EXPECT_EQ(canvasBlockFieldKey(CanvasBlock::metric), QStringLiteral("successMetric"));
    EXPECT_EQ(canvasBlockFieldKey(CanvasBlock::currentWorkflow), QStringLiteral("currentWorkflow"));
    EXPECT_EQ(canvasBlockLabel(CanvasBlock::currentWorkflow), QStringLiteral("ขั้นตอนเดิม / ต้นทุน"));
    EXPECT_EQ(canvasBlockHint(CanvasBlock::aiRole), QStringLiteral("AI ทำอะไร — เขียนเป็นคำกริยา เช่น อ่าน → สรุป → เตือน"));
    // A block with only spaces and no extra lines counts as empty. The content is built directly
    // here, without the trimming that canvasBlocks does.
    EXPECT_TRUE(CanvasBlockContent(CanvasBlock::data, QStringLiteral("  "), {}).isEmpty());
}

TEST(ExperimentStrip, formatsConfidenceAndDueDate)
{
    const qm::Instant now = qm::Instant::local(2025, 3, 1, 9, 0);
    // Confidence becomes a percentage, and the texts are trimmed. The expected strip stands in
    // parentheses because the commas inside its braces would otherwise split the macro's
    // arguments.
    EXPECT_EQ(experimentStrip(NextAction({.experiment = QStringLiteral(" call 5 leads "),
                                          .owner = QStringLiteral(" Mai "),
                                          .dueDate = qm::Instant::local(2025, 3, 7),
                                          .confidence = 70}),
                              now),
              (ExperimentStrip{QStringLiteral("70%"), QStringLiteral("7 Mar"), QStringLiteral("call 5 leads"),
                               QStringLiteral("Mai")}));
    // The year is written only when it differs from the present one: with now in March 2025, 7
    // March 2025 is "7 Mar" and 2 January 2026 is "2 Jan 2026".
    EXPECT_EQ(experimentStrip(NextAction({.dueDate = qm::Instant::local(2026, 1, 2)}), now).due,
              QStringLiteral("2 Jan 2026"));
    // An action with nothing set gives empty fields, so a missing confidence isn't shown as 0%.
    EXPECT_EQ(experimentStrip(NextAction(), now), ExperimentStrip{});
}

// The action is optional, as an idea may not have one yet. The untitled text is given by the
// caller, so different screens can use their own wording.
struct TitleCase {
    const char* name;
    Opportunity canvas;
    std::optional<NextAction> action;
    QString untitled;
    QString expected;
};

class IdeaTitleTest : public testing::TestWithParam<TitleCase> {};

// A candidate of only spaces is passed over, and the one chosen is trimmed.
TEST_P(IdeaTitleTest, takesTheFirstNonBlankCandidate)
{
    const auto& c = GetParam();
    EXPECT_EQ(ideaTitle(c.canvas, c.action, c.untitled), c.expected) << c.name;
}

// The problem comes before the experiment and the MVP, the experiment before the MVP, and the
// solution before the AI opportunity. An action that is present but blank has the same effect as
// no action: the search moves on to the canvas. Only when every candidate is blank is the caller's
// untitled text used, as the last two rows show with two different wordings.
INSTANTIATE_TEST_SUITE_P(
    Table, IdeaTitleTest,
    testing::Values(
        TitleCase{"problem first", canvas({.problem = QStringLiteral(" slow replies "), .mvp = QStringLiteral("mvp")}),
                  NextAction({.experiment = QStringLiteral("exp")}), QStringLiteral("Untitled idea"),
                  QStringLiteral("slow replies")},
        TitleCase{"experiment before the mvp", canvas({.mvp = QStringLiteral("mvp")}),
                  NextAction({.experiment = QStringLiteral(" exp ")}), QStringLiteral("Untitled idea"),
                  QStringLiteral("exp")},
        TitleCase{"mvp without an action", canvas({.problem = QStringLiteral("  "), .mvp = QStringLiteral("  word  ")}),
                  std::nullopt, QStringLiteral("Untitled idea"), QStringLiteral("word")},
        TitleCase{"solution", canvas({.aiOpportunity = QStringLiteral("ai"), .solution = QStringLiteral("sol")}),
                  NextAction(), QStringLiteral("Untitled idea"), QStringLiteral("sol")},
        TitleCase{"ai opportunity last", canvas({.aiOpportunity = QStringLiteral("ai")}), std::nullopt,
                  QStringLiteral("Untitled idea"), QStringLiteral("ai")},
        TitleCase{"all blank", canvas({}), NextAction(), QStringLiteral("Untitled idea"), QStringLiteral("Untitled idea")},
        TitleCase{"detail's own untitled text", canvas({}), std::nullopt, QStringLiteral("Untitled opportunity"),
                  QStringLiteral("Untitled opportunity")}));

} // namespace
