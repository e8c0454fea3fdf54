/*
 * Shows a panel above its window behind a black scrim and answers the awaiting caller when it
 * closes. open() moves the focus inside and animates the presence from 0 to 1; each change of that
 * value places the panel and repaints the scrim. Escape and a tap on the scrim go through
 * maybeClose(), which asks the guards first, while close() asks nobody: it completes the result,
 * gives the focus back and animates out before the route is deleted.
 */
#include "core/widgets/overlay_route.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QPainter>

namespace qm {

namespace {

constexpr const char* kRouteProperty = "quillOverlayRoute";

QList<OverlayRoute*> routesOf(const QWidget* window)
{
    QList<OverlayRoute*> routes;
    if (!window)
        return routes;
    for (QObject* child : window->children()) {
        // qobject_cast, not a static one: a route being destroyed is a plain
        // QWidget by then, and focus moving out of it still asks for the routes.
        if (auto* route = qobject_cast<OverlayRoute*>(child); route && route->property(kRouteProperty).toBool())
            routes << route;
    }
    return routes;
}

} // namespace

// The route becomes a child of the context's window, not of the context, so it covers the whole
// window. The filter put on the window here follows its resizes; the application-wide one for
// focus comes only with open().
OverlayRoute::OverlayRoute(QWidget* context, bool dismissible, std::chrono::milliseconds enter,
                           std::chrono::milliseconds exit)
    : QWidget(context ? context->window() : nullptr)
    , m_window(context ? context->window() : nullptr)
    , m_dismissible(dismissible)
    , m_enter(enter)
    , m_exit(exit)
    , m_presence(new AnimatedValue(0, this))
{
    setProperty(kRouteProperty, true);
    // It holds the focus when its panel has nothing to focus, but is no Tab
    // stop: Tab cycles through the panel (focusNextPrevChild).
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    if (m_window) {
        setGeometry(m_window->rect());
        m_window->installEventFilter(this);
    }
    connect(m_presence, &AnimatedValue::valueChanged, this, [this](qreal p) {
        layoutPanel(p);
        update();
    });
    connect(m_presence, &AnimatedValue::finished, this, [this] {
        // The enter animation finishes here too; only the end of the exit deletes the route.
        if (m_closing)
            deleteLater();
    });
}

OverlayRoute::~OverlayRoute()
{
    qApp->removeEventFilter(this);
    // Destroyed without an answer (its window closed): the awaiting caller
    // gets none.
    m_result.complete(std::nullopt);
}

// Reparenting hides the panel, which is why open() shows it again. Set it before open(), which
// looks for the first focus stop in it.
void OverlayRoute::setPanel(QWidget* panel)
{
    m_panel = panel;
    panel->setParent(this);
}

void OverlayRoute::open()
{
    // Noted before the focus moves into the route. The object name is kept beside the pointer, so
    // close() can still find a successor if the widget itself is gone.
    m_previousFocus = QApplication::focusWidget();
    m_previousFocusKey = m_previousFocus ? m_previousFocus->objectName() : QString();
    layoutPanel(0);
    show();
    raise();
    if (m_panel)
        m_panel->show();
    // FocusIn is delivered to the widget that gains the focus, so only a filter on the application
    // sees it for widgets outside the route.
    qApp->installEventFilter(this);
    QWidget* first = nullptr;
    if (m_panel) {
        for (QWidget* w : m_panel->findChildren<QWidget*>()) {
            if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(this) && w->isEnabled()) {
                first = w;
                break;
            }
        }
    }
    if (!first && m_panel) {
        // A panel of text alone (a how-to sheet) holds the focus itself and
        // reads its whole text, so that all of it reaches a screen reader.
        QStringList lines;
        for (const KitText* text : m_panel->findChildren<KitText*>()) {
            if (text->isVisibleTo(m_panel) && !text->text().trimmed().isEmpty())
                lines << text->text().trimmed();
        }
        // A description the caller has set is kept.
        if (m_panel->accessibleDescription().isEmpty())
            m_panel->setAccessibleDescription(lines.join(u'\n'));
        m_panel->setFocusPolicy(Qt::StrongFocus);
        first = m_panel;
    }
    (first ? first : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
    m_presence->animateTo(1, Motion::duration(this, m_enter), Motion::easeOutCubic());
}

void OverlayRoute::close(Result result)
{
    if (m_closing)
        return;
    // Set before anything is told of the closing, so a slot of closing() that calls close() again
    // returns at once and the first result stands.
    m_closing = true;
    emit closing();
    qApp->removeEventFilter(this);
    m_result.complete(std::move(result));
    if (m_previousFocus && m_previousFocus->isVisible()) {
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    } else if (m_window && FocusRing::keyboardInUse()) {
        // The control that opened the route was rebuilt meanwhile (or is
        // about to be, by what the route answered): its successor of the
        // same key takes the focus back.
        KeyboardSupport::returnFocus(m_window, m_previousFocusKey);
    }
    // While it fades out, clicks already reach the page below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto exit = Motion::duration(this, m_exit);
    // With no exit animation the route is hidden at once, since deleteLater() waits for the event
    // loop.
    if (exit.count() <= 0) {
        hide();
        deleteLater();
        return;
    }
    m_presence->animateTo(0, exit, Motion::easeOutCubic());
}

void OverlayRoute::setCloseGuard(CloseGuard guard)
{
    m_guard = std::move(guard);
}

QCoro::Task<bool> OverlayRoute::maybeClose()
{
    // One question at a time: a second Escape while a guard is still waiting for its answer gets
    // false and asks nothing.
    if (m_closing || m_asking)
        co_return false;
    QPointer<OverlayRoute> self(this);
    m_asking = true;
    bool allowed = true;
    try {
        if (m_guard) {
            // A copy held by the coroutine, so the guard outlives its own wait even if the route
            // is destroyed or given another guard meanwhile.
            const CloseGuard guard = m_guard;
            allowed = co_await guard();
        }
        if (allowed && self && m_panel) {
            for (qm::PopGuard* popGuard : m_panel->findChildren<qm::PopGuard*>()) {
                allowed = co_await popGuard->allows();
                if (!self || !allowed)
                    break;
            }
        }
    } catch (...) {
        qDebug().noquote() << "overlay close guard failed:" << qm::errorText(std::current_exception());
        // A guard that throws counts as a refusal: the route stays open.
        allowed = false;
    }
    // The route may have been destroyed during a wait, so no member is touched before this check.
    if (!self)
        co_return false;
    m_asking = false;
    if (!allowed)
        co_return false;
    close(std::nullopt);
    co_return true;
}

void OverlayRoute::dismissFromUser()
{
    // The route is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the first suspension. Nobody
    // awaits this task, so errors are logged here.
    [](QPointer<OverlayRoute> route) -> QCoro::Task<> {
        try {
            if (route)
                co_await route->maybeClose();
        } catch (...) {
            qDebug().noquote() << "overlay dismissal failed:" << qm::errorText(std::current_exception());
        }
    }(QPointer<OverlayRoute>(this));
}

OverlayRoute* OverlayRoute::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kRouteProperty).toBool())
            return const_cast<OverlayRoute*>(static_cast<const OverlayRoute*>(w));
    }
    return nullptr;
}

OverlayRoute* OverlayRoute::topOf(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    const QList<OverlayRoute*> routes = routesOf(widget->window());
    // raise() moves a widget to the end of its parent's children, so the last route is the
    // topmost. Closing ones are skipped, which lets the route below hold the focus again.
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        if (!(*it)->isClosing())
            return *it;
    }
    return nullptr;
}

qreal OverlayRoute::presence() const
{
    return m_presence->value();
}

void OverlayRoute::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The toolkit's modal barrier: black at 54 %.
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.54 * 255 * m_presence->value())));
}

void OverlayRoute::mousePressEvent(QMouseEvent* event)
{
    // Accepted so that the press does not travel on to the window under the scrim.
    event->accept();
    m_scrimPressed = m_panel && !m_panel->geometry().contains(event->position().toPoint());
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A tap on the scrim: pressed and let go outside the panel.
    const bool outside = m_panel && !m_panel->geometry().contains(event->position().toPoint());
    // Both ends must lie outside the panel: a drag that starts inside it and ends on the scrim
    // does not dismiss.
    if (m_scrimPressed && outside && m_dismissible)
        dismissFromUser();
    m_scrimPressed = false;
}

void OverlayRoute::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted even when the route is not dismissible, so Escape does not act on the page
        // behind it.
        event->accept();
        if (m_dismissible)
            dismissFromUser();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayRoute::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        // Placed at the current presence, so a resize in the middle of an animation does not make
        // the panel jump.
        layoutPanel(m_presence->value());
        return false;
    }
    // Keyboard focus stays inside the top route while it is open.
    if (event->type() == QEvent::FocusIn && !m_closing && topOf(this) == this) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == window() && w != this && !isAncestorOf(w)) {
            // Queued so that the focus change under way ends first; by then the route may be
            // closing or gone, hence the check inside.
            QMetaObject::invokeMethod(
                this, [self = QPointer<OverlayRoute>(this)] {
                    if (self && !self->isClosing())
                        self->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

// A widget in the panel passes Tab up through its parents, so this override decides for all those
// that do not handle it themselves.
bool OverlayRoute::focusNextPrevChild(bool next)
{
    // Tab cycles through the panel only.
    if (!m_panel)
        return false;
    QList<QWidget*> chain;
    for (QWidget* w : m_panel->findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            chain << w;
    }
    // Reported as handled, so the focus stays where it is instead of leaving for the page.
    if (chain.isEmpty())
        return true;
    QWidget* current = QApplication::focusWidget();
    int index = int(chain.indexOf(current));
    // Wraps at both ends: with 3 stops, back from 0 gives (0 - 1 + 3) % 3 = 2. When the focus is
    // on none of them, as when the route itself holds it, either direction starts at the first.
    index = index < 0 ? 0 : (index + (next ? 1 : -1) + int(chain.size())) % int(chain.size());
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace qm
