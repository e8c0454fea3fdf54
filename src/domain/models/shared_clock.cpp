/*
 * Reads the team timer from JSON and works out the time left on it. Reading fixes the skew once,
 * from the server's time and the device clock; later queries add that skew to the device's current
 * time before comparing with the deadline. The expiry check builds on the remaining time, so it
 * shares its rounding.
 */
#include "domain/models/shared_clock.h"

#include "qm/lenient_json.h"

#include <cmath>

namespace qm {

namespace {

// A text that does not parse reads as absent; another JSON type fails.
std::optional<qm::Instant> lenientTime(const qm::Json& json, std::string_view key)
{
    if (const qm::Json* value = qm::json::presentValue(json, key); value && !value->is_string())
        qm::json::wrongType(key, "text", *value);
    const auto parsed = qm::json::lenientTime(json, key);
    if (!parsed)
        return std::nullopt;
    return parsed->toUtc();
}

} // namespace

SharedClock SharedClock::fromJson(const qm::Json& json, const qm::Clock& clock)
{
    qm::json::requireObject(json);
    const auto deadline = lenientTime(json, "deadline_at");
    const auto serverNow = lenientTime(json, "server_now");
    // With the server at 12:00:05 and the device at 12:00:00 the skew is +5 s; for a deadline of
    // 12:01:00, a device reading 12:00:10 then has 45 s left.
    const auto skew = serverNow ? *serverNow - clock.nowUtc() : std::chrono::microseconds(0);
    const qm::Json* pausedValue = qm::json::presentValue(json, "paused");
    const bool paused = pausedValue && pausedValue->is_boolean() && pausedValue->get<bool>();

    std::optional<qint64> remainder;
    if (const qm::Json* value = qm::json::presentValue(json, "paused_remaining_ms")) {
        if (!value->is_number())
            qm::json::wrongType("paused_remaining_ms", "a number", *value);
        // A fraction is cut toward zero: 1500.9 becomes 1500.
        remainder = value->is_number_integer() ? value->get<qint64>()
                                               : static_cast<qint64>(std::trunc(value->get<double>()));
    }
    return SharedClock(deadline, paused, remainder, skew);
}

std::chrono::milliseconds SharedClock::remaining(const qm::Clock& clock) const
{
    if (m_paused)
        return std::chrono::milliseconds(m_pausedRemainingMs.value_or(0));
    if (!m_deadlineAt)
        return std::chrono::milliseconds(0);
    const auto left = *m_deadlineAt - (clock.nowUtc() + m_skew);
    if (left.count() <= 0)
        return std::chrono::milliseconds(0);
    // Rounds down, so 999 microseconds left count as 0 ms and already as expired.
    return std::chrono::duration_cast<std::chrono::milliseconds>(left);
}

bool SharedClock::hasExpired(const qm::Clock& clock) const
{
    // The deadline is tested separately because remaining() also gives zero when there is none.
    return m_deadlineAt && !m_paused && remaining(clock).count() == 0;
}

} // namespace qm
