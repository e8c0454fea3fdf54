/*
 * Pins down the values behind a growth plan: merging remote paths with offline ones, reading
 * horizons, suggestions and whole plans from JSON, toggling pins, and deciding when a line is long
 * enough. Most rules are tables, where a case struct feeds one parameterised test body, so a new
 * input needs only a new row. Reading is lenient: bad input mostly gives no value or an empty
 * plan, with one case that throws. Two suggestions are equal only if horizon, text and source all
 * match, and pinning depends on that.
 */
#include "features/summary/growth_plan.h"

#include "qm/errors.h"

#include <gtest/gtest.h>

using namespace qm;

namespace growth_plan_test {

// Converts from UTF-8 explicitly so that table rows can use plain literals; the last argument
// marks the suggestion as coming from AI.
GrowthSuggestion remote(GrowthHorizon horizon, const char* text)
{
    return GrowthSuggestion(horizon, QString::fromUtf8(text), true);
}

GrowthSuggestion offline(GrowthHorizon horizon, const char* text)
{
    return GrowthSuggestion(horizon, QString::fromUtf8(text), false);
}

// Two for each horizon, in the order the merge returns them. It must stay above the tables that
// copy it, since globals in one source file are initialised from top to bottom.
const QList<GrowthSuggestion> offlineSix{
    offline(GrowthHorizon::self, "s1"),    offline(GrowthHorizon::self, "s2"),
    offline(GrowthHorizon::team, "t1"),    offline(GrowthHorizon::team, "t2"),
    offline(GrowthHorizon::product, "p1"), offline(GrowthHorizon::product, "p2"),
};

struct MergeCase {
    const char* name;
    QList<GrowthSuggestion> remote;
    QList<GrowthSuggestion> expected;
};

class MergeGrowthPathsTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeGrowthPathsTest, takesTwoPerHorizonNeverMixingSources)
{
    // The choice is made for each horizon separately: if there are remote paths, the first two are
    // taken and no offline one is added; if there are none, both offline paths are used.
    EXPECT_EQ(mergeGrowthPaths(GetParam().remote, offlineSix), GetParam().expected) << GetParam().name;
}

// In the second row, team has A, B and C, so C is dropped; product has only D and is not topped up
// with p1, which leaves five paths instead of six. In the third, P and S arrive in the wrong order
// and come out as S, t1, t2, P.
INSTANTIATE_TEST_SUITE_P(
    Table, MergeGrowthPathsTest,
    testing::Values(
        MergeCase{"no remote", {}, offlineSix},
        MergeCase{"three team and a product",
                  {remote(GrowthHorizon::team, "A"), remote(GrowthHorizon::team, "B"), remote(GrowthHorizon::team, "C"),
                   remote(GrowthHorizon::product, "D")},
                  {offline(GrowthHorizon::self, "s1"), offline(GrowthHorizon::self, "s2"),
                   remote(GrowthHorizon::team, "A"), remote(GrowthHorizon::team, "B"),
                   remote(GrowthHorizon::product, "D")}},
        MergeCase{"remote out of horizon order is grouped",
                  {remote(GrowthHorizon::product, "P"), remote(GrowthHorizon::self, "S")},
                  {remote(GrowthHorizon::self, "S"), offline(GrowthHorizon::team, "t1"),
                   offline(GrowthHorizon::team, "t2"), remote(GrowthHorizon::product, "P")}}));

struct HorizonCase {
    qm::Json value;
    std::optional<GrowthHorizon> expected;
};

class ParseGrowthHorizonTest : public testing::TestWithParam<HorizonCase> {};

// Matching is case-sensitive, so "Team" gives nothing, while synonyms such as "own" and "org" map
// to a horizon. A number or null also gives nothing and does not throw.
TEST_P(ParseGrowthHorizonTest, acceptsExactWordsOnly)
{
    EXPECT_EQ(parseGrowthHorizon(GetParam().value), GetParam().expected) << GetParam().value.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseGrowthHorizonTest,
    testing::Values(HorizonCase{"self", GrowthHorizon::self}, HorizonCase{"own", GrowthHorizon::self},
                    HorizonCase{"personal", GrowthHorizon::self}, HorizonCase{"team", GrowthHorizon::team},
                    HorizonCase{"org", GrowthHorizon::team}, HorizonCase{"organisation", GrowthHorizon::team},
                    HorizonCase{"organization", GrowthHorizon::team}, HorizonCase{"product", GrowthHorizon::product},
                    HorizonCase{"business", GrowthHorizon::product}, HorizonCase{"Team", std::nullopt},
                    HorizonCase{"SELF", std::nullopt}, HorizonCase{"", std::nullopt}, HorizonCase{3, std::nullopt},
                    HorizonCase{nullptr, std::nullopt}));

struct SuggestionCase {
    const char* json;
    std::optional<GrowthSuggestion> expected;
};

class GrowthSuggestionFromJsonTest : public testing::TestWithParam<SuggestionCase> {};

// Only a JSON true marks a suggestion as AI; the string "true" or a missing key reads as false.
// Text is trimmed, and blank, missing or non-string text rejects the suggestion, as do an unknown
// horizon and a value that is not an object.
TEST_P(GrowthSuggestionFromJsonTest, readsKnownHorizonAndNonBlankText)
{
    EXPECT_EQ(GrowthSuggestion::fromJson(qm::Json::parse(GetParam().json)), GetParam().expected) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GrowthSuggestionFromJsonTest,
    testing::Values(
        SuggestionCase{R"({"horizon":"organisation","text":"  share it  ","ai":true})",
                       remote(GrowthHorizon::team, "share it")},
        SuggestionCase{R"({"horizon":"self","text":"x","ai":"true"})", offline(GrowthHorizon::self, "x")},
        SuggestionCase{R"({"horizon":"self","text":"x"})", offline(GrowthHorizon::self, "x")},
        SuggestionCase{R"({"horizon":"Team","text":"x","ai":true})", std::nullopt},
        SuggestionCase{R"({"horizon":"team","text":"   "})", std::nullopt},
        SuggestionCase{R"({"horizon":"team"})", std::nullopt},
        SuggestionCase{R"({"horizon":"team","text":5})", std::nullopt}, SuggestionCase{R"(["team","x"])", std::nullopt},
        SuggestionCase{R"("team")", std::nullopt}));

TEST(GrowthPlanValue, togglePinTwiceRestoresAndAnEqualSuggestionUnpins)
{
    const GrowthSuggestion a = remote(GrowthHorizon::team, "A");
    const GrowthSuggestion b = offline(GrowthHorizon::self, "B");
    const GrowthPlan plan(QStringLiteral("line"), {a, b}, {b});

    // A new pin goes to the end, so {b} becomes {b, a}. togglePin returns a new plan and leaves
    // this one alone, which lets the later lines compare against the original.
    const GrowthPlan pinned = plan.togglePin(a);
    EXPECT_EQ(pinned.pinned(), (QList<GrowthSuggestion>{b, a}));
    EXPECT_TRUE(pinned.isPinned(remote(GrowthHorizon::team, "A")));
    EXPECT_EQ(pinned.togglePin(a), plan);
    // Same horizon and text but another source is another suggestion.
    EXPECT_FALSE(pinned.isPinned(offline(GrowthHorizon::team, "A")));
    // Spaces around the text do not count, so " A " equals the pinned "A" and unpins it.
    EXPECT_EQ(pinned.togglePin(remote(GrowthHorizon::team, " A ")).pinned(), QList<GrowthSuggestion>{b});
    EXPECT_EQ(pinned.line(), plan.line());
    EXPECT_EQ(pinned.suggestions(), plan.suggestions());
}

TEST(GrowthPlanValue, emptinessLooksAtTheLineAndThePinsOnly)
{
    EXPECT_TRUE(GrowthPlan().isEmpty());
    // Six suggestions and a blank line still make an empty plan; a single pin, as two lines below,
    // does not.
    EXPECT_TRUE(GrowthPlan(QStringLiteral("   "), offlineSix, {}).isEmpty());
    EXPECT_FALSE(GrowthPlan(QStringLiteral("grow it"), {}, {}).isEmpty());
    EXPECT_FALSE(GrowthPlan({}, {}, {offlineSix.first()}).isEmpty());
    EXPECT_FALSE(GrowthPlan(QStringLiteral(" \n"), {}, {}).hasLine());
}

TEST(GrowthPlanValue, copyWithKeepsThePins)
{
    const GrowthPlan plan(QStringLiteral("old"), {}, {offlineSix.first()});
    const GrowthPlan next = plan.copyWith(QStringLiteral("new"), offlineSix);
    EXPECT_EQ(next, GrowthPlan(QStringLiteral("new"), offlineSix, {offlineSix.first()}));
    // No value means "keep the current line", not "clear it", and the suggestions left out are
    // kept as well.
    EXPECT_EQ(plan.copyWith(std::nullopt), plan);
}

TEST(GrowthPlanJson, encodesCompactInKeyOrderAndDecodesBack)
{
    const GrowthPlan plan(QStringLiteral("ใช้กับทีม"), {remote(GrowthHorizon::team, "A"), offline(GrowthHorizon::product, "B")},
                          {offline(GrowthHorizon::product, "B")});
    // Compared character by character: line, suggestions, pinned in that order, no spaces, and
    // Thai text written as it is, not as escapes.
    EXPECT_EQ(plan.encode(),
              QStringLiteral("{\"line\":\"ใช้กับทีม\",\"suggestions\":[{\"horizon\":\"team\",\"text\":\"A\",\"ai\":true},"
                             "{\"horizon\":\"product\",\"text\":\"B\",\"ai\":false}],"
                             "\"pinned\":[{\"horizon\":\"product\",\"text\":\"B\",\"ai\":false}]}"));
    EXPECT_EQ(GrowthPlan::tryDecode(plan.encode()), plan);
}

struct DecodeCase {
    const char* name;
    QString text;
    GrowthPlan expected;
};

class GrowthPlanDecodeTest : public testing::TestWithParam<DecodeCase> {};

// Text that is blank, not JSON or not an object gives the empty plan, but inside an object each
// part fails on its own.
TEST_P(GrowthPlanDecodeTest, givesTheEmptyPlanOnBadInput)
{
    EXPECT_EQ(GrowthPlan::tryDecode(GetParam().text), GetParam().expected) << GetParam().name;
}

// In the last row, 1 is no object and "x" is no horizon, so both are skipped; "own" reads as self,
// and with no "ai" key the one remaining pin is an offline one.
INSTANTIATE_TEST_SUITE_P(
    Table, GrowthPlanDecodeTest,
    testing::Values(
        DecodeCase{"blank", QStringLiteral("  "), GrowthPlan()},
        DecodeCase{"not json", QStringLiteral("grow it"), GrowthPlan()},
        DecodeCase{"array", QStringLiteral("[1]"), GrowthPlan()},
        DecodeCase{"only a line", QStringLiteral("{\"line\":\"x\"}"), GrowthPlan(QStringLiteral("x"), {}, {})},
        DecodeCase{"lists that are not arrays", QStringLiteral("{\"suggestions\":{},\"pinned\":\"x\"}"), GrowthPlan()},
        DecodeCase{"unreadable elements skipped",
                   QStringLiteral("{\"pinned\":[1,{\"horizon\":\"x\",\"text\":\"y\"},{\"horizon\":\"own\",\"text\":\"z\"}]}"),
                   GrowthPlan({}, {}, {offline(GrowthHorizon::self, "z")})}));

// The exception to the lenient reading: a line that is not text throws, so the caller can tell a
// damaged record from an empty plan.
TEST(GrowthPlanJson, aLineOfAnotherKindReachesTheReader)
{
    EXPECT_THROW(GrowthPlan::tryDecode(QStringLiteral("{\"line\":5}")), qm::TypeError);
}

struct LineCase {
    const char* line;
    bool blocked;
};

class GrowthLineBlockerTest : public testing::TestWithParam<LineCase> {};

// Spaces and punctuation do not count: "a b c d e f g !!!" has seven letters and is blocked, while
// "abcdefgh" has eight and passes.
TEST_P(GrowthLineBlockerTest, needsMoreThanSevenVisibleCharacters)
{
    const auto message = growthLineBlocker(QString::fromUtf8(GetParam().line));
    if (GetParam().blocked)
        EXPECT_EQ(message, QStringLiteral("เขียนความคิดของคุณเองก่อนหนึ่งบรรทัด แล้วค่อยดูแนวทาง")) << GetParam().line;
    else
        EXPECT_EQ(message, std::nullopt) << GetParam().line;
}

// The Thai row has nine code points, three of them marks above a letter. It passes only because
// those marks count too; the other six alone would be too few.
INSTANTIATE_TEST_SUITE_P(Table, GrowthLineBlockerTest,
                         testing::Values(LineCase{"abcdefg", true}, LineCase{"a b c d e f g !!!", true},
                                         LineCase{"abcdefgh", false}, LineCase{"ใช้กับทีม", false},
                                         LineCase{"", true}));

} // namespace growth_plan_test
