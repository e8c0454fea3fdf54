/*
 * Drives a number towards a target with a QVariantAnimation and reports each step. Animation ticks
 * and jumps both pass through set(), which stores the value before signalling it.
 */
#include "core/motion/animated_value.h"

namespace qm {

AnimatedValue::AnimatedValue(qreal initial, QObject* parent) : QObject(parent), m_value(initial), m_target(initial)
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toReal()); });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        set(m_target);
        emit finished();
    });
}

void AnimatedValue::animateTo(qreal target, std::chrono::milliseconds duration, const QEasingCurve& curve)
{
    if (duration.count() <= 0) {
        jumpTo(target);
        return;
    }
    // Adding 1 makes the fuzzy comparison usable near zero. A repeated request for the same target
    // neither restarts the curve nor emits finished.
    if (qFuzzyCompare(target + 1, m_target + 1) && (isRunning() || qFuzzyCompare(m_value + 1, target + 1)))
        return;
    m_animation.stop();
    m_target = target;
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(int(duration.count()));
    m_animation.setEasingCurve(curve);
    m_animation.start();
}

void AnimatedValue::jumpTo(qreal target)
{
    // Read before stop(), which clears the running state. Stopping early emits no finished from
    // Qt, so it is sent by hand here.
    const bool wasRunning = isRunning();
    m_animation.stop();
    m_target = target;
    set(target);
    if (wasRunning)
        emit finished();
}

void AnimatedValue::finish()
{
    // Moving to the end time lets the animation finish through its usual signals.
    if (isRunning())
        m_animation.setCurrentTime(m_animation.duration());
}

void AnimatedValue::set(qreal value)
{
    if (qFuzzyCompare(value + 1, m_value + 1) && value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}

} // namespace qm
