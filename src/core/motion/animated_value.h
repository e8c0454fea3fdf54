#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

#include <chrono>

namespace qm {

// A number that moves to a new target over a duration on a curve; a zero
// duration jumps. Views take the duration through Motion::duration, so
// reduced motion makes every change instant.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    explicit AnimatedValue(qreal initial = 0, QObject* parent = nullptr);

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    void animateTo(qreal target, std::chrono::milliseconds duration, const QEasingCurve& curve);
    void jumpTo(qreal target);
    // Ends a running change at its target (tests, and views that go away).
    void finish();

signals:
    void valueChanged(qreal value);
    void finished();

private:
    void set(qreal value);

    qreal m_value;
    qreal m_target;
    QVariantAnimation m_animation;
};

} // namespace qm
