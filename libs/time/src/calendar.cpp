#include "calendar.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>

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

namespace {

constexpr std::int64_t kDay = 86'400;

// The local offsets at UTC midnights, for the zone named by TZ when they were
// taken: most readings of a stored record fall in a stretch of days without
// a change of offset, and those need no lookup in the C library's zone of
// their own. Per thread, as the C library's lookups are.
class MidnightOffsets {
public:
    std::int64_t at(std::int64_t day)
    {
        const auto found = m_offsets.find(day);
        if (found != m_offsets.end())
            return found->second;
        if (m_offsets.size() >= kKept)
            m_offsets.clear();
        const std::int64_t offset = localOffsetSeconds(day * kDay);
        m_offsets.emplace(day, offset);
        return offset;
    }
    // Forgets every offset when TZ names another zone than the one they were
    // taken in (after a change of TZ the caller calls tzset, see Instant).
    void followZone()
    {
        const char* zone = std::getenv("TZ");
        const bool same = zone ? m_hasZone && m_zone == zone : !m_hasZone;
        if (same)
            return;
        m_offsets.clear();
        m_hasZone = zone != nullptr;
        m_zone = zone ? zone : "";
    }

private:
    static constexpr std::size_t kKept = 1 << 14;
    std::unordered_map<std::int64_t, std::int64_t> m_offsets;
    bool m_hasZone = false;
    std::string m_zone;
};

} // namespace

std::int64_t localWallToUtcMicros(std::int64_t wall)
{
    const std::int64_t wallSeconds = floorDiv(wall, kMicrosPerSecond);
    // Every offset that can apply to the reading is in force somewhere from a
    // day before it to a day after it. When the offset reads the same at each
    // UTC midnight around that stretch, it did not change within it (a zone
    // never changes its offset twice within one day), so it is the one.
    thread_local MidnightOffsets midnights;
    midnights.followZone();
    const std::int64_t day = floorDiv(wallSeconds, kDay);
    const std::int64_t steady = midnights.at(day - 1);
    if (midnights.at(day) == steady && midnights.at(day + 1) == steady && midnights.at(day + 2) == steady)
        return wall - steady * kMicrosPerSecond;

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
