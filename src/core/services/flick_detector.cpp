#include "core/services/flick_detector.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qm {

bool FlickDetector::add(const GyroscopeSample& sample)
{
    const auto t = sample.t;
    if (m_lastFlick && t - *m_lastFlick < coolDown)
        return false;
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
    if (std::abs(y) >= swingThreshold && std::abs(y) >= dominance * std::max(std::abs(sample.x), std::abs(sample.z))) {
        m_pendingAt = t;
        m_pendingSign = sign;
    }
    return false;
}

FlickListener::FlickListener(qm::Stream<GyroscopeSample> samples, bool enabled, std::function<void()> onFlick,
                             QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_samples(std::move(samples))
    , m_enabled(enabled)
    , m_onFlick(std::move(onFlick))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    sync();
}

void FlickListener::setEnabledFlicks(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    sync();
}

void FlickListener::sync()
{
    m_subscription.cancel();
    if (!m_enabled)
        return;
    // A fresh detector per subscription: no pending swing, no cool-down.
    auto detector = std::make_shared<FlickDetector>();
    QPointer<FlickListener> self(this);
    m_subscription = m_samples.listen([self, detector](const GyroscopeSample& sample) {
        if (detector->add(sample) && self && self->m_enabled && self->m_onFlick)
            self->m_onFlick();
    });
}

} // namespace qm
