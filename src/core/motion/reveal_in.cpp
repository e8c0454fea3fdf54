/*
 * Holds a child widget faded out and shifted down, then plays one fade and rise into place. The
 * constructor applies the starting look; the first show event either jumps to the end or arms a
 * timer that calls begin(). From there the controller's value drives apply(), which feeds the
 * effect, while setPhase() reports the progress. Once the value reaches 1 the effect is removed.
 */
#include "core/motion/reveal_in.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/transform_effect.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/provider_scope.h"

#include <QEasingCurve>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

QString phaseName(RevealIn::Phase phase)
{
    switch (phase) {
    case RevealIn::Phase::waiting: return QStringLiteral("waiting");
    case RevealIn::Phase::entering: return QStringLiteral("entering");
    case RevealIn::Phase::shown: return QStringLiteral("shown");
    }
    return {};
}

RevealIn::RevealIn(QWidget* child, std::chrono::milliseconds delay, std::chrono::milliseconds duration, qreal offset,
                   QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_delay(delay)
    , m_duration(duration)
    , m_offset(offset)
    , m_controller(new AnimatedValue(0, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    m_effect = new TransformEffect(offset, this);
    setGraphicsEffect(m_effect);
    // The effect starts out opaque and unshifted, so without this the child could be painted in
    // place before the first value arrives.
    apply(0);
    connect(m_controller, &AnimatedValue::valueChanged, this, [this](qreal t) { apply(t); });
    connect(m_controller, &AnimatedValue::finished, this, [this] {
        if (m_controller->value() >= 1)
            setPhase(Phase::shown);
    });
}

RevealIn::~RevealIn() = default;

RevealIn* RevealIn::staggered(QWidget* child, int index, QWidget* parent)
{
    // Index 3 waits 3 × 60 = 180 ms; a negative index counts as 0.
    return new RevealIn(child, kStagger * std::max(0, index), kDuration, kOffset, parent);
}

qreal RevealIn::progress() const
{
    return m_controller->value();
}

qreal RevealIn::currentOpacity() const
{
    return m_effect ? m_effect->opacity() : 1.0;
}

qreal RevealIn::currentOffset() const
{
    return m_effect ? m_effect->offset() : 0.0;
}

void RevealIn::finish()
{
    m_delayTimer.cancel();
    // A later first show then does not play the entrance again.
    m_started = true;
    m_controller->jumpTo(1);
    setPhase(Phase::shown);
}

void RevealIn::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (Motion::reduced(this)) {
        m_controller->jumpTo(1);
        setPhase(Phase::shown);
        return;
    }
    // The timer dies with the view, so an entrance removed while it waits
    // never starts.
    m_delayTimer = ProviderScope::schedulerOf(this).after(m_delay, [this] { begin(); });
}

void RevealIn::begin()
{
    if (m_phase != Phase::waiting)
        return;
    setPhase(Phase::entering);
    m_controller->animateTo(1, m_duration, QEasingCurve(QEasingCurve::Linear));
    // A duration of zero or less reports shown at once; if the controller has already reported its
    // end, setPhase() ignores the repeat.
    if (m_duration.count() <= 0)
        setPhase(Phase::shown);
}

void RevealIn::apply(qreal t)
{
    if (!m_effect)
        return;
    const qreal v = std::clamp(Motion::easeOutCubic().valueForProgress(std::clamp(t, 0.0, 1.0)), 0.0, 1.0);
    if (t >= 1) {
        // In place: drop the effect so the child paints directly again, and
        // card shadows inside can reach past this view once more.
        if (graphicsEffect()) {
            // Qt deletes the effect here, which clears m_effect, so later calls return at the top
            // and the accessors give the resting look.
            setGraphicsEffect(nullptr);
            CardShadow::refreshWithin(this);
        }
        return;
    }
    m_effect->setOpacity(v);
    // With an offset of 16, an eased value of 0.75 leaves the child 4 pixels low.
    m_effect->setOffset(m_offset * (1 - v));
}

void RevealIn::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

} // namespace qm
