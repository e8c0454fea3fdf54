/*
 * Checks how the lenient JSON readers treat a member that is present, missing, null or of the
 * wrong kind. Each case parses a literal document and reads "v" from it: the text and time readers
 * fall back to a default, while the integer reader throws when it finds a string.
 */
#include "qm/lenient_json.h"

#include <gtest/gtest.h>

#include <optional>

using qm::Instant;
using qm::Json;
namespace json = qm::json;

namespace {

Json parsed(const char* text) { return qm::parseJson(std::string_view(text)); }

TEST(LenientJson, textAndTime_readWhatIsThere_andTheirDefaultForAnythingElse)
{
    // Has to name the same moment as the "a time" case, which expects it as its result.
    const Instant march7 = *Instant::parseIso8601(QStringLiteral("2025-03-07T09:30:00Z"));
    struct Case {
        const char* name;
        const char* json;
        QString text;
        std::optional<Instant> time;
    };
    const Case cases[] = {
        {"a text", R"({"v":"ลูกค้ารอ"})", QStringLiteral("ลูกค้ารอ"), std::nullopt},
        {"a time", R"({"v":"2025-03-07T09:30:00Z"})", QStringLiteral("2025-03-07T09:30:00Z"), march7},
        {"blank", R"({"v":""})", QString(), std::nullopt},
        {"missing", R"({"w":"x"})", QString(), std::nullopt},
        {"null", R"({"v":null})", QString(), std::nullopt},
        {"a number", R"({"v":42})", QString(), std::nullopt},
        {"an object", R"({"v":{"a":1}})", QString(), std::nullopt},
        {"not an object", R"(["v"])", QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        const Json value = parsed(c.json);
        // A null QString equals an empty one, so this does not tell a blank text from a missing
        // member.
        EXPECT_EQ(json::lenientText(value, "v"), c.text) << c.name;
        EXPECT_EQ(json::lenientTime(value, "v"), c.time) << c.name;
    }
    EXPECT_EQ(json::lenientTime(parsed(R"({"v":"next tuesday"})"), "v"), std::nullopt) << "a text that is no time";
}

TEST(LenientJson, nullableInt_keepsAMissingNumberApartFromZero_andRefusesAnotherKind)
{
    EXPECT_EQ(json::nullableInt(parsed(R"({"v":0})"), "v"), 0);
    // The fraction is cut toward zero: 72.9 gives 72, and -3.5 gives -3 where rounding down would
    // give -4.
    EXPECT_EQ(json::nullableInt(parsed(R"({"v":72.9})"), "v"), 72);
    EXPECT_EQ(json::nullableInt(parsed(R"({"v":-3.5})"), "v"), -3);
    EXPECT_EQ(json::nullableInt(parsed(R"({"v":null})"), "v"), std::nullopt);
    EXPECT_EQ(json::nullableInt(parsed(R"({})"), "v"), std::nullopt);
    EXPECT_THROW(json::nullableInt(parsed(R"({"v":"70"})"), "v"), qm::TypeError);
}

} // namespace
