/*
 * Finds flicks with a small state machine fed one sample at a time: idle, swing pending, then
 * cooling down after a completed pair.
 */
#include "core/services/flick_detector.h"

#include <algorithm>
#include <cmath>

namespace qm {

bool FlickDetector::add(const GyroscopeSample& sample)
{
    const auto t = sample.t;
    if (m_lastFlick && t - *m_lastFlick < coolDown)
        return false;
    // The stale swing is dropped before this sample is judged, so the same sample may start a new
    // one.
    if (m_pendingAt && t - *m_pendingAt > pairingWindow) {
        m_pendingAt.reset();
        m_pendingSign = 0;
    }
    const double y = sample.y;
    const int sign = y > 0 ? 1 : (y < 0 ? -1 : 0);
    if (m_pendingAt) {
        if (sign == -m_pendingSign && std::abs(y) >= returnThreshold) {
            m_pendingAt.reset();
            m_pendingSign = 0;
            m_lastFlick = t;
            return true;
        }
        // A further swing the same way neither completes nor restarts it.
        return false;
    }
    // With the defaults, y = 6 passes beside x = 3 (1.6 * 3 = 4.8) but not beside x = 4 (6.4).
    if (std::abs(y) >= swingThreshold && std::abs(y) >= dominance * std::max(std::abs(sample.x), std::abs(sample.z))) {
        m_pendingAt = t;
        m_pendingSign = sign;
    }
    return false;
}

} // namespace qm
