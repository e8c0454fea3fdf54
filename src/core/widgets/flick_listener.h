#pragma once

#include "core/services/flick_detector.h"

#include "qm/streams.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace qm {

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
