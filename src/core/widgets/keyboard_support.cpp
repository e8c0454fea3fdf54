#include "core/widgets/keyboard_support.h"

#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/overlay_route.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

namespace qm {

namespace {

constexpr const char* kChrome = "quillKeyboardChrome";
constexpr const char* kStart = "quillKeyboardStart";
constexpr const char* kFollowsCursor = "quillKeyboardFollowsCursor";

bool isStart(const QWidget* control)
{
    return control && control->property(kStart).toBool();
}

bool takesTab(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible();
}

// The part of the window that a lost focus belongs to: the top sheet's
// panel, else the router's page, else the window.
QWidget* scopeOf(QWidget* window)
{
    if (OverlayRoute* top = OverlayRoute::topOf(window); top && top->panel())
        return top->panel();
    if (Router* router = Router::of(window->focusWidget() ? window->focusWidget() : window)) {
        if (QWidget* page = router->currentPage(); page && page->window() == window)
            return page;
    }
    return window;
}

QWidget* findByKey(QWidget* scope, const QString& key)
{
    for (QWidget* w : scope->findChildren<QWidget*>(key)) {
        if (takesTab(w))
            return w;
    }
    return nullptr;
}

QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The part of the area's viewport, in window coordinates, that no view
// stacked above it covers: a button bar floating over the bottom of a page,
// a header over its top. Views that let the mouse through (rings, the
// announcer) and views over the whole viewport (a sheet's scrim) are no bars.
QRect uncoveredPart(const QScrollArea* area)
{
    QRect clear = inWindow(area->viewport());
    const QWidget* window = area->window();
    for (const QWidget* branch = area; branch && branch != window; branch = branch->parentWidget()) {
        const QObjectList& siblings = branch->parentWidget()->children();
        // Later children are drawn above the earlier ones.
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(branch)) + 1; i < siblings.size(); ++i) {
            auto* w = qobject_cast<QWidget*>(siblings[i]);
            if (!w || w->isWindow() || !w->isVisible() || w->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            const QRect bar = inWindow(w);
            if (!bar.intersects(clear))
                continue;
            if (bar.top() > clear.top() && bar.bottom() >= clear.bottom())
                clear.setBottom(bar.top() - 1);
            else if (bar.top() <= clear.top() && bar.bottom() < clear.bottom())
                clear.setTop(bar.bottom() + 1);
        }
    }
    return clear;
}

constexpr int kXMargin = 16;
constexpr int kYMargin = 24;

// Brings the view in by its top within the area, and leaves it where it is
// while its top is in sight.
void ensureTopVisible(QScrollArea* area, QWidget* view)
{
    const QRect clear = uncoveredPart(area);
    const int top = inWindow(view).top();
    if (top < clear.top() || top + kYMargin > clear.bottom())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + top - clear.top() - kYMargin);
}

// A page brought to the user (a form's new page, a stage): shown from its
// top, not scrolled past the header of the screen it opens in.
void ensurePageVisible(QWidget* page)
{
    for (QWidget* p = page->parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (area && area->widget() && area->widget()->isAncestorOf(page))
            ensureTopVisible(area, page);
    }
}

// Shows the part of the control (all of it when none is given) in every
// scroll area around it, clear of what floats over them.
void ensureVisible(QWidget* control, std::optional<QRect> part = std::nullopt)
{
    for (QWidget* p = control->parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (!(area && area->widget() && area->widget()->isAncestorOf(control)))
            continue;
        if (part) {
            const QPoint centre = control->mapTo(area->widget(), part->center());
            area->ensureVisible(centre.x(), centre.y(), kXMargin, part->height() / 2 + kYMargin);
        } else if (control->height() + 2 * kYMargin > area->viewport()->height()) {
            // Taller than the area, it is brought in by its top: Qt would
            // scroll it to its middle.
            ensureTopVisible(area, control);
            continue;
        } else {
            area->ensureWidgetVisible(control, kXMargin, kYMargin);
        }
        // Then clear of what floats over the area.
        const QRect clear = uncoveredPart(area);
        const QRect shown = part ? part->translated(control->mapTo(control->window(), QPoint(0, 0))) : inWindow(control);
        QScrollBar* bar = area->verticalScrollBar();
        if (shown.bottom() + kYMargin > clear.bottom() && shown.height() + 2 * kYMargin <= clear.height())
            bar->setValue(bar->value() + shown.bottom() + kYMargin - clear.bottom());
        else if (shown.top() - kYMargin < clear.top())
            bar->setValue(bar->value() - (clear.top() - shown.top() + kYMargin));
    }
}

// Where the text cursor of a multi-line field stands, in the field.
std::optional<QRect> cursorOf(const QWidget* field)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return QRect(plain->viewport()->mapTo(field, plain->cursorRect().topLeft()), plain->cursorRect().size());
    if (const auto* rich = qobject_cast<const QTextEdit*>(field))
        return QRect(rich->viewport()->mapTo(field, rich->cursorRect().topLeft()), rich->cursorRect().size());
    return std::nullopt;
}

// The line being typed in the focused field stays in view as the field
// grows past the bottom of its page.
void keepCursorInView(QWidget* field)
{
    QMetaObject::invokeMethod(
        field,
        [field] {
            if (field->hasFocus())
                if (const std::optional<QRect> cursor = cursorOf(field))
                    ensureVisible(field, cursor);
        },
        Qt::QueuedConnection);
}

// The scroll area the focus is in that can scroll, else the page's first.
QScrollArea* scrollAreaFor(QWidget* focus)
{
    for (QWidget* p = focus; p; p = p->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(p);
        if (area && area->verticalScrollBar()->maximum() > 0)
            return area;
    }
    for (QScrollArea* area : focus->window()->findChildren<QScrollArea*>()) {
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
            return area;
    }
    return nullptr;
}

// Runs once, when the view is next shown.
class OnFirstShow : public QObject {
public:
    OnFirstShow(QWidget* view, std::function<void()> run) : QObject(view), m_run(std::move(run))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_run) {
            watched->removeEventFilter(this);
            const std::function<void()> run = std::exchange(m_run, nullptr);
            deleteLater();
            run();
        }
        return false;
    }

private:
    std::function<void()> m_run;
};

QCoro::Task<> runBack(QPointer<Router> router)
{
    try {
        if (router)
            co_await router->back();
    } catch (...) {
        qDebug().noquote() << "back navigation failed:" << qm::errorText(std::current_exception());
    }
}

QCoro::Task<> runDismiss(QPointer<OverlayRoute> route)
{
    try {
        if (route)
            co_await route->maybeClose();
    } catch (...) {
        qDebug().noquote() << "sheet dismissal failed:" << qm::errorText(std::current_exception());
    }
}

} // namespace

KeyboardSupport::KeyboardSupport(QObject* parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &KeyboardSupport::onFocusChanged);
}

KeyboardSupport& KeyboardSupport::instance()
{
    static KeyboardSupport* support = [] {
        auto* s = new KeyboardSupport(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(s);
        return s;
    }();
    return *support;
}

void KeyboardSupport::install()
{
    instance();
}

void KeyboardSupport::returnFocus(QWidget* window, const QString& key)
{
    if (!window)
        return;
    instance().focusKeyOrFirst(window, scopeOf(window), key, nullptr);
}

void KeyboardSupport::focusKeyOrFirst(QWidget* window, QWidget* scope, const QString& key, QWidget* movedTo)
{
    m_wish.reset();
    if (!key.isEmpty()) {
        if (QWidget* same = findByKey(scope, key)) {
            same->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QWidget* current = QApplication::focusWidget();
    // Where Qt moved a lost focus on (the next control in the chain, often
    // the page's way out) is no place the page chose.
    if (!(current && current != movedTo && takesTab(current) && scope->isAncestorOf(current)))
        focusFirstControl(scope);
    if (!key.isEmpty()) {
        current = QApplication::focusWidget();
        m_wish = Wish{window, key, current && takesTab(current) ? current : nullptr, scope};
    }
}

bool KeyboardSupport::editsText(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

void KeyboardSupport::markChrome(QWidget* view)
{
    view->setProperty(kChrome, true);
}

bool KeyboardSupport::isChrome(const QWidget* control)
{
    for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->property(kChrome).toBool())
            return true;
    }
    return false;
}

void KeyboardSupport::markStart(QWidget* control)
{
    control->setProperty(kStart, true);
}

QWidget* KeyboardSupport::firstControl(const QWidget* page)
{
    if (!page)
        return nullptr;
    QWidget* firstChrome = nullptr;
    QWidget* first = nullptr;
    // The focus chain is the Tab order.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !takesTab(w) || !w->isVisibleTo(page))
            continue;
        if (isStart(w))
            return w;
        if (isChrome(w)) {
            if (!firstChrome)
                firstChrome = w;
        } else if (!first) {
            first = w;
        }
    }
    return first ? first : firstChrome;
}

bool KeyboardSupport::focusFirstControl(QWidget* page)
{
    instance().m_wish.reset();
    QWidget* first = firstControl(page);
    if (!first) {
        if (page)
            instance().m_wish = Wish{page->window(), QString(), nullptr, page};
        return false;
    }
    first->setFocus(Qt::OtherFocusReason);
    if (!isStart(first))
        instance().m_wish = Wish{page->window(), QString(), first, page};
    return true;
}

void KeyboardSupport::bringToUser(QWidget* view, const QString& spoken)
{
    if (!view)
        return;
    // Made before its page is shown (the first page of a form being built),
    // or in a page the user has left: brought once it shows, in the window
    // it shows in, and never while it is out of sight.
    if (!view->isVisible()) {
        new OnFirstShow(view, [view, spoken] { bringToUser(view, spoken); });
        return;
    }
    Accessibility::announce(view, spoken);
    // Queued: the view was just added, its page lays out first.
    QMetaObject::invokeMethod(
        view,
        [view] {
            if (!view->isVisible())
                return;
            ensurePageVisible(view);
            instance().m_wish.reset();
            if (QWidget* first = firstControl(view))
                first->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void KeyboardSupport::keepTabOrder(QWidget* view)
{
    QWidget* window = view->window();
    // The window's views in tree order (findChildren goes depth first).
    QWidget* before = nullptr;
    QList<QWidget*> inside;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow())
            continue;
        if (view->isAncestorOf(w))
            inside << w;
        else if (inside.isEmpty())
            before = w;
    }
    for (QWidget* w : std::as_const(inside)) {
        if (before)
            QWidget::setTabOrder(before, w);
        before = w;
    }
}

bool KeyboardSupport::standsInForContent() const
{
    return m_wish && m_wish->standIn && !isStart(m_wish->standIn);
}

void KeyboardSupport::goBack(QWidget* context)
{
    if (!context)
        return;
    if (OverlayRoute* top = OverlayRoute::topOf(context)) {
        if (top->isDismissible())
            runDismiss(top);
        return;
    }
    Router* router = Router::of(context);
    if (!router) {
        for (QWidget* w : context->window()->findChildren<QWidget*>()) {
            if ((router = Router::of(w)))
                break;
        }
    }
    if (router && router->canPop()) {
        runBack(router);
        return;
    }
    // A page at the bottom of its stack that offers a way back (a lobby's
    // leave, a flow's close) takes Escape as a press of it.
    QWidget* page = router && router->currentPage() ? router->currentPage() : context->window();
    for (const QString& key : {QStringLiteral("page_back"), QStringLiteral("page_close")}) {
        for (auto* leading : page->findChildren<QAbstractButton*>(key)) {
            if (leading->isVisible() && leading->isEnabled()) {
                leading->click();
                return;
            }
        }
    }
}

bool KeyboardSupport::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (auto* shown = qobject_cast<QWidget*>(watched); shown && m_wish)
            onShown(shown);
        break;
    case QEvent::EnabledChange:
        // A control shown disabled (a field waiting for its phase) counts
        // as shown once it can take the focus.
        if (auto* enabled = qobject_cast<QWidget*>(watched); enabled && m_wish && enabled->isEnabled()
            && enabled->isVisible())
            onShown(enabled);
        break;
    case QEvent::MouseButtonPress:
        // A press on a control is the user choosing where to be; a press
        // on the page around the controls leaves the wanted focus wanted.
        if (auto* pressed = qobject_cast<QWidget*>(watched); pressed && m_wish && (pressed->focusPolicy() & Qt::ClickFocus))
            m_wish.reset();
        break;
    case QEvent::Polish:
        // A scroll area is a frame around controls, not a control; the
        // Page keys scroll it instead.
        if (auto* area = qobject_cast<QScrollArea*>(watched)) {
            area->setFocusPolicy(Qt::NoFocus);
        } else if (auto* w = qobject_cast<QWidget*>(watched); w && (editsText(w) || Accessibility::wantsLabel(w))) {
            Accessibility::nameFromLabel(w);
        }
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w->focusPolicy() & Qt::TabFocus) && !editsText(w)
            && !FocusRing::of(w) && !w->isWindow() && !qobject_cast<QScrollArea*>(w)) {
            // A control made without the kit's ring still shows the one look.
            FocusRing::attach(w, FocusRing::rounded(12));
        }
        break;
    case QEvent::KeyPress: {
        auto* target = qobject_cast<QWidget*>(watched);
        // Key events travel up the parents; act once, where they start.
        QWidget* focus = QApplication::focusWidget();
        if (!target || (focus ? target != focus : !target->isWindow()))
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            m_wish.reset(); // the user moves on
            m_tab = Tab{target, key->key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier)};
            // A Tab that a control kept moved no focus.
            QMetaObject::invokeMethod(this, [this] { m_tab.reset(); }, Qt::QueuedConnection);
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            if (auto* button = qobject_cast<QAbstractButton*>(target); button && button->isEnabled()) {
                if (!key->isAutoRepeat())
                    button->click();
                return true;
            }
            break;
        }
        if (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier) {
            // Handled as Escape from here on, so a control that moves the
            // focus with the arrows cannot take it.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &escape);
            return true;
        }
        if ((key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) && modifiers == Qt::NoModifier
            && !editsText(target) && !qobject_cast<QAbstractItemView*>(target)) {
            if (QScrollArea* area = scrollAreaFor(target)) {
                area->verticalScrollBar()->triggerAction(key->key() == Qt::Key_PageDown
                                                             ? QAbstractSlider::SliderPageStepAdd
                                                             : QAbstractSlider::SliderPageStepSub);
                return true;
            }
        }
        break;
    }
    case QEvent::Resize:
        // A field that grows with its text (the layout gives it its new
        // height after the key).
        if (auto* field = qobject_cast<QWidget*>(watched); field && field->hasFocus() && cursorOf(field))
            keepCursorInView(field);
        break;
    case QEvent::FocusIn: {
        auto* control = qobject_cast<QWidget*>(watched);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(control); plain && !plain->property(kFollowsCursor).toBool()) {
            plain->setProperty(kFollowsCursor, true);
            connect(plain, &QPlainTextEdit::cursorPositionChanged, plain, [plain] { keepCursorInView(plain); });
        }
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason;
        // The focus the program places is shown whatever the input; a
        // control the mouse pressed is in view already.
        if (!control || !(byKeyboard || reason == Qt::OtherFocusReason))
            break;
        // After the layout of a page that has just been built settles.
        QMetaObject::invokeMethod(
            control,
            [control] {
                if (control->hasFocus())
                    ensureVisible(control);
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return false;
}

void KeyboardSupport::onShown(QWidget* shown)
{
    if (shown->window() != m_wish->window)
        return;
    if (!m_wish->key.isEmpty() && shown->objectName() == m_wish->key) {
        const Wish wish = *std::exchange(m_wish, std::nullopt);
        QWidget* current = QApplication::focusWidget();
        // Queued: the control is shown, but its page may still be.
        if (!current || current == wish.standIn || !takesTab(current)) {
            // Unless the focus was put somewhere else meanwhile.
            QMetaObject::invokeMethod(
                shown,
                [shown, was = QPointer<QWidget>(current)] {
                    QWidget* now = QApplication::focusWidget();
                    if (takesTab(shown) && (now == was || !now || !takesTab(now)))
                        shown->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    const bool inScope = m_wish->scope && (shown == m_wish->scope || m_wish->scope->isAncestorOf(shown));
    if ((!m_wish->standIn || standsInForContent()) && inScope && !m_focusScopeQueued) {
        // Once the burst of a page's views being shown is over.
        m_focusScopeQueued = true;
        QMetaObject::invokeMethod(this, &KeyboardSupport::focusWaitingScope, Qt::QueuedConnection);
    }
}

void KeyboardSupport::focusWaitingScope()
{
    m_focusScopeQueued = false;
    if (!m_wish || !m_wish->scope || !m_wish->scope->isVisible())
        return;
    const bool lending = standsInForContent();
    if (m_wish->standIn && !lending)
        return;
    QWidget* current = QApplication::focusWidget();
    // The focus was put on a control meanwhile.
    if (current && current != m_wish->standIn && takesTab(current)) {
        if (m_wish->key.isEmpty())
            m_wish.reset();
        return;
    }
    QWidget* first = firstControl(m_wish->scope);
    // A stand-in of the content gives way only to the control to start in.
    if (!first || first == m_wish->standIn || (lending && isChrome(first))
        || (lending && !isChrome(m_wish->standIn) && !isStart(first)))
        return;
    first->setFocus(Qt::OtherFocusReason);
    if (m_wish->key.isEmpty() && isStart(first))
        m_wish.reset();
    else
        m_wish->standIn = first;
}

void KeyboardSupport::sayPassedOver(QWidget* from, QWidget* to, bool back)
{
    // A control that cannot be pressed yet takes no Tab stop; it is heard on
    // the way past, with what it waits for, rather than never.
    QStringList said;
    for (QWidget* w = back ? from->previousInFocusChain() : from->nextInFocusChain(); w && w != to && w != from;
         w = back ? w->previousInFocusChain() : w->nextInFocusChain()) {
        if (w->isWindow() || w->window() != from->window() || w->isEnabled() || !w->isVisible()
            || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        const QString reason = Accessibility::disabledReason(w);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        if (!reason.isEmpty() && node)
            said << node->text(QAccessible::Name) + QStringLiteral(", unavailable. ") + reason;
    }
    if (!said.isEmpty())
        Accessibility::announce(to, said.join(u' '));
}

void KeyboardSupport::onFocusChanged(QWidget* old, QWidget* now)
{
    if (const std::optional<Tab> tab = std::exchange(m_tab, std::nullopt); tab && tab->from == old && old && now)
        sayPassedOver(old, now, tab->back);
    // Whatever the input: a click that rebuilt its stage wants the new
    // stage as much as a key press does, and the way out that Qt moves a
    // lost focus on to would take the next Space.
    if (!old)
        return;
    QWidget* window = old->window();
    // The window only lost the activation: its focus stays where it was.
    // (A control deleted while focused can leave the window pointing at it
    // too, but the window is still the active one.)
    if (!now && window->focusWidget() == old && QApplication::activeWindow() != window)
        return;
    // A control turned off while focused (a button busy with its save) is
    // lost as one hidden is: Qt hands its focus on to the next stop.
    const bool lost = !now || !(now->focusPolicy() & Qt::TabFocus) || !old->isVisible() || !old->isEnabled();
    if (!lost)
        return;
    // The focus only passed through where Qt moved it on (the next button
    // turned off in the same change): the control lost first is the one the
    // user was on.
    if (m_lost && m_lost->window == window && m_lost->movedTo == old) {
        m_lost->movedTo = now;
        return;
    }
    // A stand-in lost is no control the user was on: what it stood in for
    // is still wanted.
    const bool standIn = m_wish && m_wish->standIn == old;
    m_lost = LostFocus{window, scopeOf(window), now, standIn ? m_wish->key : old->objectName()};
    if (!m_restoreQueued) {
        m_restoreQueued = true;
        QMetaObject::invokeMethod(this, &KeyboardSupport::restoreFocus, Qt::QueuedConnection);
    }
}

void KeyboardSupport::restoreFocus()
{
    m_restoreQueued = false;
    const std::optional<LostFocus> lost = std::exchange(m_lost, std::nullopt);
    if (!lost || !lost->window)
        return;
    QWidget* current = QApplication::focusWidget();
    // The focus was put somewhere on purpose meanwhile.
    if (current && current != lost->movedTo && takesTab(current))
        return;
    QWidget* scope = scopeOf(lost->window);
    if (lost->scope && lost->scope->isVisible() && (scope == lost->window || !scope->isVisible()))
        scope = lost->scope;
    focusKeyOrFirst(lost->window, scope, lost->key, lost->movedTo);
}

} // namespace qm
