/*
 * Builds Instants from epoch counts or calendar fields and reads them back as fields, milliseconds
 * or a hash. A value is a microsecond count from the UTC epoch plus a flag for the view, so a
 * local wall reading is turned into UTC before it is stored. Reading fields goes the other way:
 * the offset is added first, then the sum is split into days and time of day.
 */
#include "qm/time.h"

#include "calendar.h"

#include <ostream>

namespace qm {

using namespace calendar;

Instant Instant::fromMicrosecondsSinceEpoch(std::int64_t microseconds, bool isUtc)
{
    return {microseconds, isUtc};
}

Instant Instant::fromMillisecondsSinceEpoch(std::int64_t milliseconds, bool isUtc)
{
    return {milliseconds * 1'000, isUtc};
}

Instant Instant::utc(int year, int month, int day, int hour, int minute, int second, int millisecond,
                     int microsecond)
{
    return {wallMicros(year, month, day, hour, minute, second, millisecond, microsecond), true};
}

Instant Instant::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond)
{
    const std::int64_t wall = wallMicros(year, month, day, hour, minute, second, millisecond, microsecond);
    return {localWallToUtcMicros(wall), false};
}

// Rounds down, so -1 microsecond gives -1 millisecond, not 0.
std::int64_t Instant::millisecondsSinceEpoch() const noexcept { return floorDiv(m_micros, 1'000); }

std::chrono::seconds Instant::utcOffset() const
{
    if (m_isUtc)
        return std::chrono::seconds(0);
    return std::chrono::seconds(localOffsetSeconds(floorDiv(m_micros, kMicrosPerSecond)));
}

Instant::Fields Instant::fields() const
{
    const std::int64_t wall = m_micros + utcOffset().count() * kMicrosPerSecond;
    // Rounding down keeps rest from going negative before 1970: a wall of -1 gives day -1 and
    // 23:59:59.999999.
    const std::int64_t days = floorDiv(wall, kMicrosPerDay);
    std::int64_t rest = wall - days * kMicrosPerDay;
    const Civil civil = civilFromDays(days);

    Fields f;
    f.year = static_cast<int>(civil.year);
    f.month = static_cast<int>(civil.month);
    f.day = static_cast<int>(civil.day);
    f.hour = static_cast<int>(rest / (3'600 * kMicrosPerSecond));
    rest %= 3'600 * kMicrosPerSecond;
    f.minute = static_cast<int>(rest / (60 * kMicrosPerSecond));
    rest %= 60 * kMicrosPerSecond;
    f.second = static_cast<int>(rest / kMicrosPerSecond);
    rest %= kMicrosPerSecond;
    f.millisecond = static_cast<int>(rest / 1'000);
    f.microsecond = static_cast<int>(rest % 1'000);
    // 1970-01-01 was a Thursday (4).
    f.weekday = static_cast<int>(floorMod(days + 3, 7)) + 1;
    return f;
}

std::size_t Instant::hash() const noexcept
{
    const std::size_t base = std::hash<std::int64_t>{}(m_micros);
    // Equality also compares the view, so the same moment in UTC and in local view gets two
    // different hashes.
    return m_isUtc ? base ^ static_cast<std::size_t>(0x9E3779B97F4A7C15ULL) : base;
}

void PrintTo(const Instant& instant, std::ostream* out)
{
    *out << instant.toIso8601().toStdString() << (instant.isUtc() ? "" : " (local)");
}

} // namespace qm
