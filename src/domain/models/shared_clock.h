#pragma once
// The shared advisory timer of a team session. The server owns the timer; the
// device only works out what is left from the last clock it received, on the
// server's time: the skew is the server's clock minus this device's.

#include "qm/json.h"
#include "qm/time.h"

#include <chrono>
#include <optional>

namespace qm {

class SharedClock {
public:
    // No deadline, not paused, no remainder, no skew.
    static SharedClock idle() { return SharedClock(); }

    SharedClock() = default;
    SharedClock(std::optional<qm::Instant> deadlineAt, bool paused, std::optional<qint64> pausedRemainingMs,
                std::chrono::microseconds skew)
        : m_deadlineAt(deadlineAt), m_paused(paused), m_pausedRemainingMs(pausedRemainingMs), m_skew(skew)
    {
    }

    // The skew is taken against the clock at this moment. A "deadline_at" or
    // "server_now" that does not parse reads as absent; one that is not a text,
    // or a "paused_remaining_ms" that is not a number, throws qm::TypeError.
    static SharedClock fromJson(const qm::Json& json, const qm::Clock& clock);

    const std::optional<qm::Instant>& deadlineAt() const { return m_deadlineAt; }
    bool paused() const { return m_paused; }
    const std::optional<qint64>& pausedRemainingMs() const { return m_pausedRemainingMs; }
    std::chrono::microseconds skew() const { return m_skew; }

    // Computed afresh on each call; never below zero.
    std::chrono::milliseconds remaining(const qm::Clock& clock) const;
    // A deadline, not paused, and nothing left.
    bool hasExpired(const qm::Clock& clock) const;

    friend bool operator==(const SharedClock&, const SharedClock&) = default;

private:
    std::optional<qm::Instant> m_deadlineAt;
    bool m_paused = false;
    std::optional<qint64> m_pausedRemainingMs;
    std::chrono::microseconds m_skew{0};
};

} // namespace qm
