/*
 * Checks that a FakeClock moves only when told to, that a SystemClock reading lies between two
 * direct readings of the system clock, and that both give now() in local view and nowUtc() in UTC.
 */
#include "qm/time.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using qm::Instant;

namespace {

TEST(FakeClock, standsStillUntilSetOrAdvanced)
{
    qm::FakeClock clock(Instant::utc(2025, 3, 7, 9, 5));
    // Equality compares views, so the expected value has to be local too.
    EXPECT_EQ(clock.now(), Instant::utc(2025, 3, 7, 9, 5).toLocal());
    EXPECT_EQ(clock.now(), clock.now());
    clock.advance(90s);
    EXPECT_EQ(clock.nowUtc(), Instant::utc(2025, 3, 7, 9, 6, 30));
    clock.set(Instant::local(2030, 1, 1));
    EXPECT_EQ(clock.now(), Instant::local(2030, 1, 1));
    EXPECT_TRUE(clock.nowUtc().isUtc());
    EXPECT_FALSE(clock.now().isUtc());
}

TEST(SystemClock, givesTheMachineTimeInLocalView)
{
    const qm::SystemClock clock;
    const auto before = std::chrono::system_clock::now();
    const Instant now = clock.now();
    const auto after = std::chrono::system_clock::now();
    EXPECT_FALSE(now.isUtc());
    // The bounds are cut to microseconds like the clock's own value; at finer precision the lower
    // one could exceed it.
    const auto micros = [](auto t) {
        return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    };
    EXPECT_LE(micros(before), now.microsecondsSinceEpoch());
    EXPECT_GE(micros(after), now.microsecondsSinceEpoch());
    EXPECT_TRUE(clock.nowUtc().isUtc());
}

} // namespace
