// The team card screen's own texts: its title, the question the evidence
// check reads and the principle sentence of each deck.

#include "features/closeout/bridge_line.h"
#include "features/multiplayer/screens/team_card_screen.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

// The exact strings are pinned because the title and the question are built from parts that can be
// missing.
TEST(TeamCardTexts, titleQuestionAndPrinciple)
{
    EXPECT_EQ(TeamCardScreen::titleFor(nullptr), QStringLiteral("TEAM"));
    TeamGameView view;
    view.phase = SessionPhase::thinking;
    view.round = 2;
    view.cardCount = 9;
    // Rounds count from zero: round 2 is the third card, so it reads 3 of 9.
    EXPECT_EQ(TeamCardScreen::titleFor(&view), QStringLiteral("CARD 3 / 9"));
    // A count of zero drops the total and its slash, and the card number stays.
    view.cardCount = 0;
    EXPECT_EQ(TeamCardScreen::titleFor(&view), QStringLiteral("CARD 3"));

    ThinkingCard::Fields fields;
    fields.questionTh = QStringLiteral("ใครเจ็บที่สุด");
    // The newline after the Thai line stays even without an English line.
    EXPECT_EQ(TeamCardScreen::teamCardQuestion(ThinkingCard(fields)), QStringLiteral("ใครเจ็บที่สุด\n"));
    fields.questionEn = QStringLiteral("Who hurts most?");
    EXPECT_EQ(TeamCardScreen::teamCardQuestion(ThinkingCard(fields)), QStringLiteral("ใครเจ็บที่สุด\nWho hurts most?"));

    EXPECT_EQ(deckPrinciple(DeckId::prove),
              QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)"));
    // These decks only need some sentence; prove is pinned word for word.
    for (DeckId deck : {DeckId::see, DeckId::think, DeckId::imagine, DeckId::build})
        EXPECT_FALSE(deckPrinciple(deck).isEmpty());
}

} // namespace
} // namespace qm::test
