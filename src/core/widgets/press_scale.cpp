/*
 * Shrinks its content while it is pressed and turns a short press into a tap. An event filter on
 * the view and everything inside it feeds pointerDown(), pointerMove() and pointerUp(), without
 * taking the events from the controls within. setPressed() animates m_value, whose changes reach
 * applyScale(), while m_tapCandidate separately remembers whether the press may still become a
 * tap. Keyboard activation skips the press state and goes straight to runTap().
 */
#include "core/widgets/press_scale.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/motion/transform_effect.h"
#include "core/services/settings_providers.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/provider_scope.h"

#include "qm/errors.h"

#include <QChildEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

namespace {

// Taking the shared pointer by value keeps the service alive in the coroutine until submit() has
// finished.
QCoro::Task<> submitHaptic(std::shared_ptr<HapticService> service)
{
    try {
        co_await service->submit();
    } catch (...) {
        qDebug().noquote() << "haptic failed:" << qm::errorText(std::current_exception());
    }
}

} // namespace

void playSubmitHaptic(const QWidget* context)
{
    qm::ProviderContainer* container = ProviderScope::of(context);
    if (!container)
        return;
    // This catch covers read(); errors from the submission itself are caught inside the coroutine,
    // as they would otherwise end up in a task nobody awaits.
    try {
        // Runs to its end on its own; its failures end in the debug line.
        submitHaptic(container->read(hapticServiceProvider));
    } catch (...) {
        qDebug().noquote() << "haptic failed:" << qm::errorText(std::current_exception());
    }
}

PressScale::PressScale(QWidget* child, std::function<void()> onTap, qreal scale, QWidget* parent)
    : QWidget(parent), m_child(child), m_onTap(std::move(onTap)), m_scale(scale), m_value(new AnimatedValue(1, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // Without an action the view only gives press feedback, so it must not become a stop for the
    // Tab key.
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    // Most tappable areas are rounded boxes; owners with another shape set it.
    FocusRing::attach(this, FocusRing::rounded(16));
    connect(m_value, &AnimatedValue::valueChanged, this, [this](qreal s) { applyScale(s); });
    // This comes after the child is in the layout, so its whole subtree is covered; the view
    // itself is watched too, for presses beside the content and for Hide.
    watch(this);
}

PressScale::~PressScale() = default;

void PressScale::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

qreal PressScale::currentScale() const
{
    return m_value->value();
}

void PressScale::finishAnimation()
{
    m_value->finish();
}

void PressScale::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QWidget* inner : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        watch(inner);
}

bool PressScale::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto* added = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watch(added);
        return false;
    }
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick && type != QEvent::Hide)
        return false;
    if (type == QEvent::Hide) {
        // Only hiding the view itself cancels the press. The release may then never arrive, and
        // the view would stay shrunk; an inner widget that hides changes nothing.
        if (watched == this)
            pointerCancel();
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // An event that a child ignored travels on to its parents: handle it once.
    const SeenEvent seen{int(type), mouse->timestamp(), mouse->globalPosition(), int(mouse->button())};
    // Without this check, a press that an inner control ignored would come again with this view as
    // its target, and pointerDown() would then make it a tap candidate. The innermost widget's
    // verdict has to stand.
    if (m_lastEvent == seen)
        return false;
    m_lastEvent = seen;
    // The watched widget may be any descendant with its own coordinates, so positions are
    // converted through the screen to this view's.
    const QPointF position = mapFromGlobal(mouse->globalPosition());
    switch (type) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click instead of a press; treating
    // both alike lets fast repeated taps all count.
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton)
            pointerDown(position, qobject_cast<QWidget*>(watched));
        break;
    case QEvent::MouseMove:
        pointerMove(position);
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            pointerUp(position);
        break;
    default:
        break;
    }
    return false;
}

void PressScale::pointerDown(const QPointF& position, QWidget* target)
{
    m_start = position;
    // A press that lands on a control of its own (a button, a field) is that
    // control's tap, not the area's.
    m_tapCandidate = m_onTap && (!target || target == this || target->focusPolicy() == Qt::NoFocus);
    // The shrink does not depend on m_tapCandidate: it also shows for a press on an inner control
    // or when no action is set.
    setPressed(true);
}

void PressScale::pointerMove(const QPointF& position)
{
    if (!m_pressed || !m_start)
        return;
    const QPointF d = position - *m_start;
    // The distance counts in every direction. Coming back does not revive the press, because
    // m_pressed is false from then on.
    if (std::hypot(d.x(), d.y()) > kSlop) {
        setPressed(false);
        m_tapCandidate = false;
    }
}

// The haptic answers a press still held at release, even if no tap follows. A tap also needs the
// pointer inside the view, since a move within the slop can still cross the edge. runTap() comes
// last because the action may destroy this view, so no member may be touched after it.
void PressScale::pointerUp(const QPointF& position)
{
    const bool wasPressed = m_pressed;
    if (wasPressed)
        playSubmitHaptic(this);
    setPressed(false);
    const bool tap = m_tapCandidate && rect().contains(position.toPoint());
    m_tapCandidate = false;
    if (tap)
        runTap();
}

void PressScale::pointerCancel()
{
    m_tapCandidate = false;
    setPressed(false);
}

void PressScale::keyPressEvent(QKeyEvent* event)
{
    const bool activate = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeat is left out so that a held key runs the action once.
    if (activate && m_onTap && !event->isAutoRepeat()) {
        event->accept();
        playSubmitHaptic(this);
        runTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PressScale::runTap()
{
    emit tapped();
    // The action is read after tapped() has been emitted, so a listener that calls setOnTap()
    // decides what runs.
    if (m_onTap) {
        // The action may close the page this view is on: keep a copy.
        const auto action = m_onTap;
        action();
    }
}

// Does nothing when the state is unchanged, so a cancel or a release after the pointer wandered
// off neither restarts the animation nor emits pressedChanged() again.
void PressScale::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    m_value->animateTo(pressed ? m_scale : 1.0, Motion::duration(this, kDuration), Motion::easeOutCubic());
    emit pressedChanged(pressed);
}

// The effect exists only while the scale differs from 1, so at rest the view paints directly and
// not through an effect. Qt deletes an installed effect when null is set, so the next press has to
// build a new one. The shadows are refreshed after the removal, and only if there was an effect.
void PressScale::applyScale(qreal scale)
{
    if (scale == 1.0) {
        if (graphicsEffect()) {
            setGraphicsEffect(nullptr);
            CardShadow::refreshWithin(this);
        }
        return;
    }
    if (!m_effect) {
        m_effect = new TransformEffect(0, this);
        setGraphicsEffect(m_effect);
    }
    m_effect->setScale(scale);
}

} // namespace qm
