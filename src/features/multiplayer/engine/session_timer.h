#pragma once
// The local one-second ticker behind a team session's shared advisory timer.
// It only paces the screen: the engine recomputes the time left from the
// server's clock on every tick, and this countdown only decides when the
// local count has run out. A tick always takes exactly one second off, however
// much time really passed, so it never re-synchronises itself.

#include "qm/scheduler.h"

#include <chrono>
#include <functional>

namespace qm {

class SessionTimer {
public:
    using OnTick = std::function<void(std::chrono::milliseconds remaining)>;
    using OnExpired = std::function<void()>;

    static constexpr std::chrono::milliseconds kInterval = std::chrono::seconds(1);

    SessionTimer(qm::Scheduler& scheduler, OnTick onTick, OnExpired onExpired);
    SessionTimer(const SessionTimer&) = delete;
    SessionTimer& operator=(const SessionTimer&) = delete;

    // Replaces any running countdown. A duration above zero starts ticking
    // and tells onTick the full duration at once; zero or less leaves the
    // timer stopped and calls nothing.
    void start(std::chrono::milliseconds duration);
    // Calls nothing.
    void stop();
    // Stops for good: nothing is called afterwards, whatever happens.
    void dispose();

    bool isRunning() const { return m_ticker.isActive(); }
    std::chrono::milliseconds remaining() const { return m_remaining; }

private:
    void onTick();

    qm::Scheduler& m_scheduler;
    qm::TimerHandle m_ticker;
    std::chrono::milliseconds m_remaining{0};
    OnTick m_onTick;
    OnExpired m_onExpired;
};

} // namespace qm
