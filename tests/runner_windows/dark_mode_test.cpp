/*
 * Pins how a recorded app theme value becomes an optional flag for the dark title bar: zero gives
 * true, the other numbers tried give false, and an absent value gives no answer rather than light.
 */
#include "logic/dark_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

TEST(DarkMode, darkAppTheme_turnsTheDarkTitleBarOn)
{
    EXPECT_EQ(vesk::immersiveDarkModeFor(0u), std::optional<bool>(true));
}

TEST(DarkMode, lightAppTheme_turnsItOff)
{
    EXPECT_EQ(vesk::immersiveDarkModeFor(1u), std::optional<bool>(false));
    // Only 0 means dark; any other recorded value reads as light.
    EXPECT_EQ(vesk::immersiveDarkModeFor(2u), std::optional<bool>(false));
    EXPECT_EQ(vesk::immersiveDarkModeFor(0xFFFFFFFFu), std::optional<bool>(false));
}

TEST(DarkMode, missingValue_leavesTheTitleBarAlone)
{
    EXPECT_EQ(vesk::immersiveDarkModeFor(std::nullopt), std::nullopt);
}

} // namespace
