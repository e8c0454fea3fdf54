/*
 * Drives the AdvisoryTimer countdown with the fixture's scheduler, whose time moves only through
 * advance, so no test waits in real time. The pill's text and remaining seconds show the count,
 * and pendingCount shows whether a tick is still queued: one while counting, none once the timer
 * is done, deleted or was never started.
 */
#include "support/solo_widgets_fixture.h"

#include "features/cards/advisory_timer.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace std::chrono_literals;

class AdvisoryTimerTest : public test::KitFixture {
protected:
    AdvisoryTimer* timer(int seconds, bool running) { return show(new AdvisoryTimer(seconds, running, Qt::blue)); }
};

TEST_F(AdvisoryTimerTest, countsDownOnceASecondToTheDoneTextAndThenStops)
{
    auto* pill = timer(60, true);
    EXPECT_EQ(pill->text(), QStringLiteral("1:00"));
    EXPECT_EQ(test::spokenName(pill), QStringLiteral("Suggested time remaining 1:00"));
    // After 999 ms nothing may change; the next millisecond completes the second and brings 1:00
    // to 0:59.
    scheduler().advance(999ms);
    EXPECT_EQ(pill->text(), QStringLiteral("1:00"));
    scheduler().advance(1ms);
    EXPECT_EQ(pill->text(), QStringLiteral("0:59"));
    scheduler().advance(58s);
    EXPECT_EQ(pill->text(), QStringLiteral("0:01"));
    EXPECT_FALSE(pill->isDone());
    scheduler().advance(1s);
    EXPECT_TRUE(pill->isDone());
    EXPECT_EQ(pill->text(), QStringLiteral("0:00 \u00B7 take your time"));
    EXPECT_EQ(test::spokenName(pill), QStringLiteral("Suggested time is up. The timer is advisory; keep going."));
    EXPECT_FALSE(pill->isTicking());
    EXPECT_EQ(scheduler().pendingCount(), 0u);
    // Time passing after the end must leave the count at 0 and not take it negative.
    scheduler().advance(10s);
    EXPECT_EQ(pill->remaining(), 0);
}

TEST_F(AdvisoryTimerTest, notRunningFromTheStartShowsTheFullTimeAndNeverChanges)
{
    auto* pill = timer(90, false);
    scheduler().advance(30s);
    EXPECT_EQ(pill->text(), QStringLiteral("1:30"));
    EXPECT_EQ(scheduler().pendingCount(), 0u);
}

TEST_F(AdvisoryTimerTest, pauseKeepsTheSecondsLeftAndResumeGoesOnFromThem)
{
    auto* pill = timer(60, true);
    scheduler().advance(18s);
    EXPECT_EQ(pill->text(), QStringLiteral("0:42"));
    pill->setRunning(false);
    EXPECT_FALSE(pill->isTicking());
    // Paused time is not charged: 60 - 18 leaves 42, and it is still 42 five seconds later.
    scheduler().advance(5s);
    EXPECT_EQ(pill->text(), QStringLiteral("0:42"));
    pill->setRunning(true);
    EXPECT_EQ(pill->text(), QStringLiteral("0:42"));
    scheduler().advance(1s);
    EXPECT_EQ(pill->text(), QStringLiteral("0:41"));
    pill->setColor(Qt::red); // only the look
    // A color change must neither restart the count nor queue a second tick, so one second takes
    // 0:41 to 0:40.
    scheduler().advance(1s);
    EXPECT_EQ(pill->text(), QStringLiteral("0:40"));
    EXPECT_EQ(scheduler().pendingCount(), 1u);
}

TEST_F(AdvisoryTimerTest, noSecondsShowsTheDoneFormAtOnceAndStartsNoTimer)
{
    // A negative start value is treated like zero.
    for (int seconds : {0, -5}) {
        auto* pill = timer(seconds, true);
        EXPECT_TRUE(pill->isDone());
        EXPECT_EQ(pill->text(), QStringLiteral("0:00 \u00B7 take your time"));
        EXPECT_EQ(scheduler().pendingCount(), 0u);
        // Removed before the next round so that pendingCount speaks for one pill only.
        delete pill;
    }
}

TEST_F(AdvisoryTimerTest, newSecondsWhileCountingRestartsFromTheNewValue)
{
    auto* pill = timer(60, true);
    scheduler().advance(10s);
    // The new value must replace the queued tick, not add another; two ticks would take 0:30 to
    // 0:28 in one second.
    pill->setSeconds(30);
    EXPECT_EQ(pill->text(), QStringLiteral("0:30"));
    EXPECT_EQ(scheduler().pendingCount(), 1u);
    scheduler().advance(1s);
    EXPECT_EQ(pill->text(), QStringLiteral("0:29"));
    // A done timer comes back only with new seconds.
    scheduler().advance(29s);
    EXPECT_TRUE(pill->isDone());
    // No setRunning call is needed here: counting resumes from 5 and reads 0:03 after two seconds.
    pill->setSeconds(5);
    scheduler().advance(2s);
    EXPECT_EQ(pill->text(), QStringLiteral("0:03"));
}

TEST_F(AdvisoryTimerTest, aRemovedTimerTicksNoMore)
{
    auto* pill = timer(60, true);
    EXPECT_EQ(scheduler().pendingCount(), 1u);
    delete pill;
    EXPECT_EQ(scheduler().pendingCount(), 0u);
    // A tick that outlived the pill would fire here on a destroyed object.
    scheduler().advance(5s);
}

} // namespace
} // namespace qm
