#pragma once
// Timers through an injectable scheduler.
//
// Code that waits (a back-off, a retry, a debounce, a ticking timer) asks a
// Scheduler instead of making a QTimer, so that tests can hand it a
// FakeScheduler and run a 38 s retry sequence in microseconds.
//
//   class Ticker {
//   public:
//       explicit Ticker(qm::Scheduler& scheduler)
//           : m_tick(scheduler.every(std::chrono::seconds(1), [this] { ++m_seconds; })) {}
//   private:
//       int m_seconds = 0;
//       qm::TimerHandle m_tick; // stops the timer when the Ticker dies
//   };
//
//   QCoro::Task<> reconnectLater(qm::Scheduler& scheduler, qm::CancelToken stop)
//   {
//       if (!co_await qm::sleepFor(scheduler, std::chrono::seconds(30), stop))
//           co_return; // cancelled
//       ...
//   }
//
//   // In a test:
//   qm::FakeScheduler scheduler;
//   Ticker ticker(scheduler);
//   scheduler.advance(std::chrono::seconds(3)); // three ticks, at once
//
// Everything runs on the one thread that owns the scheduler: QtScheduler runs
// callbacks from its event loop, FakeScheduler from inside advance()/runNext().

#include <QObject>
#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qm {

class FakeClock;

namespace detail {
// One scheduled timer as its scheduler keeps it.
class TimerEntry {
public:
    virtual ~TimerEntry() = default;
    virtual void cancel() = 0;
};
} // namespace detail

// Owns one scheduled timer. Move-only. Destroying the handle, assigning another
// timer to it or calling cancel() stops the timer, so a callback can never
// reach the object that held the handle after that object is gone.
class TimerHandle {
public:
    TimerHandle() noexcept = default;
    // For Scheduler implementations: the scheduler keeps the entry, the handle
    // only refers to it, so a handle may outlive its scheduler harmlessly.
    explicit TimerHandle(const std::shared_ptr<detail::TimerEntry>& entry) noexcept;
    TimerHandle(TimerHandle&& other) noexcept;
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle();

    void cancel();
    // A one-shot timer is active until its callback starts or it is cancelled;
    // a periodic one until it is cancelled.
    bool isActive() const;

private:
    std::weak_ptr<detail::TimerEntry> m_entry;
};

// Schedules callbacks on the owner's thread.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs the callback once, after the delay (a negative delay counts as 0).
    // A delay of 0 runs it after the current event, never inside this call.
    [[nodiscard]] virtual TimerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    // Runs the callback every interval until cancelled. Throws ArgumentError
    // for an interval below 1 ms.
    [[nodiscard]] virtual TimerHandle every(std::chrono::milliseconds interval, std::function<void()> callback) = 0;
};

// The real scheduler: Qt timers on the event loop of the thread it lives in.
class QtScheduler final : public QObject, public Scheduler {
public:
    explicit QtScheduler(QObject* parent = nullptr);
    ~QtScheduler() override;

    TimerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override;
    TimerHandle every(std::chrono::milliseconds interval, std::function<void()> callback) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    class Entry;
    TimerHandle start(std::chrono::milliseconds delay, bool periodic, std::function<void()> callback);
    void stop(int timerId);

    std::unordered_map<int, std::shared_ptr<Entry>> m_entries;
};

// A scheduler for tests: time stands still until advance() or runNext() moves it.
class FakeScheduler final : public Scheduler {
public:
    // When a clock is given, it is moved forward together with the scheduler's
    // time, before the callbacks that fall due at each moment run.
    explicit FakeScheduler(FakeClock* clock = nullptr);
    ~FakeScheduler() override;
    FakeScheduler(const FakeScheduler&) = delete;
    FakeScheduler& operator=(const FakeScheduler&) = delete;

    TimerHandle after(std::chrono::milliseconds delay, std::function<void()> callback) override;
    TimerHandle every(std::chrono::milliseconds interval, std::function<void()> callback) override;

    // Time passed since the scheduler was made.
    std::chrono::milliseconds now() const { return m_now; }
    // Moves time forward by the given span, running every timer that falls due
    // within it in the order of their due times (timers due at the same moment
    // in the order they were scheduled), including timers that those callbacks
    // schedule. Time stands at each due moment while its callback runs.
    void advance(std::chrono::milliseconds span);
    // Moves time to the soonest pending timer and runs it. False when nothing
    // is pending.
    bool runNext();

    // Time left until each pending timer fires, soonest first.
    std::vector<std::chrono::milliseconds> pendingDelays() const;
    std::size_t pendingCount() const { return m_pending.size(); }
    // The delay (or interval) of every timer ever scheduled here, in order.
    const std::vector<std::chrono::milliseconds>& requestedDelays() const { return m_requested; }

private:
    class Entry;
    TimerHandle start(std::chrono::milliseconds delay, bool periodic, std::function<void()> callback);
    void remove(const Entry* entry);
    std::shared_ptr<Entry> soonest() const;
    void moveTo(std::chrono::milliseconds moment);
    void fire(const std::shared_ptr<Entry>& entry);

    FakeClock* m_clock;
    std::chrono::milliseconds m_now{0};
    std::uint64_t m_nextSequence = 0;
    std::vector<std::shared_ptr<Entry>> m_pending;
    std::vector<std::chrono::milliseconds> m_requested;
};

namespace detail {
struct SleepAccess;
}

// Cancels the sleeps it was handed to. Copies share one state; once cancelled
// it stays cancelled, and a later sleep with it ends at once.
class CancelToken {
public:
    CancelToken();
    void cancel();
    bool isCancelled() const;

private:
    friend struct detail::SleepAccess;
    struct State;
    std::shared_ptr<State> m_state;
};

// Waits for the delay on the scheduler, then resumes the awaiting coroutine
// (from the scheduler's callback: the event loop, or FakeScheduler::advance).
// Yields true when the delay passed, false when the token was cancelled; a
// cancelled sleep resumes after the current event, never inside cancel().
// The timer is stopped whenever the awaiting coroutine ends early, so nothing
// resumes a coroutine that is gone. A sleep whose scheduler is destroyed first
// never resumes.
QCoro::Task<bool> sleepFor(Scheduler& scheduler, std::chrono::milliseconds delay, CancelToken token = {});

} // namespace qm
