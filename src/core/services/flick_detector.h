#pragma once

#include "qm/streams.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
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

// Shows its child and, while enabled, calls onFlick for every flick in the
// gyroscope stream. A desktop has no gyroscope, so the stream it is handed is
// empty and no flick ever comes.
class FlickListener : public QWidget {
public:
    FlickListener(qm::Stream<GyroscopeSample> samples, bool enabled, std::function<void()> onFlick,
                  QWidget* child, QWidget* parent = nullptr);

    void setEnabledFlicks(bool enabled);
    bool flicksEnabled() const { return m_enabled; }
    bool isListening() const { return m_subscription.isActive(); }

private:
    void sync();

    qm::Stream<GyroscopeSample> m_samples;
    bool m_enabled;
    std::function<void()> m_onFlick;
    qm::Subscription m_subscription;
};

} // namespace qm
