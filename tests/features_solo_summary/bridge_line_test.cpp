/*
 * Checks the rules behind the closing bridge line without a store or a screen: when a typed line
 * is too thin to accept, which deck a session's answers point to, and the id its record gets. Each
 * rule is a plain function, and the first two are driven by tables.
 */
#include "features/closeout/bridge_line_rules.h"

#include "summary_fixture.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

struct BlockerCase {
    const char* line;
    bool blocked;
};

class BridgeBlockerTest : public testing::TestWithParam<BlockerCase> {};

// A blocked line returns the message to show and an accepted one returns no value, so the result
// serves as both verdict and text.
TEST_P(BridgeBlockerTest, needsTwelveVisibleCharacters)
{
    const auto message = bridgeBlocker(QString::fromUtf8(GetParam().line));
    if (GetParam().blocked)
        EXPECT_EQ(message, QStringLiteral("ยกสถานการณ์จริงหนึ่งเรื่อง — ใคร ทำอะไร ที่ไหน ที่หลักนี้ช่วยได้"))
            << GetParam().line;
    else
        EXPECT_EQ(message, std::nullopt) << GetParam().line;
}

// The limit lies between 11 and 12 characters. The third row has 11 letters, and spaces,
// punctuation, emoji and the arrow add nothing, so it stays blocked.
INSTANTIATE_TEST_SUITE_P(Table, BridgeBlockerTest,
                         testing::Values(BlockerCase{"abcdefghijkl", false}, BlockerCase{"abcdefghijk", true},
                                         BlockerCase{"a b c d e f g h i j k  ,.!?😀😀 → ", true},
                                         // Vowel signs and tone marks count: 12 with them, 8 without.
                                         BlockerCase{"ใช้กับทีมได้", false}, BlockerCase{"ใช้กับทีม", true},
                                         BlockerCase{"", true}));

struct DeckCase {
    const char* name;
    QList<std::pair<const char*, const char*>> answers;  // card id, content
    DeckId expected;
};

class MostExercisedDeckTest : public testing::TestWithParam<DeckCase> {};

TEST_P(MostExercisedDeckTest, countsNonBlankAnswersPerDeck)
{
    QList<Answer> answers;
    // Gives each answer a later minute than the one before, so the times follow the order of the
    // list.
    int minute = 0;
    for (const auto& [cardId, content] : GetParam().answers)
        answers.append(test::answer(QStringLiteral("s1"), QString::fromLatin1(cardId), QString::fromUtf8(content),
                                    test::day(3, 1, 9, minute++)));
    EXPECT_EQ(mostExercisedDeck(answers), GetParam().expected) << GetParam().name;
}

// Ties follow a fixed preference, not the order of answering. Build beats see at 2 each although
// see came first, and think beats see at 3 each although see came last. With nothing to count the
// result is think. Ids that merely resemble a deck's, such as proven_1 or prove, don't count;
// otherwise prove would win the last row.
INSTANTIATE_TEST_SUITE_P(
    Table, MostExercisedDeckTest,
    testing::Values(
        DeckCase{"no answers", {}, DeckId::think},
        DeckCase{"only blank answers", {{"see_01", "  "}, {"build_01", ""}}, DeckId::think},
        DeckCase{"see 2, build 2, prove 1",
                 {{"see_01", "a"}, {"build_01", "a"}, {"see_02", "a"}, {"prove_01", "a"}, {"build_02", "a"}},
                 DeckId::build},
        DeckCase{"see 3, think 3", {{"think_01", "a"}, {"see_01", "a"}, {"think_02", "a"}, {"see_02", "a"},
                                    {"think_03", "a"}, {"see_03", "a"}},
                 DeckId::think},
        DeckCase{"a clear winner", {{"imagine_01", "a"}, {"imagine_02", "a"}, {"prove_01", "a"}}, DeckId::imagine},
        DeckCase{"reserved and unknown card ids are not counted",
                 {{"see_01", "a"}, {"__anchor__", "a"}, {"__prove__", "a"}, {"proven_1", "a"}, {"prove", "a"}},
                 DeckId::see}));

// The store test expects this same id form for its saved record.
TEST(SessionBridgeId, endsWithEnd)
{
    EXPECT_EQ(sessionBridgeId(QStringLiteral("abc")), QStringLiteral("bridge_abc_end"));
}

} // namespace
