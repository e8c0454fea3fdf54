/*
 * Holds the enumerations to their two spellings: the value name used in code and text output, and
 * the wire name used in JSON. One template walks an enumeration and checks position, both names
 * and both reverse lookups against a table, so adding, renaming or reordering a value fails here
 * until the table follows. The remaining tests cover the text form, the exactness of wire lookup,
 * and the two tryParse helpers, which take optional text.
 */
#include "domain/models/card_level.h"
#include "domain/models/card_type.h"
#include "domain/models/decision.h"
#include "domain/models/deck_id.h"
#include "domain/models/room_role.h"
#include "domain/models/room_status.h"
#include "domain/models/session_phase.h"
#include "domain/models/session_status.h"
#include "domain/models/solo_mode.h"
#include "domain/models/vote_type.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Every value of an enumeration with its own name and wire name, in declared order.
template <typename E>
void expectNames(const std::vector<std::pair<QString, QString>>& expected)
{
    // The size check has to stop the function, since the loop indexes expected by position in
    // values. It returns from this call only, so the enumerations listed after a mismatch are
    // still checked.
    const auto values = allValues<E>();
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const E value = values[i];
        // Ties each enumerator's number to its place in the list: values start at 0 and have no
        // gaps.
        EXPECT_EQ(static_cast<std::size_t>(value), i);
        EXPECT_EQ(valueName(value), expected[i].first);
        EXPECT_EQ(wireName(value), expected[i].second);
        // Lookup must undo naming in both directions, which also means no two values of one
        // enumeration may share a name.
        EXPECT_EQ(fromWireName<E>(expected[i].second), value);
        EXPECT_EQ(fromValueName<E>(expected[i].first), value);
    }
}

TEST(EnumNames, everyEnumeration_hasItsNamesInDeclaredOrder)
{
    expectNames<DeckId>({{"see", "see"}, {"think", "think"}, {"imagine", "imagine"}, {"build", "build"},
                         {"prove", "prove"}});
    expectNames<CardType>({{"question", "question"}, {"wild", "wild"}, {"action", "action"}, {"vote", "vote"},
                           {"challenge", "challenge"}, {"reflection", "reflection"}, {"draw", "draw"},
                           {"pitch", "pitch"}});
    expectNames<CardLevel>({{"discover", "discover"}, {"explore", "explore"}, {"design", "design"},
                            {"validate", "validate"}});
    // Here the two spellings part: quickFlip in code is quick_flip on the wire. For single-word
    // values they are the same, so a mix-up of the two lookups shows only in enumerations like
    // this one.
    expectNames<SoloMode>({{"quickFlip", "quick_flip"}, {"guidedSprint", "guided_sprint"},
                           {"deepSession", "deep_session"}, {"dailyThinking", "daily_thinking"}});
    expectNames<Decision>({{"build", "build"}, {"test", "test"}, {"park", "park"}, {"kill", "kill"}});
    expectNames<SessionStatus>({{"idle", "idle"}, {"active", "active"}, {"completed", "completed"},
                                {"abandoned", "abandoned"}});
    expectNames<RoomStatus>({{"lobby", "lobby"}, {"active", "active"}, {"paused", "paused"},
                             {"finished", "finished"}, {"closed", "closed"}});
    expectNames<SessionPhase>({{"idle", "idle"}, {"lobby", "lobby"}, {"problemSetup", "problem_setup"},
                               {"cardIntro", "card_intro"}, {"thinking", "thinking"}, {"answering", "answering"},
                               {"waiting", "waiting"}, {"reveal", "reveal"}, {"voting", "voting"},
                               {"voteResult", "vote_result"}, {"canvasUpdate", "canvas_update"},
                               {"nextCard", "next_card"}, {"finalVote", "final_vote"}, {"summary", "summary"},
                               {"completed", "completed"}});
    expectNames<VoteType>({{"insight", "insight"}, {"canvasField", "canvas_field"},
                           {"finalDecision", "final_decision"}});
    expectNames<RoomRole>({{"host", "host"}, {"player", "player"}, {"observer", "observer"}});
}

TEST(EnumNames, textForm_isTypeDotValueName)
{
    EXPECT_EQ(toText(DeckId::see), "DeckId.see");
    EXPECT_EQ(toText(SoloMode::quickFlip), "SoloMode.quickFlip");
    EXPECT_EQ(toText(SessionPhase::voteResult), "SessionPhase.voteResult");
    EXPECT_EQ(toText(VoteType::finalDecision), "VoteType.finalDecision");
}

TEST(EnumNames, fromWireName_isExactAndCaseSensitive)
{
    // Wrong letter case, the value name in place of the wire name, a leading space and empty text
    // each give no value; nothing is trimmed or folded before the lookup.
    EXPECT_EQ(fromWireName<DeckId>(u"See"), std::nullopt);
    EXPECT_EQ(fromWireName<SoloMode>(u"quickFlip"), std::nullopt);
    EXPECT_EQ(fromWireName<SessionPhase>(u"problemSetup"), std::nullopt);
    EXPECT_EQ(fromWireName<SessionPhase>(u" lobby"), std::nullopt);
    EXPECT_EQ(fromWireName<CardLevel>(u""), std::nullopt);
}

// One input and its expected result; std::nullopt as text means no text was given, as mode that
// the text is refused.
struct TryParseCase {
    std::optional<QString> text;
    std::optional<SoloMode> mode;
};

TEST(SoloModeX, tryParse_acceptsWireNameOrOwnName)
{
    // Either spelling is accepted, but each must match exactly: "Guided_sprint" fits neither form,
    // and "sprint" is only a part of one.
    const std::vector<TryParseCase> cases = {
        {"guided_sprint", SoloMode::guidedSprint},
        {"guidedSprint", SoloMode::guidedSprint},
        {"quick_flip", SoloMode::quickFlip},
        {"dailyThinking", SoloMode::dailyThinking},
        {"Guided_sprint", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"sprint", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoloModeX::tryParse(c.text), c.mode) << c.text.value_or("<none>").toStdString();
}

TEST(DecisionX, tryParse_acceptsTheExactName)
{
    EXPECT_EQ(DecisionX::tryParse(QString("park")), Decision::park);
    EXPECT_EQ(DecisionX::tryParse(QString("kill")), Decision::kill);
    EXPECT_EQ(DecisionX::tryParse(QString("Park")), std::nullopt);
    // A default-built QString inside the optional and an empty optional are different arguments,
    // and both must yield no decision.
    EXPECT_EQ(DecisionX::tryParse(QString()), std::nullopt);
    EXPECT_EQ(DecisionX::tryParse(std::nullopt), std::nullopt);
}

} // namespace
} // namespace qm
