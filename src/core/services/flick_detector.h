#pragma once

#include <chrono>
#include <optional>

namespace qm {

// One gyroscope reading: the time stamp and the rotation rates about the three
// axes, in the units of the source.
struct GyroscopeSample {
    std::chrono::microseconds t{0};
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const GyroscopeSample&) const = default;
};

// Turns gyroscope samples into wrist flicks: a strong swing about the y axis
// followed, within the pairing window, by a return the other way.
class FlickDetector {
public:
    double swingThreshold = 5.0;
    double returnThreshold = 2.5;
    std::chrono::milliseconds pairingWindow{450};
    std::chrono::milliseconds coolDown{1200};
    double dominance = 1.6;

    // Feeds one sample; true when it completes a flick.
    bool add(const GyroscopeSample& sample);

private:
    std::optional<std::chrono::microseconds> m_pendingAt;
    int m_pendingSign = 0;
    std::optional<std::chrono::microseconds> m_lastFlick;
};

} // namespace qm
