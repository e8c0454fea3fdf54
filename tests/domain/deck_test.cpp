/*
 * Checks that a deck survives the trip from JSON to object and back, that equality and hash hold
 * across it, and that bad input is refused with a fitting error.
 */
#include "domain/models/deck.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Deck, withoutTagline_writesEmptyTagline)
{
    const Deck deck = Deck::fromJson(qm::Json::parse(R"({"id": "think", "name": "Think", "color_hex": "#123456"})"));
    EXPECT_EQ(deck.id(), DeckId::think);
    EXPECT_EQ(deck.tagline(), "");
    EXPECT_EQ(deck.order(), 0);
    EXPECT_EQ(qm::toJsonText(deck.toJson()),
              R"({"id":"think","name":"Think","color_hex":"#123456","tagline":"","order":0})");
    EXPECT_EQ(Deck::fromJson(deck.toJson()), deck);
}

TEST(Deck, fullDeck_roundTripsAndCompares)
{
    // The keys stand in another order than toJson writes, so decoding goes by name; the fractional
    // order 2.7 is cut to 2, not rounded to 3.
    const qm::Json json = qm::Json::parse(
        R"({"order": 2.7, "tagline": "ลองคิด", "color_hex": "#FF0000", "name": "Imagine", "id": "imagine"})");
    const Deck deck = Deck::fromJson(json);
    EXPECT_EQ(deck.order(), 2);
    EXPECT_EQ(deck, Deck({.id = DeckId::imagine, .name = "Imagine", .colorHex = "#FF0000",
                          .tagline = QStringLiteral("ลองคิด"), .order = 2}));
    EXPECT_EQ(deck.hash(), Deck::fromJson(deck.toJson()).hash());
    // A missing tagline alone makes two decks unequal.
    EXPECT_NE(deck, Deck({.id = DeckId::imagine, .name = "Imagine", .colorHex = "#FF0000", .order = 2}));
    EXPECT_EQ(deck.toText(), QStringLiteral("Deck(id: DeckId.imagine, name: Imagine, colorHex: #FF0000, "
                                            "tagline: ลองคิด, order: 2)"));
}

TEST(Deck, missingRequiredFields_fail)
{
    // The first three texts each lack one required key; the last shows that tagline may be absent
    // but not a number.
    for (const char* text : {R"({"name": "Think", "color_hex": "#1"})", R"({"id": "think", "color_hex": "#1"})",
                             R"({"id": "think", "name": "Think"})",
                             R"({"id": "think", "name": "T", "color_hex": "#1", "tagline": 4})"})
        EXPECT_THROW(Deck::fromJson(qm::Json::parse(text)), qm::TypeError) << text;
    // A text id with an unknown value is reported as DecodeError; letter case counts.
    EXPECT_THROW(Deck::fromJson(qm::Json::parse(R"({"id": "Think", "name": "T", "color_hex": "#1"})")), qm::DecodeError);
}

} // namespace
} // namespace qm
