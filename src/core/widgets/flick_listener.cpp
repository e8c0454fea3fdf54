/*
 * Feeds gyroscope samples to a FlickDetector and calls onFlick when it reports a flick. The
 * constructor and setEnabledFlicks both go through sync, which alone starts and ends the
 * subscription.
 */
#include "core/widgets/flick_listener.h"

#include <QVBoxLayout>

#include <memory>

namespace qm {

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
    // Dropping the old subscription first leaves at most one running, and none when disabled.
    m_subscription.cancel();
    if (!m_enabled)
        return;
    // A fresh detector per subscription: no pending swing, no cool-down.
    auto detector = std::make_shared<FlickDetector>();
    QPointer<FlickListener> self(this);
    m_subscription = m_samples.listen([self, detector](const GyroscopeSample& sample) {
        // The callback is checked again for each flick, since it may be empty.
        if (detector->add(sample) && self && self->m_enabled && self->m_onFlick)
            self->m_onFlick();
    });
}

} // namespace qm
