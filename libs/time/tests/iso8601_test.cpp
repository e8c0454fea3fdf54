/*
 * Tests the ISO 8601 writer and parser, first apart and then against each other. Texts with a
 * designator or offset must parse to UTC Instants, while texts without one are read in the zone
 * that ScopedTimeZone has set. Round trips in four zones check that moment, view and text all
 * survive.
 */
#include "qm/time.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using qm::Instant;

namespace {

struct WriteCase {
    Instant instant;
    QString text;
};

TEST(Iso8601, writer_addsMicrosecondsOnlyWhenNotZero)
{
    // Three decimals are written even when they are zero, and six as soon as there are
    // microseconds. Years outside 0 to 9999 get a sign and six digits.
    const std::vector<WriteCase> cases = {
        {Instant::utc(2025, 3, 7, 9, 5), "2025-03-07T09:05:00.000Z"},
        {Instant::utc(2025, 3, 7, 9, 5, 0, 7), "2025-03-07T09:05:00.007Z"},
        {Instant::utc(2025, 3, 7, 9, 5, 0, 0, 250), "2025-03-07T09:05:00.000250Z"},
        {Instant::utc(2025, 3, 7, 9, 5, 59, 999, 1), "2025-03-07T09:05:59.999001Z"},
        {Instant::utc(2025, 3, 7, 9, 5).toLocal(), "2025-03-07T09:05:00.000"},
        {Instant::utc(33, 1, 1), "0033-01-01T00:00:00.000Z"},
        {Instant::utc(12025, 1, 1), "+012025-01-01T00:00:00.000Z"},
        {Instant::utc(-1, 1, 1), "-000001-01-01T00:00:00.000Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.instant.toIso8601(), c.text);
}

TEST(Iso8601, localWriter_usesTheZoneWithoutDesignator)
{
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    // 20:00 plus 7 hours passes midnight, so the date moves on as well.
    EXPECT_EQ(Instant::utc(2025, 3, 7, 20, 0).toLocal().toIso8601(), "2025-03-08T03:00:00.000");
}

struct ParseCase {
    QString text;
    Instant expected;
};

TEST(Iso8601, designatorsAndOffsets_giveUtc)
{
    // The offset cases lead back to this moment: 09:05 less 7 hours, and 20:35 the day before plus
    // 5 hours 30 minutes, are both 02:05 UTC.
    const Instant at = Instant::utc(2025, 3, 7, 2, 5);
    // A comma works as the decimal point and a seventh decimal is cut off. Spaces around the text
    // and one before the Z are accepted.
    const std::vector<ParseCase> cases = {
        {"2025-03-07T02:05:00.000Z", at},
        {"2025-03-07T02:05:00z", at},
        {"2025-03-07T09:05:00+07:00", at},
        {"2025-03-07T09:05:00+0700", at},
        {"2025-03-07T09:05+07", at},
        {"2025-03-06T20:35:00.000-05:30", at},
        {"2025-03-07 02:05:00Z", at},
        {"2025-03-07t02:05:00 Z", at},
        {"20250307T020500Z", at},
        {"2025-03-07T02Z", Instant::utc(2025, 3, 7, 2)},
        {"2025-03-07T02:05:00.123456Z", at + 123456us},
        {"2025-03-07T02:05:00,5Z", at + 500ms},
        {"2025-03-07T02:05:00.1234567Z", at + 123456us},
        {"  2025-03-07T02:05:00Z  ", at},
        {"+012025-01-01T00:00:00.000Z", Instant::utc(12025, 1, 1)},
        {"-000001-01-01T00:00:00.000Z", Instant::utc(-1, 1, 1)},
    };
    for (const auto& c : cases) {
        const auto parsed = Instant::parseIso8601(c.text);
        ASSERT_TRUE(parsed) << c.text.toStdString();
        EXPECT_EQ(*parsed, c.expected) << c.text.toStdString();
        EXPECT_TRUE(parsed->isUtc());
    }
}

TEST(Iso8601, noDesignator_givesLocalTime)
{
    qm::test::ScopedTimeZone zone("Asia/Bangkok");
    // A date alone means local midnight, not UTC midnight.
    const std::vector<ParseCase> cases = {
        {"2025-03-07T09:05:00.000", Instant::local(2025, 3, 7, 9, 5)},
        {"2025-03-07 09:05", Instant::local(2025, 3, 7, 9, 5)},
        {"2025-03-07", Instant::local(2025, 3, 7)},
        {"20250307", Instant::local(2025, 3, 7)},
        {"2025-03-07T0905", Instant::local(2025, 3, 7, 9, 5)},
    };
    for (const auto& c : cases) {
        const auto parsed = Instant::parseIso8601(c.text);
        ASSERT_TRUE(parsed) << c.text.toStdString();
        EXPECT_EQ(*parsed, c.expected) << c.text.toStdString();
        EXPECT_FALSE(parsed->isUtc());
    }
    // Compares with a fixed UTC moment, which would show an offset error that the parser and
    // Instant::local share.
    EXPECT_EQ(Instant::parseIso8601(u"2025-03-07T09:05:00.000")->toUtc(), Instant::utc(2025, 3, 7, 2, 5));
}

// Readings half an hour apart over five days read the offset of their own
// moment, through a change of offset and after a change of zone, whatever
// was read before them.
TEST(Iso8601, localReadings_followTheOffsetAcrossDaysAndZones)
{
    const Instant first = Instant::utc(2025, 3, 7);  // a wall reading, taken as UTC
    // Cuts off the Z, which leaves a reading without designator.
    const auto wallText = [](const Instant& wall) { return wall.toIso8601().chopped(1); };
    // New York leaves UTC-5 for UTC-4 at 02:00 on 9 March; the skipped hour
    // keeps the offset from before the jump.
    const auto newYork = [](const Instant& wall) {
        // Readings from 02:00 up to 03:00 do not exist that day, hence the switch at 3: 02:30
        // gives 07:30 UTC and 03:00 gives 07:00 UTC.
        return wall < Instant::utc(2025, 3, 9, 3) ? wall + 5h : wall + 4h;
    };
    const auto berlin = [](const Instant& wall) { return wall - 1h; };  // UTC+1 until 30 March
    const auto readAll = [&](const char* zoneName, auto expected) {
        qm::test::ScopedTimeZone zone(zoneName);
        // Makes 240 readings, from 7 March through 11 March, with whole days on both sides of the
        // New York jump.
        for (Instant wall = first; wall < first + 120h; wall += 30min) {
            const auto parsed = Instant::parseIso8601(wallText(wall));
            ASSERT_TRUE(parsed) << zoneName << " " << wallText(wall).toStdString();
            EXPECT_EQ(parsed->toUtc(), expected(wall)) << zoneName << " " << wallText(wall).toStdString();
        }
    };
    readAll("America/New_York", newYork);
    readAll("Europe/Berlin", berlin);
    // New York comes again after Berlin because an offset carried over from the zone before would
    // give wrong moments here.
    readAll("America/New_York", newYork);
}

TEST(Iso8601, garbage_givesNone)
{
    // Several texts are near misses: 2025-02-30 must not carry over into March as it would in
    // Instant::utc, 24:00 and a 60th minute or second are refused, and mixed forms such as
    // 2025-0307 or 09:0500 fail.
    const std::vector<QString> texts = {
        "", "   ", "abc", "2025", "2025-03", "2025-3-7", "2025-13-01", "2025-00-10", "2025-02-30",
        "2023-02-29", "2025-03-07T", "2025-03-07T9:05", "2025-03-07T24:00", "2025-03-07T09:60",
        "2025-03-07T09:05:60", "2025-03-07T09:05:00.", "2025-03-07T09:05:00+", "2025-03-07T09:05:00+7",
        "2025-03-07T09:05:00+24:00", "2025-03-07T09:05:00Zjunk", "2025-03-07X09:05", "2025-0307",
        "2025-03-07T09:0500", "1234567-03-07", "025-03-07", "2025-03-07T09:05:00.000 junk",
    };
    for (const auto& text : texts)
        EXPECT_FALSE(Instant::parseIso8601(text)) << text.toStdString();
}

TEST(Iso8601, writtenTexts_readBackEqual)
{
    for (const char* zoneName : {"UTC", "Asia/Bangkok", "America/New_York", "Europe/Berlin"}) {
        qm::test::ScopedTimeZone zone(zoneName);
        // Built after the zone is set, since Instant::local resolves against it. Of the two 01:30
        // readings in New York's overlap only the first can come back equal, because the text
        // carries no offset and the parser picks the earlier moment.
        const std::vector<Instant> instants = {
            Instant::utc(2025, 3, 7, 9, 5),
            Instant::utc(2025, 3, 7, 9, 5, 1, 2, 3),
            Instant::local(2025, 3, 7, 9, 5, 0, 0, 250),
            Instant::local(2025, 7, 1, 23, 59, 59, 999, 999),
            Instant::local(2025, 11, 2, 0, 30) + 1h,  // the first 01:30 of the New York overlap
            Instant::local(1969, 12, 31, 23, 59, 59, 999),
        };
        for (const Instant& instant : instants) {
            const QString text = instant.toIso8601();
            const auto parsed = Instant::parseIso8601(text);
            ASSERT_TRUE(parsed) << zoneName << " " << text.toStdString();
            // Equality covers the view too, so a lost or added Z would fail here.
            EXPECT_EQ(*parsed, instant) << zoneName << " " << text.toStdString();
            EXPECT_EQ(parsed->toIso8601(), text);
        }
    }
}

// The offset follows the date read, not the present one: noon is 16:00 UTC in July at UTC-4 and
// 17:00 UTC in January at UTC-5.
TEST(Iso8601, summerLocalTime_readsWithDaylightOffset)
{
    qm::test::ScopedTimeZone zone("America/New_York");
    const auto summer = Instant::parseIso8601(u"2025-07-01T12:00:00.000");
    ASSERT_TRUE(summer);
    EXPECT_EQ(summer->toUtc(), Instant::utc(2025, 7, 1, 16));
    const auto winter = Instant::parseIso8601(u"2025-01-01T12:00:00.000");
    EXPECT_EQ(winter->toUtc(), Instant::utc(2025, 1, 1, 17));
}

} // namespace
