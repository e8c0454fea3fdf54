/*
 * Keeps a short window of skew readings and answers with their maximum.
 */
#include "features/multiplayer/engine/server_skew.h"

#include <algorithm>

namespace qm {

std::chrono::microseconds ServerSkew::add(std::chrono::microseconds reading)
{
    // With an estimate of 2 s, a reading of -29 s lies 31 s below and restarts the window; one of
    // 0 s is kept as slow.
    if (const std::optional<std::chrono::microseconds> current = estimate(); current && *current - reading > kClockSet)
        m_readings.clear();
    m_readings.push_back(reading);
    if (m_readings.size() > static_cast<std::size_t>(kReadings))
        m_readings.pop_front();
    return *estimate();
}

std::optional<std::chrono::microseconds> ServerSkew::estimate() const
{
    if (m_readings.empty())
        return std::nullopt;
    return *std::max_element(m_readings.begin(), m_readings.end());
}

void ServerSkew::clear()
{
    m_readings.clear();
}

} // namespace qm
