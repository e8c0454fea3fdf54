/*
 * Counts down in fixed steps on the scheduler and reports through two callbacks, which are copied
 * before each call because dispose() may clear them meanwhile.
 */
#include "features/multiplayer/engine/session_timer.h"

namespace qm {

SessionTimer::SessionTimer(qm::Scheduler& scheduler, OnTick onTick, OnExpired onExpired)
    : m_scheduler(scheduler), m_onTick(std::move(onTick)), m_onExpired(std::move(onExpired))
{
}

void SessionTimer::start(std::chrono::milliseconds duration)
{
    stop();
    if (duration <= std::chrono::milliseconds::zero())
        return;
    m_remaining = duration;
    // The ticker runs before the first callback, so a callback that calls stop() really ends this
    // countdown.
    m_ticker = m_scheduler.every(kInterval, [this] { onTick(); });
    if (const OnTick tick = m_onTick)
        tick(m_remaining);
}

void SessionTimer::stop()
{
    m_ticker.cancel();
    m_remaining = std::chrono::milliseconds::zero();
}

void SessionTimer::dispose()
{
    m_ticker.cancel();
    m_remaining = std::chrono::milliseconds::zero();
    m_onTick = nullptr;
    m_onExpired = nullptr;
}

void SessionTimer::onTick()
{
    // Ignores a tick that still arrives after the ticker was cancelled.
    if (!m_ticker.isActive())
        return;
    // A start of 2500 ms reports 2500, 1500, 500 and then 0, since -500 is clamped below.
    m_remaining -= kInterval;
    if (m_remaining > std::chrono::milliseconds::zero()) {
        if (const OnTick tick = m_onTick)
            tick(m_remaining);
        return;
    }
    m_remaining = std::chrono::milliseconds::zero();
    m_ticker.cancel();
    // A copy each: the tick callback may dispose of the timer, and then the
    // expiry must not be told.
    if (const OnTick tick = m_onTick)
        tick(m_remaining);
    if (const OnExpired expired = m_onExpired)
        expired();
}

} // namespace qm
