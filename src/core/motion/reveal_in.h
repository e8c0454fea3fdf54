#pragma once

#include "qm/scheduler.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace qm {

class AnimatedValue;
class TransformEffect;

// The standard entrance: after the delay the child fades in while rising
// from offset pixels below its place, over the duration on an ease-out cubic
// curve. It decides once, when first shown: under reduced motion the child is
// in place at once, whatever the delay. A later change of the setting does
// not touch an entrance that has started.
class RevealIn : public QWidget {
    Q_OBJECT
public:
    enum class Phase { waiting, entering, shown };

    static constexpr std::chrono::milliseconds kDuration{320};
    static constexpr std::chrono::milliseconds kStagger{60};
    static constexpr qreal kOffset = 16;

    RevealIn(QWidget* child, std::chrono::milliseconds delay = std::chrono::milliseconds(0),
             std::chrono::milliseconds duration = kDuration, qreal offset = kOffset, QWidget* parent = nullptr);
    ~RevealIn() override;

    // Index × 60 ms, 320 ms, 16 px: list items entering one after another.
    static RevealIn* staggered(QWidget* child, int index, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    std::chrono::milliseconds delay() const { return m_delay; }
    std::chrono::milliseconds duration() const { return m_duration; }
    qreal offset() const { return m_offset; }

    Phase phase() const { return m_phase; }
    bool started() const { return m_started; }
    // The controller's value, 0 to 1 (before easing).
    qreal progress() const;
    // What is drawn now: opacity and the distance below the child's place.
    qreal currentOpacity() const;
    qreal currentOffset() const;

    // Ends a running entrance at once (tests, gallery captures).
    void finish();

signals:
    void phaseChanged(Phase phase);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void begin();
    void apply(qreal t);
    void setPhase(Phase phase);

    QWidget* m_child;
    std::chrono::milliseconds m_delay;
    std::chrono::milliseconds m_duration;
    qreal m_offset;
    Phase m_phase = Phase::waiting;
    bool m_started = false;
    AnimatedValue* m_controller;
    QPointer<TransformEffect> m_effect;
    qm::TimerHandle m_delayTimer; // cancelled with the view
};

QString phaseName(RevealIn::Phase phase);

} // namespace qm
