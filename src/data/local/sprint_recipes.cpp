/*
 * Holds the cards per deck of each solo mode and reworks a hand already dealt so that it has a
 * capability card. The recipe's think count decides whether the hand may be touched at all. The
 * rework keeps the hand's length and the place of each card of another deck: it collects the think
 * slots, swaps one card, sorts by number and writes back to those same slots.
 */
#include "data/local/sprint_recipes.h"

#include <algorithm>

namespace qm {

namespace {

// A deck the recipe leaves out counts as 0, so an empty recipe ends withCapabilityCard at its
// first test.
int countOf(const Recipe& recipe, DeckId deck)
{
    const auto found = recipe.find(deck);
    return found == recipe.end() ? 0 : found->second;
}

} // namespace

const QStringList& SprintRecipes::capabilityCardIds()
{
    static const QStringList ids{QStringLiteral("think_12"), QStringLiteral("think_13"), QStringLiteral("think_23")};
    return ids;
}

Recipe SprintRecipes::forMode(SoloMode mode)
{
    switch (mode) {
    case SoloMode::quickFlip:
        return {{DeckId::see, 1}, {DeckId::think, 1}, {DeckId::imagine, 1}, {DeckId::build, 2}, {DeckId::prove, 1}};
    case SoloMode::guidedSprint:
        return {{DeckId::see, 2}, {DeckId::think, 2}, {DeckId::imagine, 1}, {DeckId::build, 3}, {DeckId::prove, 2}};
    case SoloMode::deepSession:
        return {{DeckId::see, 3}, {DeckId::think, 4}, {DeckId::imagine, 2}, {DeckId::build, 6}, {DeckId::prove, 3}};
    case SoloMode::dailyThinking:
        // The session factory deals the daily card instead.
        return {};
    }
    return {};
}

// The sum over the decks: quickFlip gives 1+1+1+2+1 = 6, guidedSprint 10, deepSession 18, and an
// empty recipe 0.
int SprintRecipes::size(const Recipe& recipe)
{
    int total = 0;
    for (const auto& [deck, count] : recipe)
        total += count;
    return total;
}

CardList SprintRecipes::withCapabilityCard(const Recipe& recipe, const CardList& dealt, const CardLookup& lookup)
{
    if (countOf(recipe, DeckId::think) <= 0)
        return dealt;
    const QStringList& capabilities = capabilityCardIds();
    const bool hasCapability = std::any_of(dealt.begin(), dealt.end(),
                                           [&](const ThinkingCard& card) { return capabilities.contains(card.id()); });
    if (hasCapability)
        return dealt;

    QList<qsizetype> thinkPositions;
    for (qsizetype i = 0; i < dealt.size(); ++i) {
        if (dealt[i].deck() == DeckId::think)
            thinkPositions.append(i);
    }
    if (thinkPositions.isEmpty())
        return dealt;

    std::optional<ThinkingCard> capability;
    for (const QString& id : capabilities) {
        const bool alreadyDealt = std::any_of(dealt.begin(), dealt.end(), [&](const ThinkingCard& card) { return card.id() == id; });
        if (alreadyDealt)
            continue;
        // Calling an empty std::function throws, so a missing lookup counts as a card not found.
        capability = lookup ? lookup(id) : std::nullopt;
        if (capability)
            break;
    }
    if (!capability)
        return dealt;

    // The last think slot gives up its card, which is the highest number only if the think cards
    // were dealt in ascending order. With think cards 4, 9 and 20 and a capability card numbered
    // 12, 20 leaves and the slots then hold 4, 9, 12.
    CardList think;
    for (qsizetype i = 0; i + 1 < thinkPositions.size(); ++i)
        think.append(dealt[thinkPositions[i]]);
    think.append(*capability);
    std::stable_sort(think.begin(), think.end(),
                     [](const ThinkingCard& a, const ThinkingCard& b) { return a.number() < b.number(); });

    CardList result = dealt;
    for (qsizetype i = 0; i < thinkPositions.size(); ++i)
        result[thinkPositions[i]] = think[i];
    return result;
}

} // namespace qm
