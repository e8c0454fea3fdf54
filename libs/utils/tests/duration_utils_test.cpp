/*
 * Checks the split into hours, minutes and seconds at its edges and the handling of negative and
 * fractional input.
 */
#include "qm/duration_utils.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace qm {
namespace {

TEST(DurationUtils, formatSeconds_showsHoursOnlyFromOneHour)
{
    // 3599 and 3600 lie on either side of the hour; 90000 is 25 hours, which are not turned into
    // days.
    const std::vector<std::pair<long long, QString>> cases = {
        {-5, "0:00"}, {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {65, "1:05"}, {3599, "59:59"},
        {3600, "1:00:00"}, {3661, "1:01:01"}, {90000, "25:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatSeconds(seconds), text) << seconds;
}

TEST(DurationUtils, formatDuration_dropsPartsOfASecond)
{
    EXPECT_EQ(formatDuration(1900ms), "0:01");
    EXPECT_EQ(formatDuration(-500ms), "0:00");
    EXPECT_EQ(formatDuration(59min + 59s + 999ms), "59:59");
    EXPECT_EQ(formatDuration(2h + 3min), "2:03:00");
}

} // namespace
} // namespace qm
