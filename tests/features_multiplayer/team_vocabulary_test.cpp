/*
 * Pins the fixed vocabulary of team sessions: the session types with their texts and recipes, and
 * the reactions with their emoji and wire keys. The two parsers treat unknown text differently,
 * and the tests hold them to it: a session type falls back to standard, while a reaction gives no
 * value. Stored names and wire keys must be matched exactly, so changing one here means that text
 * already written no longer parses to the same value.
 */
#include "features/multiplayer/model/reveal_reaction.h"
#include "features/multiplayer/model/team_session_type.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qm;

TEST(TeamSessionType, labelsDurationsRecipesAndCounts)
{
    struct Case {
        TeamSessionType type;
        QString name, label, duration;
        Recipe recipe;
        int cards;
    };
    using D = DeckId;
    // The card count is the sum of the recipe, so the two must change together: quick has 1 + 1 +
    // 1 + 2 + 1 = 6, standard 2 + 2 + 1 + 3 + 2 = 10 and deep 3 + 4 + 2 + 6 + 3 = 18.
    const std::vector<Case> cases{
        {TeamSessionType::quick, "quick", "QUICK", "About 15 minutes",
         {{D::see, 1}, {D::think, 1}, {D::imagine, 1}, {D::build, 2}, {D::prove, 1}}, 6},
        {TeamSessionType::standard, "standard", "STANDARD", "About 30 minutes",
         {{D::see, 2}, {D::think, 2}, {D::imagine, 1}, {D::build, 3}, {D::prove, 2}}, 10},
        {TeamSessionType::deep, "deep", "DEEP DIVE", "About an hour",
         {{D::see, 3}, {D::think, 4}, {D::imagine, 2}, {D::build, 6}, {D::prove, 3}}, 18},
    };
    // Makes a newly added type fail until it has a row, and keeps the indexing below within both
    // lists.
    ASSERT_EQ(allValues<TeamSessionType>().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allValues<TeamSessionType>()[i], c.type) << "declared order";
        EXPECT_EQ(wireName(c.type), c.name);
        EXPECT_EQ(TeamSessionTypeX::label(c.type), c.label);
        EXPECT_EQ(TeamSessionTypeX::durationText(c.type), c.duration);
        EXPECT_EQ(TeamSessionTypeX::recipe(c.type), c.recipe) << c.name.toStdString();
        EXPECT_EQ(TeamSessionTypeX::cardCount(c.type), c.cards);
        EXPECT_EQ(TeamSessionTypeX::parse(c.name), c.type) << "the name is the stored form";
    }
}

TEST(TeamSessionType, parse_exactNamesOnly_elseStandard)
{
    struct Case {
        std::optional<QString> text;
        TeamSessionType type;
    };
    // Case, surrounding spaces and the display label all miss the exact match. A null string and
    // an absent one both end at standard too, so callers need no check of their own.
    const std::vector<Case> cases{
        {QStringLiteral("deep"), TeamSessionType::deep},
        {QStringLiteral("quick"), TeamSessionType::quick},
        {QStringLiteral("Deep"), TeamSessionType::standard},
        {QStringLiteral(" deep"), TeamSessionType::standard},
        {QStringLiteral("DEEP DIVE"), TeamSessionType::standard},
        {QString(), TeamSessionType::standard},
        {std::nullopt, TeamSessionType::standard},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeamSessionTypeX::parse(c.text), c.type) << c.text.value_or("<none>").toStdString();
}

TEST(TeamSessionType, ofRoom_theRoomsType_elseTheRememberedOne_elseStandard)
{
    struct Case {
        // Empty when the room carries no type, which is the one case where the remembered type is
        // consulted.
        QString carried;
        std::optional<QString> remembered;
        TeamSessionType type;
    };
    // The choice of source comes before parsing. For marathon with deep remembered, the room's
    // text is chosen, fails to parse and gives standard, not deep. A remembered Deep is parsed
    // just as strictly and gives standard as well.
    const std::vector<Case> cases{
        {QStringLiteral("deep"), QStringLiteral("quick"), TeamSessionType::deep},
        {QStringLiteral("quick"), std::nullopt, TeamSessionType::quick},
        // A type the room carries but this build does not know is still the room's.
        {QStringLiteral("marathon"), QStringLiteral("deep"), TeamSessionType::standard},
        {QString(), QStringLiteral("deep"), TeamSessionType::deep},
        {QString(), QStringLiteral("Deep"), TeamSessionType::standard},
        {QString(), std::nullopt, TeamSessionType::standard},
    };
    for (const Case& c : cases) {
        Room::Fields fields;
        fields.id = QStringLiteral("room-1");
        fields.sessionType = c.carried;
        EXPECT_EQ(TeamSessionTypeX::ofRoom(Room(fields), c.remembered), c.type)
            << c.carried.toStdString() << " / " << c.remembered.value_or("<none>").toStdString();
    }
}

TEST(RevealReaction, emojiLabelsAndWireKeys)
{
    struct Case {
        RevealReaction reaction;
        QString emoji, label, wireKey;
    };
    // The emoji are written as code points, and the first three take two UTF-16 units each. The
    // wire key can differ from the enumerator's name, as mind_blown does from mindBlown.
    const std::vector<Case> cases{
        {RevealReaction::fire, QString::fromUcs4(U"\U0001F525"), "Strong", "fire"},
        {RevealReaction::idea, QString::fromUcs4(U"\U0001F4A1"), "Insight", "idea"},
        {RevealReaction::mindBlown, QString::fromUcs4(U"\U0001F92F"), "Surprising", "mind_blown"},
        {RevealReaction::disagree, QString::fromUcs4(U"\u274C"), "Disagree", "disagree"},
    };
    ASSERT_EQ(allValues<RevealReaction>().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allValues<RevealReaction>()[i], c.reaction) << "declared order";
        EXPECT_EQ(RevealReactionX::emoji(c.reaction), c.emoji);
        EXPECT_EQ(RevealReactionX::label(c.reaction), c.label);
        EXPECT_EQ(RevealReactionX::wireKey(c.reaction), c.wireKey);
        // Both the key and the emoji must lead back to the same reaction.
        EXPECT_EQ(RevealReactionX::tryParse(c.wireKey), c.reaction);
        EXPECT_EQ(RevealReactionX::tryParse(c.emoji), c.reaction);
    }
}

TEST(RevealReaction, tryParse_keysAndEmojiOnly)
{
    struct Case {
        QString text;
        std::optional<RevealReaction> reaction;
    };
    // Only the first two rows parse. The enumerator's name, a label, a capitalised key, empty text
    // and an emoji with a trailing space give no value, so the parser neither trims nor folds
    // case.
    const std::vector<Case> cases{
        {"mind_blown", RevealReaction::mindBlown},
        {QStringLiteral("🤯"), RevealReaction::mindBlown},
        {"mindBlown", std::nullopt},
        {"Surprising", std::nullopt},
        {"Fire", std::nullopt},
        {"", std::nullopt},
        {QStringLiteral("🔥 "), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RevealReactionX::tryParse(c.text), c.reaction) << c.text.toStdString();
}
