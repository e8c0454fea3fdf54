#include "calendar.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>

namespace qm::calendar {

// Howard Hinnant's civil-date algorithms.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(year, 400);
    const auto yoe = static_cast<unsigned>(year - era * 400);
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Civil civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = floorDiv(days, 146097);
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

bool isLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(std::int64_t year, unsigned month)
{
    static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    return kDays.at(month - 1);
}

std::int64_t wallMicros(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                        std::int64_t minute, std::int64_t second, std::int64_t millisecond,
                        std::int64_t microsecond)
{
    const std::int64_t monthIndex = month - 1;
    const std::int64_t y = year + floorDiv(monthIndex, 12);
    const auto m = static_cast<unsigned>(floorMod(monthIndex, 12) + 1);
    const std::int64_t days = daysFromCivil(y, m, 1) + (day - 1);
    return days * kMicrosPerDay + hour * 3'600 * kMicrosPerSecond + minute * 60 * kMicrosPerSecond
        + second * kMicrosPerSecond + millisecond * 1'000 + microsecond;
}

std::int64_t localOffsetSeconds(std::int64_t utcSeconds)
{
    const auto t = static_cast<std::time_t>(utcSeconds);
    std::tm parts{};
    if (!localtime_r(&t, &parts))
        return 0;
    return parts.tm_gmtoff;
}

std::int64_t localWallToUtcMicros(std::int64_t wall)
{
    const std::int64_t wallSeconds = floorDiv(wall, kMicrosPerSecond);
    constexpr std::int64_t kDay = 86'400;
    // Offsets never exceed a day, so the offsets in force a day either side of
    // the wall reading (taken as UTC) cover every offset that can apply to it.
    const std::int64_t before = localOffsetSeconds(wallSeconds - kDay);
    const std::array<std::int64_t, 3> candidates{before, localOffsetSeconds(wallSeconds),
                                                 localOffsetSeconds(wallSeconds + kDay)};
    std::optional<std::int64_t> earliest;
    for (std::int64_t offset : candidates) {
        const std::int64_t utc = wall - offset * kMicrosPerSecond;
        if (localOffsetSeconds(floorDiv(utc, kMicrosPerSecond)) == offset)
            earliest = earliest ? std::min(*earliest, utc) : utc;
    }
    if (earliest)
        return *earliest;
    // A skipped reading: keep the offset from before the jump, which lands
    // the same distance past the jump as the reading was past its start.
    return wall - before * kMicrosPerSecond;
}

} // namespace qm::calendar
