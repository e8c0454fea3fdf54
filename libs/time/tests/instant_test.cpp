/*
 * Tests how Instants read the calendar, carry, compare, add and convert to local time. Cases that
 * depend on a certain offset or daylight-saving rule set a named zone through ScopedTimeZone, so
 * their expected values do not hang on the machine's zone. Equality needs the same view on both
 * sides, which is why values pass through toUtc() or toLocal() before they are compared for it.
 */
#include "qm/time.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace std::chrono_literals;
using qm::Instant;

namespace {

struct FieldsCase {
    Instant instant;
    Instant::Fields expected;
};

TEST(Instant, utcFields_readTheCalendarInUtc)
{
    // The last field is the weekday, from 1 for Monday to 7 for Sunday. The dates before 1970
    // check that negative counts round down to the right day.
    const std::vector<FieldsCase> cases = {
        {Instant(), {1970, 1, 1, 0, 0, 0, 0, 0, 4}},
        {Instant::utc(2025, 3, 7, 9, 5, 1, 2, 3), {2025, 3, 7, 9, 5, 1, 2, 3, 5}},
        {Instant::utc(2024, 2, 29, 23, 59, 59, 999, 999), {2024, 2, 29, 23, 59, 59, 999, 999, 4}},
        {Instant::utc(2000, 1, 2), {2000, 1, 2, 0, 0, 0, 0, 0, 7}},
        {Instant::utc(1969, 12, 31, 23, 59, 59, 999, 1), {1969, 12, 31, 23, 59, 59, 999, 1, 3}},
        {Instant::utc(1600, 3, 1), {1600, 3, 1, 0, 0, 0, 0, 0, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.instant.fields(), c.expected) << c.instant.toIso8601().toStdString();
}

TEST(Instant, outOfRangeFields_carryOver)
{
    EXPECT_EQ(Instant::utc(2024, 13, 1), Instant::utc(2025, 1, 1));
    // Day 0 is the day before the 1st, here 28 February because 2025 is not a leap year.
    EXPECT_EQ(Instant::utc(2025, 3, 0), Instant::utc(2025, 2, 28));
    EXPECT_EQ(Instant::utc(2025, 0, 1), Instant::utc(2024, 12, 1));
    EXPECT_EQ(Instant::utc(2025, 1, 1, 24), Instant::utc(2025, 1, 2));
    EXPECT_EQ(Instant::utc(2025, 1, 1, 0, 0, 0, 0, -1), Instant::utc(2024, 12, 31, 23, 59, 59, 999, 999));
}

TEST(Instant, equality_needsSameMomentAndSameView)
{
    const Instant utc = Instant::utc(2025, 3, 7, 9, 5);
    const Instant local = utc.toLocal();
    EXPECT_NE(utc, local);
    EXPECT_TRUE(utc.isAtSameMomentAs(local));
    // Ordering looks at the moment alone, hence weak: the two are equivalent yet not equal.
    EXPECT_EQ(utc <=> local, std::weak_ordering::equivalent);
    EXPECT_EQ(local.toUtc(), utc);
    EXPECT_EQ(Instant::fromMicrosecondsSinceEpoch(utc.microsecondsSinceEpoch(), true), utc);

    std::unordered_set<Instant> set{utc, local, Instant::utc(2025, 3, 7, 9, 5)};
    // The two equal UTC values collapse into one, while the local view of the same moment stays a
    // separate key.
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(std::hash<Instant>{}(utc), std::hash<Instant>{}(Instant::utc(2025, 3, 7, 9, 5)));
}

TEST(Instant, ordering_followsTheMoment)
{
    const Instant a = Instant::utc(2025, 3, 7, 9, 5);
    const Instant b = a + 1us;
    EXPECT_LT(a, b);
    EXPECT_LT(a.toLocal(), b.toUtc());
    EXPECT_TRUE(a.isBefore(b));
    EXPECT_TRUE(b.isAfter(a));
    EXPECT_FALSE(a.isAfter(a));
}

TEST(Instant, arithmetic_movesTheMomentAndKeepsTheView)
{
    const Instant start = Instant::utc(2025, 3, 7, 23, 30).toLocal();
    const Instant later = start + 90min;
    EXPECT_FALSE(later.isUtc());
    EXPECT_EQ(later - start, 90min);
    EXPECT_EQ(later - 90min, start);
    Instant moving = start;
    moving += 1h;
    moving -= 30min;
    EXPECT_EQ(moving, start + 30min);
    EXPECT_EQ(start - later, -90min);
}

TEST(Instant, millisecondsBeforeEpoch_roundDown)
{
    // Division toward zero would give 0 here, yet would still pass the positive case below.
    EXPECT_EQ(Instant::fromMicrosecondsSinceEpoch(-1, true).millisecondsSinceEpoch(), -1);
    EXPECT_EQ(Instant::fromMicrosecondsSinceEpoch(1'999, true).millisecondsSinceEpoch(), 1);
    EXPECT_EQ(Instant::fromMillisecondsSinceEpoch(1'741'338'300'000, true), Instant::utc(2025, 3, 7, 9, 5));
}

TEST(Instant, localEastOfUtc_isSevenHoursAhead)
{
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    const Instant local = Instant::local(2025, 3, 7, 5, 30);
    EXPECT_FALSE(local.isUtc());
    EXPECT_EQ(local.utcOffset(), 7h);
    // 05:30 less 7 hours falls on the day before, so the date and weekday change too.
    EXPECT_EQ(local.toUtc().fields(), (Instant::Fields{2025, 3, 6, 22, 30, 0, 0, 0, 4}));
    EXPECT_EQ(Instant::utc(2025, 3, 7, 20).toLocal().day(), 8);
    EXPECT_EQ(Instant::utc(2025, 3, 7, 20).toLocal().weekday(), 6);
}

struct WallClock {
    int year, month, day, hour, minute;
};

// expectedHour is the hour read back, which differs from the one given when that one falls in a
// gap.
struct DstCase {
    const char* zone;
    WallClock local;
    Instant expectedUtc;
    int expectedHour;
};

// In a gap the offset from before the jump applies: New York's 02:30 at UTC-5 is 07:30 UTC, which
// reads as 03:30 at UTC-4. In an overlap the earlier moment wins: 01:30 at UTC-4 is 05:30 UTC.
// Berlin's 02:15 works the same way, with UTC+1 in the gap and UTC+2 in the overlap.
TEST(Instant, localAcrossDaylightSaving_resolvesGapsAndOverlaps)
{
    const std::vector<DstCase> cases = {
        // Ordinary winter and summer readings.
        {"America/New_York", {2025, 1, 15, 12, 0}, Instant::utc(2025, 1, 15, 17), 12},
        {"America/New_York", {2025, 7, 1, 12, 0}, Instant::utc(2025, 7, 1, 16), 12},
        // 02:30 does not exist on 9 March 2025: it moves on by the hour skipped.
        {"America/New_York", {2025, 3, 9, 2, 30}, Instant::utc(2025, 3, 9, 7, 30), 3},
        // 01:30 happens twice on 2 November 2025: the first (daylight) one counts.
        {"America/New_York", {2025, 11, 2, 1, 30}, Instant::utc(2025, 11, 2, 5, 30), 1},
        {"Europe/Berlin", {2025, 3, 30, 2, 15}, Instant::utc(2025, 3, 30, 1, 15), 3},
        {"Europe/Berlin", {2025, 10, 26, 2, 15}, Instant::utc(2025, 10, 26, 0, 15), 2},
    };
    for (const auto& c : cases) {
        qm::test::ScopedTimeZone zone(c.zone);
        const WallClock& w = c.local;
        const Instant local = Instant::local(w.year, w.month, w.day, w.hour, w.minute);
        EXPECT_EQ(local.toUtc(), c.expectedUtc) << c.zone << " " << local.toIso8601().toStdString();
        EXPECT_EQ(local.hour(), c.expectedHour) << c.zone;
        EXPECT_EQ(local.minute(), w.minute) << c.zone;
    }
}

TEST(Instant, addingDayAcrossFallBack_changesTheWallClockHour)
{
    qm::test::ScopedTimeZone zone("America/New_York");
    const Instant evening = Instant::local(2025, 11, 1, 20);
    // Adds elapsed time, not a calendar day: the clocks go back overnight, so 20:00 at UTC-4
    // becomes 19:00 at UTC-5.
    const Instant next = evening + 24h;
    EXPECT_EQ(next.day(), 2);
    EXPECT_EQ(next.hour(), 19);
    EXPECT_EQ(evening.utcOffset(), -4h);
    EXPECT_EQ(next.utcOffset(), -5h);
}

} // namespace
