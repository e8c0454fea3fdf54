/*
 * Checks a countdown that tells its owner the remaining time once a second and then, once, that it
 * has expired. Each test drives the timer with a fake scheduler, so time moves only in advance(),
 * and compares the full list of callbacks, which fixes their order as well as their number.
 * start() reports the full duration at once, each tick takes off one second, and the tick that
 * reaches zero is followed by the expiry. Stopping, restarting, disposing or destroying the timer
 * cuts this short without an expiry.
 */
#include "features/multiplayer/engine/session_timer.h"

#include "qm/scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qm;
using namespace std::chrono_literals;

namespace {

// What the timer told its owner, in order: a tick's remaining time in
// milliseconds, or -1 for the expiry.
struct Recorder {
    std::vector<long long> calls;
    // The callbacks hold a pointer to this recorder, so it must outlive the timer; the tests
    // declare it first, which destroys it last.
    SessionTimer::OnTick onTick()
    {
        return [this](std::chrono::milliseconds remaining) { calls.push_back(remaining.count()); };
    }
    SessionTimer::OnExpired onExpired()
    {
        return [this] { calls.push_back(-1); };
    }
};

} // namespace

TEST(SessionTimer, countsDownOneSecondPerTick_thenExpiresOnce)
{
    struct Case {
        std::chrono::milliseconds duration;
        std::vector<long long> atStart;
        std::vector<long long> afterTicks;
    };
    // Ticks stay a full second apart and the remainder is cut off at zero: 2500 ms gives 2500,
    // 1500 and 500, then 0 and not -500. Even 1 ms waits for a tick before it reports 0 and
    // expires.
    const std::vector<Case> cases{
        {3s, {3000}, {3000, 2000, 1000, 0, -1}},
        {2500ms, {2500}, {2500, 1500, 500, 0, -1}},
        {1s, {1000}, {1000, 0, -1}},
        {1ms, {1}, {1, 0, -1}},
    };
    for (const Case& c : cases) {
        qm::FakeScheduler scheduler;
        Recorder recorder;
        SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
        timer.start(c.duration);
        // The scheduler hasn't moved yet, so this first call came from within start().
        EXPECT_EQ(recorder.calls, c.atStart) << c.duration.count();
        EXPECT_TRUE(timer.isRunning());
        EXPECT_EQ(timer.remaining(), c.duration);
        scheduler.advance(10s);
        EXPECT_EQ(recorder.calls, c.afterTicks) << c.duration.count();
        EXPECT_FALSE(timer.isRunning());
        EXPECT_EQ(timer.remaining(), 0ms);
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "no further tick";
    }
}

TEST(SessionTimer, ticksFollowTheScheduler_notTheRealClock)
{
    qm::FakeScheduler scheduler;
    Recorder recorder;
    SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
    timer.start(3s);
    scheduler.advance(999ms);
    EXPECT_EQ(recorder.calls, (std::vector<long long>{3000}));
    scheduler.advance(1ms);
    EXPECT_EQ(recorder.calls, (std::vector<long long>{3000, 2000}));
    // One delay requested although a tick has already run: the countdown asks for a repeating tick
    // once, not anew after each tick.
    EXPECT_EQ(scheduler.requestedDelays(), (std::vector<std::chrono::milliseconds>{1s}));
}

TEST(SessionTimer, zeroOrNegativeStart_staysStoppedAndSilent)
{
    // The cast is needed because a braced list in a range-for must have a single type, and -5s is
    // in seconds.
    for (const std::chrono::milliseconds duration : {0ms, -1ms, std::chrono::milliseconds(-5s)}) {
        qm::FakeScheduler scheduler;
        Recorder recorder;
        SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
        timer.start(duration);
        scheduler.advance(5s);
        EXPECT_TRUE(recorder.calls.empty()) << duration.count();
        EXPECT_FALSE(timer.isRunning());
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
}

TEST(SessionTimer, zeroStartWhileRunning_stopsTheOldCountdown)
{
    qm::FakeScheduler scheduler;
    Recorder recorder;
    SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
    timer.start(5s);
    // A zero start still ends the countdown in progress, and does so silently: neither a tick of 0
    // nor an expiry follows the 5000.
    timer.start(0ms);
    scheduler.advance(10s);
    EXPECT_EQ(recorder.calls, (std::vector<long long>{5000}));
    EXPECT_FALSE(timer.isRunning());
}

TEST(SessionTimer, startWhileRunning_replacesTheCountdown)
{
    qm::FakeScheduler scheduler;
    Recorder recorder;
    SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
    timer.start(10s);
    scheduler.advance(500ms);
    // The replaced countdown gets no expiry of its own, so the single -1 below belongs to the new
    // one.
    timer.start(2s);
    scheduler.advance(10s);
    // The old ticker, due at 1 s, never fires: the new one ticks at 1.5 s and 2.5 s.
    EXPECT_EQ(recorder.calls, (std::vector<long long>{10000, 2000, 1000, 0, -1}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(SessionTimer, stop_zeroesAndCallsNothing)
{
    qm::FakeScheduler scheduler;
    Recorder recorder;
    SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
    timer.start(3s);
    scheduler.advance(1s);
    timer.stop();
    // The remaining time drops to zero without being told: the last tick the owner heard is still
    // 2000.
    EXPECT_EQ(timer.remaining(), 0ms);
    EXPECT_FALSE(timer.isRunning());
    scheduler.advance(10s);
    EXPECT_EQ(recorder.calls, (std::vector<long long>{3000, 2000}));
}

TEST(SessionTimer, afterDispose_nothingIsEverCalled)
{
    qm::FakeScheduler scheduler;
    Recorder recorder;
    SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
    timer.start(3s);
    timer.dispose();
    scheduler.advance(10s);
    // Unlike stop(), dispose() is final: a later start() doesn't even report its duration, so 2000
    // never shows up.
    timer.start(2s);
    scheduler.advance(10s);
    EXPECT_EQ(recorder.calls, (std::vector<long long>{3000}));
}

TEST(SessionTimer, disposedFromTheLastTick_expiryNotTold)
{
    qm::FakeScheduler scheduler;
    std::vector<long long> calls;
    // Declared before it is filled so that the tick callback can capture it by reference and reach
    // the timer it belongs to.
    std::unique_ptr<SessionTimer> timer;
    timer = std::make_unique<SessionTimer>(
        scheduler,
        [&](std::chrono::milliseconds remaining) {
            calls.push_back(remaining.count());
            // This runs inside the timer's own last tick, between the report of 0 and the expiry.
            // The timer therefore has to notice the disposal after the callback returns, or a -1
            // would follow.
            if (remaining == 0ms)
                timer->dispose();
        },
        [&] { calls.push_back(-1); });
    timer->start(1s);
    scheduler.advance(5s);
    EXPECT_EQ(calls, (std::vector<long long>{1000, 0}));
}

TEST(SessionTimer, destroyedTimer_leavesNoTickBehind)
{
    qm::FakeScheduler scheduler;
    Recorder recorder;
    {
        // The inner scope destroys the timer with a tick still due. Its destructor must cancel
        // that tick, which would otherwise run on a dead object.
        SessionTimer timer(scheduler, recorder.onTick(), recorder.onExpired());
        timer.start(3s);
    }
    scheduler.advance(10s);
    EXPECT_EQ(recorder.calls, (std::vector<long long>{3000}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
