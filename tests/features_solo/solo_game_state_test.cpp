/*
 * Checks the values SoloGameState derives from a session's stored index, its dealt ids, the known
 * cards and the saved texts, with no store or provider container involved. Many tests use
 * stateAt(), which puts the same five cards at a chosen index; the others bring their own cards
 * where the id order or the input kind matters. The state is a value: copyWith() returns a changed
 * copy, and equality and hash work on the contents. Positions count from zero in the session's id
 * list, which can be longer than the list of known cards.
 */
#include "features/solo/controller/solo_game_state.h"

#include "solo_world.h"
#include "test_cards.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

using test::makeCard;
using test::makeSession;

// see_01, see_02 (a choice card), see_03, think_01, think_02.
CardList fiveCards()
{
    // The order matters: the see cards hold positions 0 to 2 and the think cards 3 and 4, so index
    // 3 is the hand-off between the decks and index 4 is the last card.
    return {makeCard("see_01", DeckId::see), makeCard("see_02", DeckId::see, "HOW OFTEN", "choice"),
            makeCard("see_03", DeckId::see), makeCard("think_01", DeckId::think),
            makeCard("think_02", DeckId::think)};
}

// The session ids come from the same list as the cards, so a position in the session and an index
// in the cards agree here. The index is passed on unchecked, which lets a test ask for -1 or 99.
SoloGameState stateAt(int index, QHash<QString, QString> answers = {}, QHash<QString, QString> insights = {},
                      QSet<QString> pinned = {})
{
    const CardList cards = fiveCards();
    return SoloGameState({.phase = SoloPhase::thinking,
                          .session = makeSession(test::idsOf(cards), index),
                          .cards = cards,
                          .answers = std::move(answers),
                          .insights = std::move(insights),
                          .pinnedCardIds = std::move(pinned)});
}

TEST(SoloPhase, cardIsRevealedFromThinkingToNext)
{
    // cardIntro and finished sit on either side of the revealed run and error stands outside it,
    // so both ends of the range are covered.
    const std::vector<std::pair<SoloPhase, bool>> cases{
        {SoloPhase::cardIntro, false}, {SoloPhase::thinking, true}, {SoloPhase::answering, true},
        {SoloPhase::insight, true},    {SoloPhase::next, true},     {SoloPhase::finished, false},
        {SoloPhase::error, false},
    };
    for (const auto& [phase, revealed] : cases)
        EXPECT_EQ(isCardRevealed(phase), revealed) << toText(phase).toStdString();
}

TEST(SoloGameState, withoutSession_hasNoCardAndNothingDerived)
{
    // With neither a session nor cards, each getter has to answer with an empty value instead of
    // reading a session that is not there.
    const SoloGameState state({.phase = SoloPhase::error, .errorMessage = "Session not found."});
    EXPECT_FALSE(state.currentCard());
    EXPECT_EQ(state.cardCount(), 0);
    EXPECT_FALSE(state.isLastCard());
    EXPECT_FALSE(state.isFirstCardOfDeck());
    EXPECT_FALSE(state.previousDeck());
    EXPECT_FALSE(state.previousAnswer());
    EXPECT_TRUE(state.carriedFrom(DeckId::see).isEmpty());
    EXPECT_EQ(state.currentAnswer(), "");
    EXPECT_FALSE(state.nextCardPosition());
    EXPECT_FALSE(state.previousCardPosition());
}

TEST(SoloGameState, indexOutsideTheDealtIds_hasNoCurrentCardAndFallsBack)
{
    // Five ids make 0 to 4 valid, so 5 is the first index past the end and -1 the one just before
    // the start.
    for (const int index : {5, 99, -1}) {
        const SoloGameState state = stateAt(index, {{"see_01", "ok"}}, {}, {});
        // stateAt() has no parameter for saved cards, so they are added to a copy. see_01 is both
        // answered and saved: a getter that wrongly fell back to the first card would be caught
        // below.
        const auto saved = state.copyWith({.savedCardIds = QSet<QString>{"see_01"}});
        EXPECT_FALSE(state.currentCard()) << index;
        EXPECT_EQ(state.currentAnswer(), "") << index;
        EXPECT_EQ(state.currentInsight(), "") << index;
        EXPECT_FALSE(saved.isCurrentCardSaved()) << index;
        EXPECT_FALSE(state.isCurrentInsightPinned()) << index;
        EXPECT_FALSE(state.isFirstCardOfDeck()) << index;
        EXPECT_FALSE(state.previousDeck()) << index;
        EXPECT_FALSE(state.previousAnswer()) << index;
        EXPECT_EQ(state.cardCount(), 5);
    }
    // Past the end nothing comes after; before the start the first card does.
    EXPECT_TRUE(stateAt(5).isLastCard());
    EXPECT_FALSE(stateAt(-1).isLastCard());
    EXPECT_EQ(stateAt(-1).nextCardPosition(), 0);
    // Going back from 99 passes over the empty positions and lands on 4, the last one that holds a
    // card.
    EXPECT_EQ(stateAt(99).previousCardPosition(), 4);
}

TEST(SoloGameState, atIndexZero_isFirstOfDeckWithoutPreviousDeck)
{
    const SoloGameState state = stateAt(0);
    EXPECT_EQ(state.currentCard()->id(), "see_01");
    // Position 0 starts a deck although no card stands before it, so a missing previous deck does
    // not mean that the card is inside a deck.
    EXPECT_TRUE(state.isFirstCardOfDeck());
    EXPECT_FALSE(state.previousDeck());
    EXPECT_FALSE(state.previousAnswer());
    EXPECT_FALSE(state.isLastCard());
    EXPECT_FALSE(state.previousCardPosition());
    EXPECT_EQ(state.nextCardPosition(), 1);
}

TEST(SoloGameState, deckHandOff_namesThePreviousDeck)
{
    // see_03 has an answer on purpose: the empty previousAnswer() below then comes from the change
    // of deck and not from a missing text.
    const SoloGameState state = stateAt(3, {{"see_03", "  ลูกค้ารอ 3 วัน "}});
    EXPECT_EQ(state.currentCard()->id(), "think_01");
    EXPECT_TRUE(state.isFirstCardOfDeck());
    EXPECT_EQ(state.previousDeck(), DeckId::see);
    // The first card of a deck never quotes the card before it.
    EXPECT_FALSE(state.previousAnswer());

    // Index 4 follows think_01 in the same deck, so that answer is quoted, with the outer spaces
    // removed.
    const SoloGameState inDeck = stateAt(4, {{"think_01", "  อ่าน → จัดอันดับ "}});
    EXPECT_FALSE(inDeck.isFirstCardOfDeck());
    EXPECT_FALSE(inDeck.previousDeck());
    EXPECT_EQ(inDeck.previousAnswer(), "อ่าน → จัดอันดับ");
    EXPECT_TRUE(inDeck.isLastCard());
}

TEST(SoloGameState, answeredCount_ignoresBlankDrafts)
{
    // Of the three answers only "ok" has text beyond whitespace, and of the two insights only "
    // note " does, since a lone tab counts as blank. Both counts are therefore 1.
    const SoloGameState state =
        stateAt(0, {{"see_01", "ok"}, {"see_02", "   "}, {"see_03", ""}}, {{"see_01", " note "}, {"see_03", "\t"}});
    EXPECT_EQ(state.answeredCount(), 1);
    EXPECT_EQ(state.insightCount(), 1);
}

TEST(SoloGameState, carriedFrom_putsPinnedInsightFirstThenNewestAnswer)
{
    // see_01 (oldest) has a pinned insight, see_03 and a later see card answers.
    CardList cards{makeCard("see_01", DeckId::see), makeCard("see_03", DeckId::see),
                   makeCard("see_04", DeckId::see), makeCard("think_01", DeckId::think)};
    // The state stands on think_01 at position 3, so the three see cards lie behind it and can be
    // carried.
    const SoloGameState state({.phase = SoloPhase::cardIntro,
                               .session = makeSession(test::idsOf(cards), 3),
                               .cards = cards,
                               .answers = {{"see_01", "first answer"}, {"see_03", "older"}, {"see_04", " newest "}},
                               .insights = {{"see_01", " pinned note "}},
                               .pinnedCardIds = {"see_01"}});
    const QList<CarriedItem> expected{{true, "pinned note"}, {false, "newest"}};
    // Without a count two items come back: the pinned insight goes first although see_01 is the
    // oldest card, then the answer of see_04. The answer of see_03 appears only when three are
    // asked for.
    EXPECT_EQ(state.carriedFrom(DeckId::see), expected);
    const QList<CarriedItem> three{{true, "pinned note"}, {false, "newest"}, {false, "older"}};
    EXPECT_EQ(state.carriedFrom(DeckId::see, 3), three);
    EXPECT_TRUE(state.carriedFrom(DeckId::think).isEmpty());
}

TEST(SoloGameState, carriedFrom_answerOutranksUnpinnedInsight)
{
    // see_01 has an answer and an unpinned note, and the answer is what gets carried. see_03 has
    // only a note, so the note is used, and it comes first because its card is the newer one.
    const SoloGameState state =
        stateAt(3, {{"see_01", "answer one"}}, {{"see_01", "note one"}, {"see_03", "note three"}});
    const QList<CarriedItem> expected{{true, "note three"}, {false, "answer one"}};
    EXPECT_EQ(state.carriedFrom(DeckId::see), expected);
}

TEST(SoloGameState, choiceAndDragCards_areNeverQuoted)
{
    CardList cards{makeCard("see_01", DeckId::see, "", "drag"), makeCard("see_02", DeckId::see, "", "choice"),
                   makeCard("see_03", DeckId::see, "", "write_check")};
    const SoloGameState state({.phase = SoloPhase::thinking,
                               .session = makeSession(test::idsOf(cards), 2),
                               .cards = cards,
                               .answers = {{"see_01", "a, b"}, {"see_02", "weekly"}},
                               .insights = {{"see_01", "pinned"}},
                               .pinnedCardIds = {"see_01"}});
    // see_02 is answered and stands just before the current card in the same deck, so only its
    // input kind keeps it from being quoted. The limit of 5 leaves room for both cards, and even
    // the pinned insight of the drag card stays out.
    EXPECT_FALSE(state.previousAnswer());
    EXPECT_TRUE(state.carriedFrom(DeckId::see, 5).isEmpty());
    EXPECT_FALSE(takesProse(cards[0]));
    EXPECT_FALSE(takesProse(cards[1]));
    // An input kind alone does not rule a card out: write_check still takes prose.
    EXPECT_TRUE(takesProse(cards[2]));
}

TEST(SoloGameState, insertionOrderOfMapsAndSets_doesNotMatter)
{
    // QHash and QSet promise no iteration order. Each pair gets the same eight entries from
    // opposite ends: at i = 0 forward takes see_01 and backward takes z.
    QHash<QString, QString> forward;
    QHash<QString, QString> backward;
    QSet<QString> a;
    QSet<QString> b;
    const QStringList keys{"see_01", "see_02", "see_03", "think_01", "think_02", "x", "y", "z"};
    for (qsizetype i = 0; i < keys.size(); ++i) {
        forward.insert(keys[i], keys[i] + "!");
        backward.insert(keys[keys.size() - 1 - i], keys[keys.size() - 1 - i] + "!");
        a.insert(keys[i]);
        b.insert(keys[keys.size() - 1 - i]);
    }
    const SoloGameState one = stateAt(1, forward, forward, a).copyWith({.savedCardIds = a});
    const SoloGameState two = stateAt(1, backward, backward, b).copyWith({.savedCardIds = b});
    EXPECT_EQ(one, two);
    // Equal states must have equal hashes, or a lookup in a hashed container could miss a state it
    // holds. Mixing the entries in iteration order would break this.
    EXPECT_EQ(one.hash(), two.hash());
    EXPECT_EQ(std::hash<SoloGameState>{}(one), std::hash<SoloGameState>{}(two));
    EXPECT_NE(one, one.copyWith({.phase = SoloPhase::insight}));
    // An empty set handed to copyWith() replaces the old one; it is not taken as a field left
    // unset.
    EXPECT_NE(one, one.copyWith({.savedCardIds = QSet<QString>{}}));
}

TEST(SoloGameState, copyWith_keepsCardsAndErrorMessage)
{
    const SoloGameState state({.phase = SoloPhase::error,
                               .session = makeSession({"gone"}),
                               .errorMessage = "No cards were dealt for this session."});
    // Fields not named in the argument come from the original, which is why the error text and the
    // session outlast the change of phase.
    const SoloGameState copy = state.copyWith({.phase = SoloPhase::finished, .answers = QHash<QString, QString>{{"a", "b"}}});
    EXPECT_EQ(copy.phase(), SoloPhase::finished);
    EXPECT_EQ(copy.errorMessage(), "No cards were dealt for this session.");
    EXPECT_EQ(copy.session(), state.session());
    EXPECT_EQ(copy.answers().value("a"), "b");
}

// The stored index is a position in the session's ids, some of which no deck
// holds any more; the current card must stay the one at that position.
TEST(SoloGameState, unknownStoredIds_keepTheCardAtTheStoredPosition)
{
    // Positions 1 and 4 have no known card, so positions and card indexes drift apart: think_01 is
    // at position 3 here but at index 2 in known.
    const QStringList ids{"see_01", "see_77", "see_03", "think_01", "think_99"};
    const CardList known{makeCard("see_01", DeckId::see), makeCard("see_03", DeckId::see),
                         makeCard("think_01", DeckId::think)};
    // One stored index and what is read from it. next and previous are positions in ids, not in
    // known, and are empty where no known card lies in that direction.
    struct Case {
        int stored;
        QString current;
        std::optional<int> next;
        std::optional<int> previous;
        bool last;
    };
    // Stored 0 goes on to 2 because position 1 has no card. Stored 1 already shows the card of
    // position 2, so its next is 3; an answer of 2 would show see_03 twice.
    const std::vector<Case> cases{
        {0, "see_01", 2, std::nullopt, false},
        {1, "see_03", 3, 0, false},  // its own card is gone: the next known one
        {2, "see_03", 3, 0, false},
        {3, "think_01", std::nullopt, 2, true},
        {4, "think_01", std::nullopt, 2, true},  // nothing known after: the last known card
    };
    for (const Case& c : cases) {
        const SoloGameState state({.phase = SoloPhase::cardIntro, .session = makeSession(ids, c.stored), .cards = known});
        // Ends the test before the next line reads an empty optional.
        ASSERT_TRUE(state.currentCard()) << c.stored;
        EXPECT_EQ(state.currentCard()->id(), c.current) << c.stored;
        EXPECT_EQ(state.nextCardPosition(), c.next) << c.stored;
        EXPECT_EQ(state.previousCardPosition(), c.previous) << c.stored;
        EXPECT_EQ(state.isLastCard(), c.last) << c.stored;
    }
    const SoloGameState atThink({.phase = SoloPhase::cardIntro, .session = makeSession(ids, 3), .cards = known});
    // Counted in the known cards, unlike the stored 3. The card before it there is see_03, which
    // gives the previous deck.
    EXPECT_EQ(atThink.currentCardIndex(), 2);
    EXPECT_EQ(atThink.previousDeck(), DeckId::see);
}

} // namespace
} // namespace qm
