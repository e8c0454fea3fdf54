/*
 * Checks how many cards of each deck a solo mode deals, and how a dealt hand is given a capability
 * card. Hands are written as lists of ids, turned into small cards, passed through the recipe code
 * together with a lookup over a chosen set of known cards, and turned back into ids for
 * comparison. Changing the known set shows which capability card is picked when the preferred ones
 * cannot be found. The comparisons are by position, so they check the order of the hand as well as
 * its contents.
 */
#include "card_fixture.h"

#include "data/local/sprint_recipes.h"

#include <gtest/gtest.h>

#include <map>

namespace qm {
namespace sprint_recipes_test {

// Deck and number are read from the id: "think_12" gives deck think and number 12. The part before
// the underscore must be a real deck name, because the lookup result is dereferenced without a
// check.
ThinkingCard card(const QString& id, bool active = true)
{
    const QString deckName = id.section(u'_', 0, 0);
    const int number = id.section(u'_', 1, 1).toInt();
    return ThinkingCard({.id = id,
                         .deck = *fromWireName<DeckId>(deckName),
                         .number = number,
                         .title = id.toUpper(),
                         .questionTh = QStringLiteral("คำถาม"),
                         .isActive = active});
}

CardList cards(const QStringList& ids)
{
    CardList list;
    for (const QString& id : ids)
        list << card(id);
    return list;
}

QStringList idsOf(const CardList& list)
{
    QStringList ids;
    for (const ThinkingCard& c : list)
        ids << c.id();
    return ids;
}

// A lookup over a fixed set of cards, like CardRepository::byId over loaded decks.
SprintRecipes::CardLookup lookupOf(const CardList& known)
{
    // The list is captured by value, so the lookup stays valid when it was built from a temporary,
    // as in lookupOf({inactive}).
    return [known](const QString& id) -> std::optional<ThinkingCard> {
        for (const ThinkingCard& c : known) {
            if (c.id() == id)
                return c;
        }
        return std::nullopt;
    };
}

const CardList kAllCapabilityCards{card("think_12"), card("think_13"), card("think_23")};

TEST(SprintRecipes, forMode_givesEachModesCountsInDeckOrder)
{
    struct Row {
        SoloMode mode;
        std::map<DeckId, int> counts;
        int size;
    };
    const std::vector<Row> rows{
        {SoloMode::quickFlip, {{DeckId::see, 1}, {DeckId::think, 1}, {DeckId::imagine, 1}, {DeckId::build, 2}, {DeckId::prove, 1}}, 6},
        {SoloMode::guidedSprint, {{DeckId::see, 2}, {DeckId::think, 2}, {DeckId::imagine, 1}, {DeckId::build, 3}, {DeckId::prove, 2}}, 10},
        {SoloMode::deepSession, {{DeckId::see, 3}, {DeckId::think, 4}, {DeckId::imagine, 2}, {DeckId::build, 6}, {DeckId::prove, 3}}, 18},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SprintRecipes::forMode(row.mode), row.counts) << valueName(row.mode).toStdString();
        // The total is written out by hand in each row, for example 1+1+1+2+1 = 6 for quickFlip,
        // so size() is checked independently of the counts.
        EXPECT_EQ(SprintRecipes::size(SprintRecipes::forMode(row.mode)), row.size);
    }
    EXPECT_EQ(SprintRecipes::size(SprintRecipes::forMode(SoloMode::dailyThinking)), 0);
    // The daily mode has no entries at all, rather than entries with a count of zero.
    EXPECT_TRUE(SprintRecipes::forMode(SoloMode::dailyThinking).empty());
    EXPECT_EQ(SprintRecipes::size({}), 0);
}

// `dealt` is the hand before the call, `known` is what the lookup can find, and `expected` is the
// hand afterwards, in order.
struct CapabilityCase {
    const char* name;
    Recipe recipe;
    QStringList dealt;
    CardList known;
    QStringList expected;
};

// These are built before main runs, so forMode must not depend on globals of another source file
// that are also set up at start.
const Recipe kGuided = SprintRecipes::forMode(SoloMode::guidedSprint);
const Recipe kDeep = SprintRecipes::forMode(SoloMode::deepSession);
// Matches the guided counts: 2 see, 2 think, 1 imagine, 3 build and 2 prove, 10 in all.
const QStringList kGuidedDeal{"see_03", "see_11", "think_04", "think_18", "imagine_02", "build_01", "build_09", "build_20", "prove_05", "prove_13"};

// The rule behind the cases: if the recipe asks for think cards, the hand has one and none is a
// capability card, the think card with the highest number gives way to the first capability card
// the lookup finds. Otherwise the hand stays as it was.
std::vector<CapabilityCase> capabilityCases()
{
    // In the deep case the hand has think 02, 05, 14 and 20: 20 leaves, and 12 goes between 05 and
    // 14 rather than into the free place. A hand that already holds think_23 is left alone even
    // though think_12 is preferred and known.
    return {
        {"highestThinkGivesWay", kGuided, kGuidedDeal, kAllCapabilityCards,
         {"see_03", "see_11", "think_04", "think_12", "imagine_02", "build_01", "build_09", "build_20", "prove_05", "prove_13"}},
        {"capabilitySortsIntoPlaceByNumber", kDeep,
         {"see_01", "think_02", "think_05", "think_14", "think_20", "build_04"}, kAllCapabilityCards,
         {"see_01", "think_02", "think_05", "think_12", "think_14", "build_04"}},
        {"singleThinkCardIsReplaced", SprintRecipes::forMode(SoloMode::quickFlip),
         {"see_07", "think_25", "imagine_04", "build_02", "build_03", "prove_01"}, kAllCapabilityCards,
         {"see_07", "think_12", "imagine_04", "build_02", "build_03", "prove_01"}},
        {"think12AlreadyDealt_unchanged", kGuided,
         {"see_03", "think_12", "think_18", "build_01"}, kAllCapabilityCards,
         {"see_03", "think_12", "think_18", "build_01"}},
        {"think23AlreadyDealt_unchanged", kGuided,
         {"think_04", "think_23"}, kAllCapabilityCards,
         {"think_04", "think_23"}},
        {"recipeWithoutThink_unchanged", {{DeckId::see, 2}, {DeckId::think, 0}},
         {"see_01", "think_04"}, kAllCapabilityCards,
         {"see_01", "think_04"}},
        {"noThinkCardDealt_unchanged", kGuided,
         {"see_01", "build_02"}, kAllCapabilityCards,
         {"see_01", "build_02"}},
        {"think12Unknown_think13Instead", kGuided,
         {"think_04", "think_18"}, {card("think_13"), card("think_23")},
         {"think_04", "think_13"}},
        {"onlyThink23Known", kGuided,
         {"think_04", "think_18"}, {card("think_23")},
         {"think_04", "think_23"}},
        {"inactiveCapabilityStillUsed", kGuided,
         {"think_04", "think_18"}, {card("think_12", false)},
         {"think_04", "think_12"}},
        {"noCapabilityKnown_unchanged", kGuided,
         {"think_04", "think_18"}, {},
         {"think_04", "think_18"}},
    };
}

class WithCapabilityCard : public ::testing::TestWithParam<CapabilityCase> {};

TEST_P(WithCapabilityCard, putsTheCapabilityCardWhereTheRuleAsks)
{
    const CapabilityCase& c = GetParam();
    const CardList dealt = cards(c.dealt);
    const CardList result = SprintRecipes::withCapabilityCard(c.recipe, dealt, lookupOf(c.known));
    EXPECT_EQ(idsOf(result), c.expected);
}

// The case name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SprintRecipes, WithCapabilityCard, ::testing::ValuesIn(capabilityCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SprintRecipes, withCapabilityCard_keepsTheLookedUpCardItself)
{
    const ThinkingCard inactive = card("think_12", false);
    const CardList result = SprintRecipes::withCapabilityCard(kGuided, cards({"think_04", "think_18"}), lookupOf({inactive}));
    ASSERT_EQ(result.size(), 2);
    // Compares the whole card, including its inactive flag. The cases above compare ids only and
    // would not notice a card that was rebuilt or altered on the way.
    EXPECT_EQ(result[1], inactive);
}

TEST(SprintRecipes, capabilityCardIds_inOrderOfPreference)
{
    EXPECT_EQ(SprintRecipes::capabilityCardIds(), (QStringList{"think_12", "think_13", "think_23"}));
}

} // namespace sprint_recipes_test
} // namespace qm
