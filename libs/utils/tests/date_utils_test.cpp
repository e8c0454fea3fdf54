/*
 * Checks the date helpers against fixed instants, mostly in a pinned time zone so that the results
 * do not depend on the machine. Tables pair each input with its expected text, and a FakeClock
 * supplies now where a clock is needed. Several cases pass UTC instants whose local day or year
 * differs, to show which side is converted.
 */
#include "qm/date_utils.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using qm::Instant;

namespace qm {
namespace {

TEST(DateUtils, dateKey_namesTheLocalDay)
{
    const Instant lateUtc = Instant::utc(2025, 3, 7, 20, 30);
    EXPECT_EQ(dateKey(lateUtc), "2025-03-07");
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    // 20:30 UTC is 03:30 the next morning in Bangkok.
    EXPECT_EQ(dateKey(lateUtc), "2025-03-08");
    // The last microsecond of a day still belongs to that day.
    EXPECT_EQ(dateKey(Instant::local(2025, 3, 7, 23, 59, 59, 999, 999)), "2025-03-07");
    // A year below 1000 is filled to four digits.
    EXPECT_EQ(dateKey(Instant::local(33, 1, 2)), "0033-01-02");
}

TEST(DateUtils, dateOnly_isLocalMidnight)
{
    qm::test::ScopedTimeZone zone("America/New_York");
    // The day the clocks go forward still starts at 00:00.
    const Instant day = dateOnly(Instant::local(2025, 3, 9, 15, 45, 10, 5, 7));
    EXPECT_EQ(day, Instant::local(2025, 3, 9));
    EXPECT_FALSE(day.isUtc());
    // Midnight comes before the clocks change at 02:00, so New York is still 5 hours behind UTC.
    EXPECT_EQ(day.toUtc(), Instant::utc(2025, 3, 9, 5));
    // By then it is 4 hours behind: 03:00 UTC on the 10th is 23:00 on the 9th.
    EXPECT_EQ(dateOnly(Instant::utc(2025, 3, 10, 3)), Instant::local(2025, 3, 9));
}

TEST(DateUtils, localDate_isTheDayOfTheLocalZone)
{
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    // 20:30 UTC on the 7th is 03:30 on the 8th in Bangkok; a local moment keeps its day.
    EXPECT_EQ(localDate(Instant::utc(2025, 3, 7, 20, 30)), QDate(2025, 3, 8));
    EXPECT_EQ(localDate(Instant::local(2025, 3, 7, 23, 59, 59, 999)), QDate(2025, 3, 7));
    EXPECT_EQ(localDate(Instant::local(2024, 2, 29)), QDate(2024, 2, 29));
}

// now is given per row because the year is left out only when it equals now's year.
struct FormatCase {
    Instant date;
    Instant now;
    QString text;
};

TEST(DateUtils, formatDate_omitsTheYearOfNow)
{
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    const std::vector<FormatCase> cases = {
        {Instant::local(2025, 3, 7, 9), Instant::local(2025, 11, 1), "7 Mar"},
        {Instant::local(2024, 3, 7, 9), Instant::local(2025, 1, 1), "7 Mar 2024"},
        {Instant::local(2024, 12, 31, 23), Instant::local(2025, 1, 1, 0, 5), "31 Dec 2024"},
        {Instant::local(2025, 12, 25), Instant::local(2025, 1, 1), "25 Dec"},
        // The date turns local (1 Jan 2025); now is read as given (still 2024 in UTC).
        {Instant::utc(2024, 12, 31, 20), Instant::utc(2024, 12, 31, 21), "1 Jan 2025"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(c.date, c.now), c.text) << c.text.toStdString();

    // The overload with a clock must take its year from clock.now(): 2025 here, so only the 2026
    // date shows one.
    const qm::FakeClock clock(Instant::local(2025, 6, 1));
    EXPECT_EQ(formatDate(Instant::local(2025, 5, 31), clock), "31 May");
    EXPECT_EQ(formatDate(Instant::local(2026, 5, 31), clock), "31 May 2026");
}

TEST(DateUtils, formatDateTimeAndWeekday_readLocalTime)
{
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    EXPECT_EQ(formatDateTime(Instant::local(2025, 3, 7, 9, 5)), "7 Mar 2025, 09:05");
    EXPECT_EQ(formatDateTime(Instant::utc(2025, 3, 7, 20, 0)), "8 Mar 2025, 03:00");
    EXPECT_EQ(formatDateTime(Instant::local(2025, 12, 1, 23, 59)), "1 Dec 2025, 23:59");

    // The first seven rows walk a whole week, which covers both ends of the list; the last is
    // Friday in UTC but 03:00 on Saturday in Bangkok.
    const std::vector<std::pair<Instant, QString>> weekdays = {
        {Instant::local(2025, 3, 3), "MONDAY"},   {Instant::local(2025, 3, 4), "TUESDAY"},
        {Instant::local(2025, 3, 5), "WEDNESDAY"}, {Instant::local(2025, 3, 6), "THURSDAY"},
        {Instant::local(2025, 3, 7), "FRIDAY"},   {Instant::local(2025, 3, 8), "SATURDAY"},
        {Instant::local(2025, 3, 9), "SUNDAY"},   {Instant::utc(2025, 3, 7, 20), "SATURDAY"},
    };
    for (const auto& [date, label] : weekdays)
        EXPECT_EQ(weekdayLabel(date), label);
}

struct RelativeCase {
    Instant now;
    Instant date;
    QString text;
};

TEST(DateUtils, relativeDate_stepsFromJustNowToTheDate)
{
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    const Instant noon = Instant::local(2025, 3, 7, 12);
    // The rows sit on the edges of each step. 59 s is still no full minute and 60 s is one; 11 h
    // 59 min before noon is 00:01 of the same day; 6 days and 23 hours floor to 6, while exactly 7
    // days gives the date. A date one second ahead is already in the future and shows as a date,
    // not as Just now.
    const std::vector<RelativeCase> cases = {
        {noon, noon, "Just now"},
        {noon, noon - 59s, "Just now"},
        {noon, noon - 60s, "1 min ago"},
        {noon, noon - 5min, "5 min ago"},
        {noon, noon - 59min - 59s, "59 min ago"},
        {noon, noon - 61min, "1 hr ago"},
        {noon, noon - 11h - 59min, "11 hr ago"},
        // 23:00 yesterday seen at 01:00.
        {Instant::local(2025, 3, 7, 1), Instant::local(2025, 3, 6, 23), "Yesterday"},
        {noon, Instant::local(2025, 3, 6, 0, 30), "Yesterday"},
        // 24 hours and 40 minutes: two calendar days back, one whole day.
        {Instant::local(2025, 3, 9, 0, 10), Instant::local(2025, 3, 7, 23, 30), "1 days ago"},
        {noon, Instant::local(2025, 3, 5, 12), "2 days ago"},
        {noon, noon - 6 * 24h - 23h, "6 days ago"},
        {noon, noon - 7 * 24h, "28 Feb"},
        {Instant::local(2025, 1, 3), Instant::local(2024, 12, 20), "20 Dec 2024"},
        {noon, noon + 1s, "7 Mar"},
        {noon, Instant::local(2026, 1, 1), "1 Jan 2026"},
        // A UTC time is read in local time: 04:30 UTC is 11:30 in Bangkok.
        {noon, Instant::utc(2025, 3, 7, 4, 30), "30 min ago"},
    };
    for (const auto& c : cases) {
        // Each row gets a clock of its own, set to its now.
        const qm::FakeClock clock(c.now);
        EXPECT_EQ(relativeDate(c.date, clock), c.text) << c.text.toStdString() << " at " << c.date.toIso8601().toStdString();
    }
}

} // namespace
} // namespace qm
