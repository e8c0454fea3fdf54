/*
 * Checks both schedulers and sleepFor. The FakeScheduler tests step time by hand, so they can
 * compare exact firing moments; the QtScheduler tests let the event loop run through runUntil and,
 * where nothing more must happen, wait for a later marker timer. Several sleepFor tests hold an
 * eagerly started coroutine in a task and look at its result before and after the time or the
 * cancel. Handles stay in named variables, since a dropped handle stops its timer.
 */
#include "qm/scheduler.h"

#include "qm/errors.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

struct Fired {
    std::string name;
    milliseconds at;
    bool operator==(const Fired&) const = default;
};

void PrintTo(const Fired& fired, std::ostream* out) { *out << fired.name << "@" << fired.at.count(); }

TEST(FakeScheduler, runsDueTimersInTimeOrderThenSchedulingOrder)
{
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, milliseconds>> timers;
        milliseconds advanceBy;
        std::vector<Fired> expected;
        // Delays left after the advance, counted from the new present: b at 500 ms leaves 400 ms
        // after an advance of 100 ms.
        std::vector<milliseconds> stillPending;
    };
    const std::vector<Case> cases = {
        {"nothing due yet", {{"a", 100ms}}, 99ms, {}, {1ms}},
        {"exactly due", {{"a", 100ms}}, 100ms, {{"a", 100ms}}, {}},
        {"out of order", {{"late", 300ms}, {"early", 100ms}, {"mid", 200ms}}, 1s,
         {{"early", 100ms}, {"mid", 200ms}, {"late", 300ms}}, {}},
        {"same moment keeps scheduling order", {{"first", 50ms}, {"second", 50ms}}, 50ms,
         {{"first", 50ms}, {"second", 50ms}}, {}},
        {"part of them", {{"a", 10ms}, {"b", 500ms}, {"c", 20ms}}, 100ms, {{"a", 10ms}, {"c", 20ms}}, {400ms}},
        {"zero and negative delays run at the first advance", {{"zero", 0ms}, {"negative", -5ms}}, 0ms,
         {{"zero", 0ms}, {"negative", 0ms}}, {}},
    };
    for (const auto& c : cases) {
        qm::FakeScheduler scheduler;
        std::vector<Fired> fired;
        // The handles must live until the checks are done; letting each go inside the loop would
        // cancel its timer.
        std::vector<qm::TimerHandle> handles;
        for (const auto& [name, delay] : c.timers)
            handles.push_back(scheduler.after(delay, [&, timer = name] { fired.push_back({timer, scheduler.now()}); }));
        EXPECT_TRUE(fired.empty()) << c.label << ": nothing runs inside after()";
        scheduler.advance(c.advanceBy);
        EXPECT_EQ(fired, c.expected) << c.label;
        EXPECT_EQ(scheduler.pendingDelays(), c.stillPending) << c.label;
        EXPECT_EQ(scheduler.now(), c.advanceBy) << c.label;
    }
}

// Outer runs at 100 ms and schedules inner for 150 and beyond for 600, in absolute time. The
// advance to 200 picks up inner in the same call and leaves beyond with 400 ms to go.
TEST(FakeScheduler, timersScheduledWhileAdvancingRunWhenDueInTheSameAdvance)
{
    qm::FakeScheduler scheduler;
    std::vector<Fired> fired;
    // Declared outside the callback, because handles local to it would cancel both new timers on
    // return.
    qm::TimerHandle inner;
    qm::TimerHandle beyond;
    qm::TimerHandle outer = scheduler.after(100ms, [&] {
        fired.push_back({"outer", scheduler.now()});
        inner = scheduler.after(50ms, [&] { fired.push_back({"inner", scheduler.now()}); });
        beyond = scheduler.after(500ms, [&] { fired.push_back({"beyond", scheduler.now()}); });
    });
    scheduler.advance(200ms);
    EXPECT_EQ(fired, (std::vector<Fired>{{"outer", 100ms}, {"inner", 150ms}}));
    EXPECT_EQ(scheduler.pendingDelays(), std::vector<milliseconds>{400ms});
    EXPECT_TRUE(beyond.isActive());
    EXPECT_FALSE(inner.isActive());
}

TEST(FakeScheduler, periodicTimerFiresEveryIntervalUntilCancelled)
{
    qm::FakeScheduler scheduler;
    std::vector<milliseconds> ticks;
    qm::TimerHandle tick = scheduler.every(1s, [&] { ticks.push_back(scheduler.now()); });
    scheduler.advance(3500ms);
    EXPECT_EQ(ticks, (std::vector<milliseconds>{1s, 2s, 3s}));
    // The fourth tick is due at 4 s and time stands at 3.5 s.
    EXPECT_EQ(scheduler.pendingDelays(), std::vector<milliseconds>{500ms});
    EXPECT_TRUE(tick.isActive());
    tick.cancel();
    EXPECT_FALSE(tick.isActive());
    scheduler.advance(10s);
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(FakeScheduler, periodicTimerCanCancelItselfFromItsCallback)
{
    qm::FakeScheduler scheduler;
    int count = 0;
    qm::TimerHandle tick;
    // The callback captures tick by reference, so the variable has to be declared beforehand. The
    // run at 200 ms cancels the entry already rescheduled for 300 ms, and the rest of the 1 s
    // advance finds nothing.
    tick = scheduler.every(100ms, [&] {
        if (++count == 2)
            tick.cancel();
    });
    scheduler.advance(1s);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(FakeScheduler, handleStopsItsTimerWhenDestroyedCancelledOrReplaced)
{
    qm::FakeScheduler scheduler;
    std::vector<std::string> fired;
    {
        qm::TimerHandle dropped = scheduler.after(10ms, [&] { fired.push_back("dropped"); });
    }
    qm::TimerHandle cancelled = scheduler.after(10ms, [&] { fired.push_back("cancelled"); });
    cancelled.cancel();
    qm::TimerHandle replaced = scheduler.after(10ms, [&] { fired.push_back("replaced"); });
    // The assignment cancels the 10 ms timer before taking over the 20 ms one.
    replaced = scheduler.after(20ms, [&] { fired.push_back("replacement"); });
    qm::TimerHandle moved = scheduler.after(30ms, [&] { fired.push_back("moved"); });
    qm::TimerHandle target(std::move(moved));
    EXPECT_FALSE(moved.isActive());
    EXPECT_TRUE(target.isActive());
    // Only the replacement and the moved timer are left of the five scheduled.
    EXPECT_EQ(scheduler.pendingCount(), 2u);
    scheduler.advance(1s);
    EXPECT_EQ(fired, (std::vector<std::string>{"replacement", "moved"}));
    EXPECT_FALSE(target.isActive());
}

// Both are due at 10 ms and first was scheduled earlier, so it runs while second still waits. This
// holds only because advance() looks for the soonest timer again after each callback instead of
// working from a list taken at the start.
TEST(FakeScheduler, callbackCancellingATimerDueAtTheSameMomentStopsIt)
{
    qm::FakeScheduler scheduler;
    std::vector<std::string> fired;
    qm::TimerHandle second;
    qm::TimerHandle first = scheduler.after(10ms, [&] {
        fired.push_back("first");
        second.cancel();
    });
    second = scheduler.after(10ms, [&] { fired.push_back("second"); });
    scheduler.advance(10ms);
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
}

TEST(FakeScheduler, runNextJumpsToTheSoonestTimer)
{
    qm::FakeScheduler scheduler;
    std::vector<Fired> fired;
    qm::TimerHandle a = scheduler.after(6400ms, [&] { fired.push_back({"a", scheduler.now()}); });
    qm::TimerHandle b = scheduler.after(200ms, [&] { fired.push_back({"b", scheduler.now()}); });
    EXPECT_TRUE(scheduler.runNext());
    EXPECT_TRUE(scheduler.runNext());
    // With no timer left, runNext reports false and time stays at 6400 ms.
    EXPECT_FALSE(scheduler.runNext());
    EXPECT_EQ(fired, (std::vector<Fired>{{"b", 200ms}, {"a", 6400ms}}));
    EXPECT_EQ(scheduler.requestedDelays(), (std::vector<milliseconds>{6400ms, 200ms}));
}

TEST(FakeScheduler, movesTheFakeClockAlongBeforeEachCallback)
{
    qm::FakeClock clock(qm::Instant::fromMicrosecondsSinceEpoch(0, true));
    qm::FakeScheduler scheduler(&clock);
    std::optional<qm::Instant> seen;
    qm::TimerHandle timer = scheduler.after(1500ms, [&] { seen = clock.now(); });
    scheduler.advance(2s);
    ASSERT_TRUE(seen.has_value());
    // 1500 ms is 1,500,000 microseconds: the clock had been moved to the due moment, not yet to
    // the 2 s target.
    EXPECT_EQ(seen->microsecondsSinceEpoch(), 1'500'000);
    EXPECT_EQ(clock.now().microsecondsSinceEpoch(), 2'000'000);
}

TEST(FakeScheduler, periodicTimerNeedsAPositiveInterval)
{
    qm::FakeScheduler fake;
    qm::QtScheduler real;
    for (qm::Scheduler* scheduler : std::vector<qm::Scheduler*>{&fake, &real}) {
        EXPECT_THROW((void)scheduler->every(0ms, [] {}), qm::ArgumentError);
        EXPECT_THROW((void)scheduler->every(-1ms, [] {}), qm::ArgumentError);
    }
}

// A delay of 0 still waits for the event loop, so a caller can finish its own setup before the
// callback runs.
TEST(QtScheduler, oneShotRunsFromTheEventLoopNeverInsideAfter)
{
    qm::QtScheduler scheduler;
    int runs = 0;
    qm::TimerHandle timer = scheduler.after(0ms, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(qm::test::runUntil([&] { return runs == 1; }));
    EXPECT_FALSE(timer.isActive());
}

TEST(QtScheduler, periodicRunsRepeatedlyAndCancelStopsIt)
{
    qm::QtScheduler scheduler;
    int ticks = 0;
    int afterCancel = -1;
    qm::TimerHandle tick;
    tick = scheduler.every(1ms, [&] {
        if (++ticks == 3) {
            tick.cancel();
            afterCancel = ticks;
        }
    });
    ASSERT_TRUE(qm::test::runUntil([&] { return ticks >= 3; }));
    // A later one-shot proves the event loop went on without further ticks.
    bool later = false;
    // In these 20 ms a 1 ms timer that was still alive would tick again.
    qm::TimerHandle marker = scheduler.after(20ms, [&] { later = true; });
    ASSERT_TRUE(qm::test::runUntil([&] { return later; }));
    EXPECT_EQ(ticks, afterCancel);
}

TEST(QtScheduler, droppedHandleNeverRuns)
{
    qm::QtScheduler scheduler;
    bool ran = false;
    {
        qm::TimerHandle dropped = scheduler.after(1ms, [&] { ran = true; });
    }
    bool later = false;
    // The marker waits well past the dropped timer's 1 ms; a bare check of ran could pass merely
    // because no event had been handled.
    qm::TimerHandle marker = scheduler.after(20ms, [&] { later = true; });
    ASSERT_TRUE(qm::test::runUntil([&] { return later; }));
    EXPECT_FALSE(ran);
}

// The handle's weak pointer expires with the scheduler's entries, so cancel() finds nothing to
// call.
TEST(QtScheduler, handleOutlivingItsSchedulerIsHarmless)
{
    qm::TimerHandle survivor;
    {
        qm::QtScheduler scheduler;
        survivor = scheduler.after(1ms, [] {});
    }
    EXPECT_FALSE(survivor.isActive());
    survivor.cancel();
}

// --- sleepFor -------------------------------------------------------------------

TEST(SleepFor, thirtySecondBackOffEndsExactlyWhenFakeTimeGetsThere)
{
    qm::FakeScheduler scheduler;
    std::optional<bool> result;
    milliseconds resumedAt{-1};
    // The lambda is kept in a variable because a coroutine lambda's captures live in the closure,
    // which must outlast each suspension.
    auto sleeper = [&]() -> QCoro::Task<> {
        result = co_await qm::sleepFor(scheduler, 30s);
        resumedAt = scheduler.now();
    };
    auto task = sleeper();
    // The coroutine has already run up to its first suspension when sleeper() returns, so the
    // timer is waiting without the task being awaited.
    EXPECT_EQ(scheduler.pendingDelays(), std::vector<milliseconds>{30s});
    scheduler.advance(29999ms);
    EXPECT_FALSE(result.has_value());
    scheduler.advance(1ms);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(resumedAt, 30s);
    EXPECT_TRUE(task.isReady());
}

TEST(SleepFor, sequenceOfSleepsAddsUp)
{
    qm::FakeScheduler scheduler;
    const std::vector<milliseconds> delays = {200ms, 400ms, 800ms, 1600ms, 3200ms,
                                              6400ms, 6400ms, 6400ms, 6400ms, 6400ms};
    std::vector<milliseconds> wokeAt;
    auto sleeper = [&]() -> QCoro::Task<> {
        for (const auto delay : delays) {
            co_await qm::sleepFor(scheduler, delay);
            wokeAt.push_back(scheduler.now());
        }
    };
    auto task = sleeper();
    // Each resume schedules the next sleep before runNext returns, so the loop ends only after the
    // tenth one.
    while (scheduler.runNext()) {
    }
    ASSERT_EQ(wokeAt.size(), delays.size());
    // 200 + 400 + 800 + 1600 + 3200 is 6200, and five times 6400 adds 32000.
    EXPECT_EQ(wokeAt.back(), 38200ms);
    EXPECT_EQ(scheduler.requestedDelays(), delays);
    EXPECT_TRUE(task.isReady());
}

TEST(SleepFor, cancelResumesAfterTheCurrentEventWithFalseAndStopsTheTimer)
{
    qm::FakeScheduler scheduler;
    qm::CancelToken token;
    std::optional<bool> result;
    auto sleeper = [&]() -> QCoro::Task<> { result = co_await qm::sleepFor(scheduler, 30s, token); };
    auto task = sleeper();
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    token.cancel();
    EXPECT_FALSE(result.has_value()) << "never resumed inside cancel()";
    // The timer goes at once, while the resume is only queued.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    ASSERT_TRUE(qm::test::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    scheduler.advance(1min);
    EXPECT_TRUE(task.isReady());
}

TEST(SleepFor, alreadyCancelledTokenEndsAtOnce)
{
    qm::FakeScheduler scheduler;
    qm::CancelToken token;
    token.cancel();
    EXPECT_FALSE(qm::test::await(qm::sleepFor(scheduler, 30s, token)));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // No delay was ever requested: a cancelled token makes the awaiter ready before it reaches the
    // scheduler.
    EXPECT_TRUE(scheduler.requestedDelays().empty());
}

TEST(SleepFor, cancelAfterTheDelayPassedChangesNothing)
{
    qm::FakeScheduler scheduler;
    qm::CancelToken token;
    std::vector<bool> results;
    auto sleeper = [&]() -> QCoro::Task<> { results.push_back(co_await qm::sleepFor(scheduler, 10ms, token)); };
    auto task = sleeper();
    scheduler.advance(10ms);
    token.cancel();
    // A wrongly queued resume would be delivered here and could add a second result.
    QCoreApplication::processEvents();
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST(SleepFor, worksOnTheQtScheduler)
{
    qm::QtScheduler scheduler;
    // On real time only the outcome is checked, not the moment.
    EXPECT_TRUE(qm::test::await(qm::sleepFor(scheduler, 5ms)));
}

} // namespace
