#pragma once
// The server's clock minus this device's, from the readings of the last few
// replies. A reading (the server's time in a reply minus the device's time
// when the reply was read) falls short of the true skew by the time the
// reply spent on its way, never more, so the largest recent reading is the
// closest: one slow reply does not move the shared timer, and every member's
// timer ends up within a fast reply's trip of the server's.

#include <chrono>
#include <deque>
#include <optional>

namespace qm {

class ServerSkew {
public:
    // Readings kept: enough to outlast a few slow replies, few enough that a
    // drift of either clock is followed within as many reloads.
    static constexpr int kReadings = 5;
    // A reading this far below the estimate is no slow reply (a request gives
    // up long before) but this device's clock set forward: the readings
    // start over from it.
    static constexpr std::chrono::seconds kClockSet{30};

    // Adds a reading; gives the estimate with it.
    std::chrono::microseconds add(std::chrono::microseconds reading);
    // None before the first reading.
    std::optional<std::chrono::microseconds> estimate() const;
    void clear();

private:
    std::deque<std::chrono::microseconds> m_readings;
};

} // namespace qm
