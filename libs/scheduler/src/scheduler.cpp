/*
 * Runs callbacks after a delay or at an interval, on Qt timers or on hand-moved time for tests,
 * and builds a cancellable coroutine sleep on top. Each scheduler owns its entries through shared
 * pointers while a TimerHandle holds a weak one, so a timer ends when its handle is cancelled or
 * dropped, and a handle outliving its scheduler finds nothing. A firing one-shot leaves the
 * scheduler's table before its callback runs. sleepFor suspends on a shared node; the timer or the
 * CancelToken, whichever sets decided first, settles the result and leads to the single resume.
 */
#include "qm/scheduler.h"

#include "qm/errors.h"
#include "qm/time.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>
#include <coroutine>

namespace qm {

// --- TimerHandle -------------------------------------------------------------

TimerHandle::TimerHandle(const std::shared_ptr<detail::TimerEntry>& entry) noexcept : m_entry(entry) {}

TimerHandle::TimerHandle(TimerHandle&& other) noexcept : m_entry(std::move(other.m_entry))
{
    other.m_entry.reset();
}

// The timer held so far is cancelled before the new one is taken over. Without the self check, a
// self-move would cancel the handle's own timer.
TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_entry = std::move(other.m_entry);
        other.m_entry.reset();
    }
    return *this;
}

TimerHandle::~TimerHandle() { cancel(); }

void TimerHandle::cancel()
{
    // The locked pointer keeps the entry alive through the call: entry->cancel() makes the
    // scheduler drop its own reference while a method of that entry is still running.
    if (auto entry = m_entry.lock())
        entry->cancel();
    m_entry.reset();
}

// A one-shot's handle still reads active inside its own callback, because the firing code holds
// the entry until the callback returns.
bool TimerHandle::isActive() const { return !m_entry.expired(); }

namespace {

std::chrono::milliseconds checkedInterval(std::chrono::milliseconds interval)
{
    // FakeScheduler uses an interval of 0 to mean one-shot, so a periodic timer must not carry it;
    // 0 and -1 throw, 1 passes.
    if (interval < std::chrono::milliseconds(1))
        throw ArgumentError(QStringLiteral("a periodic timer needs an interval of at least 1 ms, got %1 ms")
                                .arg(interval.count()));
    return interval;
}

} // namespace

// --- QtScheduler ---------------------------------------------------------------

class QtScheduler::Entry final : public detail::TimerEntry {
public:
    Entry(QtScheduler* owner, int id, bool periodic, std::function<void()> callback)
        : m_owner(owner), m_id(id), m_periodic(periodic), m_callback(std::move(callback))
    {
    }
    void cancel() override { m_owner->stop(m_id); }

    QtScheduler* m_owner;
    int m_id;
    bool m_periodic;
    std::function<void()> m_callback;
};

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {}

// Once the map is destroyed the entries expire, so handles that remain no longer reach m_owner, a
// plain pointer to this object.
QtScheduler::~QtScheduler()
{
    for (const auto& [id, entry] : m_entries)
        killTimer(id);
}

TimerHandle QtScheduler::after(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return start(std::max(delay, std::chrono::milliseconds(0)), false, std::move(callback));
}

TimerHandle QtScheduler::every(std::chrono::milliseconds interval, std::function<void()> callback)
{
    return start(checkedInterval(interval), true, std::move(callback));
}

TimerHandle QtScheduler::start(std::chrono::milliseconds delay, bool periodic, std::function<void()> callback)
{
    const int id = startTimer(delay, Qt::PreciseTimer);
    if (id == 0)
        throw StateError(QStringLiteral("could not start a timer of %1 ms").arg(delay.count()));
    auto entry = std::make_shared<Entry>(this, id, periodic, std::move(callback));
    m_entries.emplace(id, entry);
    return TimerHandle(entry);
}

void QtScheduler::stop(int timerId)
{
    const auto found = m_entries.find(timerId);
    if (found == m_entries.end())
        return;
    killTimer(timerId);
    m_entries.erase(found);
}

void QtScheduler::timerEvent(QTimerEvent* event)
{
    const auto found = m_entries.find(event->timerId());
    if (found == m_entries.end())
        return;
    // Hold the entry: the callback may cancel its own timer or schedule others.
    const std::shared_ptr<Entry> entry = found->second;
    // A one-shot is stopped before its callback, since the Qt timer would otherwise go on firing,
    // even from an event loop nested in the callback.
    if (!entry->m_periodic)
        stop(entry->m_id);
    const std::function<void()> callback = entry->m_callback;
    callback();
}

// --- FakeScheduler -------------------------------------------------------------

class FakeScheduler::Entry final : public detail::TimerEntry {
public:
    Entry(FakeScheduler* owner, std::chrono::milliseconds due, std::chrono::milliseconds interval,
          std::uint64_t sequence, std::function<void()> callback)
        : m_owner(owner), m_due(due), m_interval(interval), m_sequence(sequence), m_callback(std::move(callback))
    {
    }
    void cancel() override { m_owner->remove(this); }

    FakeScheduler* m_owner;
    std::chrono::milliseconds m_due;
    std::chrono::milliseconds m_interval; // 0 for a one-shot timer
    std::uint64_t m_sequence;
    std::function<void()> m_callback;
};

FakeScheduler::FakeScheduler(FakeClock* clock) : m_clock(clock) {}

FakeScheduler::~FakeScheduler() = default;

TimerHandle FakeScheduler::after(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return start(std::max(delay, std::chrono::milliseconds(0)), false, std::move(callback));
}

TimerHandle FakeScheduler::every(std::chrono::milliseconds interval, std::function<void()> callback)
{
    return start(checkedInterval(interval), true, std::move(callback));
}

TimerHandle FakeScheduler::start(std::chrono::milliseconds delay, bool periodic, std::function<void()> callback)
{
    m_requested.push_back(delay);
    auto entry = std::make_shared<Entry>(this, m_now + delay, periodic ? delay : std::chrono::milliseconds(0),
                                         m_nextSequence++, std::move(callback));
    m_pending.push_back(entry);
    return TimerHandle(entry);
}

void FakeScheduler::remove(const Entry* entry)
{
    std::erase_if(m_pending, [entry](const std::shared_ptr<Entry>& pending) { return pending.get() == entry; });
}

std::shared_ptr<FakeScheduler::Entry> FakeScheduler::soonest() const
{
    // Equal due times are settled by the sequence number, so timers for the same moment fire in
    // the order they were scheduled.
    const auto found = std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
        return a->m_due != b->m_due ? a->m_due < b->m_due : a->m_sequence < b->m_sequence;
    });
    return found == m_pending.end() ? nullptr : *found;
}

void FakeScheduler::moveTo(std::chrono::milliseconds moment)
{
    // Time does not run back: a callback that itself calls advance() may already have moved m_now
    // past the moment asked for.
    if (moment <= m_now)
        return;
    if (m_clock)
        m_clock->advance(std::chrono::duration_cast<std::chrono::microseconds>(moment - m_now));
    m_now = moment;
}

void FakeScheduler::fire(const std::shared_ptr<Entry>& entry)
{
    // Time moves first, so the callback sees now() at its due moment rather than at the end of the
    // advance.
    moveTo(entry->m_due);
    if (entry->m_interval.count() > 0) {
        // Rescheduling counts from the due time and happens before the callback, which can then
        // cancel the next run. The fresh sequence number puts it behind timers already waiting for
        // that moment.
        entry->m_due += entry->m_interval;
        entry->m_sequence = m_nextSequence++;
    } else {
        remove(entry.get());
    }
    const std::function<void()> callback = entry->m_callback;
    callback();
}

void FakeScheduler::advance(std::chrono::milliseconds span)
{
    const auto target = m_now + std::max(span, std::chrono::milliseconds(0));
    // The soonest entry is looked up anew each round because callbacks may add or cancel timers. A
    // 1000 ms periodic timer advanced by 3500 fires at 1000, 2000 and 3000; its next due time,
    // 4000, ends the loop.
    while (auto next = soonest()) {
        if (next->m_due > target)
            break;
        fire(next);
    }
    moveTo(target);
}

bool FakeScheduler::runNext()
{
    auto next = soonest();
    if (!next)
        return false;
    fire(next);
    return true;
}

std::vector<std::chrono::milliseconds> FakeScheduler::pendingDelays() const
{
    std::vector<std::shared_ptr<Entry>> sorted = m_pending;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->m_due != b->m_due ? a->m_due < b->m_due : a->m_sequence < b->m_sequence;
    });
    std::vector<std::chrono::milliseconds> delays;
    delays.reserve(sorted.size());
    for (const auto& entry : sorted)
        delays.push_back(entry->m_due - m_now);
    return delays;
}

// --- sleepFor -----------------------------------------------------------------

namespace detail {

// One pending sleep; shared by its awaiter, its timer callback and its token.
struct SleepNode {
    std::coroutine_handle<> handle;
    bool decided = false; // the outcome is known, a resume is on its way
    bool elapsed = false;
    TimerHandle timer;
};

struct SleepAccess {
    static std::shared_ptr<CancelToken::State> state(const CancelToken& token) { return token.m_state; }
};

} // namespace detail

// Copies of a token share this state. The sleepers are weak, so a token kept for long does not
// keep finished sleeps alive.
struct CancelToken::State {
    bool cancelled = false;
    std::vector<std::weak_ptr<detail::SleepNode>> sleepers;
};

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

bool CancelToken::isCancelled() const { return m_state->cancelled; }

void CancelToken::cancel()
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    auto sleepers = std::move(m_state->sleepers);
    m_state->sleepers.clear();
    for (const auto& weak : sleepers) {
        auto node = weak.lock();
        if (!node || node->decided)
            continue;
        // Set before the resume is queued, so the timer callback leaves the node alone if it finds
        // it in between.
        node->decided = true;
        node->timer.cancel();
        // Resume from the event loop: the caller of cancel() may hold state
        // that the resumed coroutine would otherwise see half-changed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                // The node may have gone before this runs, if the coroutine was destroyed;
                // clearing the handle first allows one resume only.
                if (auto sleeping = weak.lock(); sleeping && sleeping->handle)
                    std::exchange(sleeping->handle, nullptr).resume();
            },
            Qt::QueuedConnection);
    }
}

namespace {

// Copied by the coroutine machinery, so all its state sits in the shared
// node: once the last copy is gone (the coroutine resumed or was destroyed),
// the node and with it the timer go too, and nothing can resume it any more.
class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& scheduler, std::chrono::milliseconds delay, CancelToken token)
        : m_scheduler(&scheduler), m_delay(delay), m_token(std::move(token)), m_node(std::make_shared<detail::SleepNode>())
    {
    }

    // With a cancelled token the coroutine does not suspend, no timer is started and the result is
    // false.
    bool await_ready() const noexcept { return m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_node->handle = handle;
        std::weak_ptr<detail::SleepNode> weak = m_node;
        auto& sleepers = detail::SleepAccess::state(m_token)->sleepers;
        // Drops the entries of finished sleeps, which would pile up in a token reused for many
        // sleeps.
        std::erase_if(sleepers, [](const auto& sleeper) { return sleeper.expired(); });
        sleepers.push_back(weak);
        // The callback captures the node weakly: a strong reference held by the scheduler would
        // keep the node after the coroutine was destroyed and resume a dead frame.
        m_node->timer = m_scheduler->after(m_delay, [weak] {
            auto node = weak.lock();
            if (!node || node->decided || !node->handle)
                return;
            node->decided = true;
            node->elapsed = true;
            std::exchange(node->handle, nullptr).resume();
        });
    }

    bool await_resume() const noexcept { return m_node->elapsed; }

private:
    Scheduler* m_scheduler;
    std::chrono::milliseconds m_delay;
    CancelToken m_token;
    std::shared_ptr<detail::SleepNode> m_node;
};

} // namespace

QCoro::Task<bool> sleepFor(Scheduler& scheduler, std::chrono::milliseconds delay, CancelToken token)
{
    // A named awaiter: GCC 12 destroys a temporary in a co_await expression twice.
    SleepAwaiter awaiter(scheduler, delay, std::move(token));
    co_return co_await awaiter;
}

} // namespace qm
