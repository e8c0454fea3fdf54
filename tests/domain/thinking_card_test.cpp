/*
 * Builds thinking cards from one base JSON object with small changes applied, and checks how they
 * decode, compare and print. cardJson makes the input, ThinkingCard::fromJson reads it, and
 * decodeError turns a rejection into its message so that tables can compare plain text. Each call
 * to cardJson parses a fresh object, so a test may change its copy without affecting another.
 */
#include "domain/models/thinking_card.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace thinking_card_test {

// Returns the base card with the overrides applied at the top level. The text "<absent>" removes a
// key, while a JSON null is stored as null, so tests can tell a missing key from an empty one. A
// nested object replaces the old value whole and is not merged.
qm::Json cardJson(const char* overrides = "{}")
{
    // Leaves out timer_seconds, interaction_config, version and is_active on purpose, so that
    // decoding it unchanged exercises their defaults.
    qm::Json json = qm::Json::parse(R"({
        "id": "see_07", "deck": "see", "number": 7, "title": "Look closer",
        "question_th": "คุณเห็นอะไร", "question_en": "What do you see?",
        "type": "question", "level": "discover"
    })");
    const qm::Json changes = qm::Json::parse(overrides);
    for (const auto& [key, value] : changes.items()) {
        // The type test has to come first, because asking a number, boolean or object for a
        // std::string throws.
        if (value.is_string() && value.get<std::string>() == "<absent>")
            json.erase(key);
        else
            json[key] = value;
    }
    return json;
}

// Only qm::Error is caught, so an exception of another type escapes and fails the test. When
// decoding succeeds the result is "no error", which matches none of the expected messages.
QString decodeError(const qm::Json& json)
{
    try {
        ThinkingCard::fromJson(json);
    } catch (const qm::Error& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

TEST(ThinkingCard, minimalCard_takesDefaults)
{
    const ThinkingCard card = ThinkingCard::fromJson(cardJson());
    EXPECT_EQ(card.id(), "see_07");
    EXPECT_EQ(card.deck(), DeckId::see);
    EXPECT_EQ(card.number(), 7);
    EXPECT_EQ(card.questionTh(), QStringLiteral("คุณเห็นอะไร"));
    EXPECT_EQ(card.questionEn(), QString("What do you see?"));
    EXPECT_EQ(card.timerSeconds(), 60);
    EXPECT_EQ(card.version(), 1);
    EXPECT_TRUE(card.isActive());
    EXPECT_EQ(card.interactionConfig(), qm::Json::object());
    EXPECT_EQ(card.inputKind(), "text");
}

TEST(ThinkingCard, presentOptionalFields_areRead)
{
    // Values here differ from the defaults, so an ignored field shows up. The number 12.9 is cut
    // to 12, and a null question_en reads as no value.
    const ThinkingCard card = ThinkingCard::fromJson(cardJson(R"({
        "timer_seconds": 90, "version": 3, "is_active": false, "number": 12.9,
        "question_en": null, "interaction_config": {"input": "choice", "options": ["a", "b"]}
    })"));
    EXPECT_EQ(card.timerSeconds(), 90);
    EXPECT_EQ(card.version(), 3);
    EXPECT_FALSE(card.isActive());
    EXPECT_EQ(card.number(), 12);
    EXPECT_EQ(card.questionEn(), std::nullopt);
    EXPECT_EQ(card.inputKind(), "choice");
}

struct RejectCase {
    const char* overrides;
    QString message;
};

TEST(ThinkingCard, malformedFields_failNamingTheField)
{
    // For a required field null is the same as missing, as the type case shows. Enum texts match
    // by exact case, so "See" is unknown although "see" is valid. The configuration must be an
    // object; text and arrays are both refused.
    const std::vector<RejectCase> cases = {
        {R"({"id": "<absent>"})", R"(field "id": missing)"},
        {R"({"title": 3})", R"(field "title": expected text, got number)"},
        {R"({"number": "12"})", R"(field "number": expected a number, got text)"},
        {R"({"number": "<absent>"})", R"(field "number": missing)"},
        {R"({"is_active": "true"})", R"(field "is_active": expected true or false, got text)"},
        {R"({"deck": "See"})", R"(field "deck": unknown value "See")"},
        {R"({"deck": "<absent>"})", R"(field "deck": missing)"},
        {R"({"level": "expert"})", R"(field "level": unknown value "expert")"},
        {R"({"type": null})", R"(field "type": missing)"},
        {R"({"interaction_config": "choice"})", R"(field "interaction_config": expected an object, got text)"},
        {R"({"interaction_config": []})", R"(field "interaction_config": expected an object, got array)"},
        {R"({"question_en": 5})", R"(field "question_en": expected text, got number)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeError(cardJson(c.overrides)), c.message) << c.overrides;
    EXPECT_EQ(decodeError(qm::Json::array()), "expected a JSON object, got array");
}

struct InputKindCase {
    const char* config;
    QString kind;
};

// The configuration's contents are read leniently, unlike the card's own fields: an input that is
// missing, null, empty or not text gives "text" and no error. Nothing is trimmed, so a single
// space is kept as the kind.
TEST(ThinkingCard, inputKind_isANonEmptyInputTextElseText)
{
    const std::vector<InputKindCase> cases = {
        {R"({})", "text"},
        {R"({"input": ""})", "text"},
        {R"({"input": 3})", "text"},
        {R"({"input": null})", "text"},
        {R"({"input": "drag"})", "drag"},
        {R"({"input": " "})", " "},
        {R"({"input": "write_check"})", "write_check"},
    };
    for (const auto& c : cases) {
        qm::Json json = cardJson();
        json["interaction_config"] = qm::Json::parse(c.config);
        EXPECT_EQ(ThinkingCard::fromJson(json).inputKind(), c.kind) << c.config;
    }
}

// Two digits is a minimum width, not a limit: 7 becomes "07", 0 becomes "00", and 105 stays whole.
TEST(ThinkingCard, displayNumber_padsToTwoDigits)
{
    for (const auto& [number, text] : std::vector<std::pair<int, QString>>{{7, "07"}, {12, "12"}, {105, "105"}, {0, "00"}})
        EXPECT_EQ(ThinkingCard({.number = number}).displayNumber(), text);
}

TEST(ThinkingCard, toJson_writesEveryFieldInOrder)
{
    // With question_en removed, the output must still contain the key with null. The defaults are
    // written out too, so decoding this JSON again gives an equal card.
    const ThinkingCard card = ThinkingCard::fromJson(cardJson(R"({"question_en": "<absent>"})"));
    const qm::Json json = card.toJson();
    EXPECT_EQ(qm::toJsonText(json),
              QStringLiteral(R"({"id":"see_07","deck":"see","number":7,"title":"Look closer",)"
                             R"("question_th":"คุณเห็นอะไร","question_en":null,"type":"question",)"
                             R"("level":"discover","timer_seconds":60,"interaction_config":{},"version":1,)"
                             R"("is_active":true})"));
    EXPECT_EQ(ThinkingCard::fromJson(json), card);
}

// Key order inside the configuration does not matter, but the order within an array does: swapping
// "x" and "y" makes a different card.
TEST(ThinkingCard, equality_comparesConfigurationsByValue)
{
    qm::Json a = cardJson();
    a["interaction_config"] = qm::Json::parse(R"({"input": "choice", "options": ["x", "y"]})");
    qm::Json reordered = cardJson();
    reordered["interaction_config"] = qm::Json::parse(R"({"options": ["x", "y"], "input": "choice"})");
    qm::Json swapped = cardJson();
    swapped["interaction_config"] = qm::Json::parse(R"({"input": "choice", "options": ["y", "x"]})");

    const ThinkingCard card = ThinkingCard::fromJson(a);
    EXPECT_EQ(card, ThinkingCard::fromJson(reordered));
    // The hash must ignore key order as well. If it were taken from the configuration's text in
    // written order, equal cards could hash differently.
    EXPECT_EQ(card.hash(), ThinkingCard::fromJson(reordered).hash());
    EXPECT_EQ(std::hash<ThinkingCard>{}(card), std::hash<ThinkingCard>{}(ThinkingCard::fromJson(reordered)));
    EXPECT_NE(card, ThinkingCard::fromJson(swapped));
    EXPECT_NE(card, ThinkingCard::fromJson(cardJson(R"({"version": 2})")));
}

TEST(ThinkingCard, textForm_listsFieldsInOrder)
{
    // The fields left unset show the defaults of a card built directly, which give the same timer,
    // version and active state as those of a decoded one.
    const ThinkingCard card({.id = "x", .title = "T", .questionTh = "Q"});
    EXPECT_EQ(card.toText(),
              "ThinkingCard(id: x, deck: DeckId.see, number: 0, title: T, questionTh: Q, questionEn: null, "
              "type: CardType.question, level: CardLevel.discover, timerSeconds: 60, interactionConfig: {}, "
              "version: 1, isActive: true)");
}

} // namespace thinking_card_test
} // namespace qm
