#pragma once
// Calendar arithmetic shared by the Instant sources (proleptic Gregorian,
// days counted from 1970-01-01).

#include <cstdint>

namespace qm::calendar {

inline constexpr std::int64_t kMicrosPerSecond = 1'000'000;
inline constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

// Division and remainder rounding toward negative infinity.
constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};
Civil civilFromDays(std::int64_t days);

bool isLeapYear(std::int64_t year);
unsigned daysInMonth(std::int64_t year, unsigned month);

// Microseconds of a wall-clock reading counted as if it were UTC; every field
// may lie outside its range and carries over.
std::int64_t wallMicros(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                        std::int64_t minute, std::int64_t second, std::int64_t millisecond,
                        std::int64_t microsecond);

// Offset of local time from UTC, in seconds, at the given moment.
std::int64_t localOffsetSeconds(std::int64_t utcSeconds);

// The moment at which local wall-clock time reads wall (see Instant::local for
// gaps and overlaps).
std::int64_t localWallToUtcMicros(std::int64_t wall);

} // namespace qm::calendar
