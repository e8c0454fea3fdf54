/*
 * Pins down what the catalog builder makes of a deck's name and card count: two-digit ids counted
 * from one, with a card inactive only when its id is listed.
 */
#include "numbered_catalog.h"

#include <gtest/gtest.h>

namespace devserver::test {
namespace numbered_catalog_test {

TEST(NumberedCatalog, numbersEachDecksCardsFromOneAndLeavesOnlyTheNamedInactive)
{
    const CardCatalog catalog = numberedCatalog({{"see", 2}, {"think", 3}}, {QStringLiteral("think_02")});
    const std::vector<CatalogCard> see = catalog.cardsOf(QStringLiteral("see"));
    ASSERT_EQ(see.size(), 2u);
    EXPECT_EQ(see[0].id, QStringLiteral("see_01"));
    EXPECT_EQ(see[1].id, QStringLiteral("see_02"));
    EXPECT_EQ(see[1].number, 2);
    EXPECT_EQ(see[1].deck, QStringLiteral("see"));

    struct Case {
        const char* id;
        bool active;
    };
    for (const Case& c : {Case{"think_01", true}, Case{"think_02", false}, Case{"think_03", true}}) {
        const CatalogCard* card = catalog.byId(QLatin1String(c.id));
        ASSERT_NE(card, nullptr) << c.id;
        EXPECT_EQ(card->isActive, c.active) << c.id;
    }
    // The think deck holds three cards, so the id one past its end gives null. A deck that was not
    // asked for gives an empty list.
    EXPECT_EQ(catalog.byId(QStringLiteral("think_04")), nullptr);
    EXPECT_TRUE(catalog.cardsOf(QStringLiteral("prove")).empty());
}

TEST(NumberedCatalog, tenCardsOrMoreKeepTwoDigitIds)
{
    const CardCatalog catalog = numberedCatalog({{"build", 12}});
    EXPECT_NE(catalog.byId(QStringLiteral("build_09")), nullptr);
    EXPECT_NE(catalog.byId(QStringLiteral("build_12")), nullptr);
    // Ids match as whole text, so card 9 is found only under its padded id, build_09.
    EXPECT_EQ(catalog.byId(QStringLiteral("build_9")), nullptr);
}

} // namespace numbered_catalog_test
} // namespace devserver::test
