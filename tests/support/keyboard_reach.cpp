/*
 * Walks a window with the Tab key as a user would and reports the stops, those out of view, and
 * the overflowing scroll areas that the keyboard did not reach. It sends key events to the focused
 * control and lets the screen settle after each, so the window is left with the focus and scroll
 * positions the walk gave it.
 */
#include "support/keyboard_reach.h"

#include "support/screen_world.h"

#include "core/theme/app_text_styles.h"
#include "core/widgets/keyboard_support.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace qm::test {

namespace {

QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Shown in every scroll area around it; one taller than an area shows at
// least half of the area.
bool shown(const QWidget* control)
{
    const QRect at = inWindow(control);
    if (!inWindow(control->window()).intersects(at))
        return false;
    for (const QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(control))
            continue;
        const QRect view = inWindow(area->viewport());
        if (view.contains(at))
            continue;
        const QRect both = view.intersected(at);
        const bool tall = at.height() > view.height();
        // With a view 300 high, a control 500 high passes once 150 of it show, while one 200 high
        // fails if any part is cut off.
        if (!(tall && both.height() * 2 >= view.height() && both.width() > 0))
            return false;
    }
    return true;
}

bool overflows(const QScrollArea* area)
{
    // A scroll bar's maximum stays 0 while the content fits.
    return area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
}

} // namespace

LargeText::LargeText(QWidget* window, qreal scale)
{
    m_theme.attach(window);
    m_theme.setPlatformTextScale(scale);
    ScreenWorld::settle();
}

LargeText::~LargeText()
{
    // Sets 1.0 rather than the scale from before, so an inner scope does not give an outer one its
    // scale back.
    setCurrentTextScale(1.0);
}

QString describeView(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    // The name may come from an ancestor, but the class is the widget's own: an unnamed
    // QPushButton inside "loginPage" reads "loginPage (QPushButton)".
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty())
            return up->objectName() + QStringLiteral(" (") + QLatin1String(widget->metaObject()->className()) + u')';
    }
    return QLatin1String(widget->metaObject()->className());
}

TabWalk walkTabs(QWidget* window, int limit)
{
    TabWalk walk;
    // The keys work as in the app, whose root view installs them.
    KeyboardSupport::install();
    // Guarded pointers, since a key press may destroy a widget visited earlier; such a stop reads
    // as null below.
    QList<QPointer<QWidget>> visited;
    QWidget* first = KeyboardSupport::firstControl(window);
    if (!first)
        return walk;
    first->setFocus(Qt::TabFocusReason);
    ScreenWorld::settle();
    for (int i = 0; i < limit; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // Focus back on the first control closes the round; the limit ends a walk that does not
        // return there.
        if (!focus || (i > 0 && focus == first))
            break;
        walk.stops << describeView(focus);
        visited << QPointer<QWidget>(focus);
        if (!shown(focus))
            walk.outOfView << describeView(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        ScreenWorld::settle();
    }
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget() || !overflows(area))
            continue;
        // A stop inside is scrolled to, and its Page keys scroll the area.
        bool reached = std::any_of(visited.begin(), visited.end(), [area](const QPointer<QWidget>& stop) {
            return stop && (stop == area || area->widget()->isAncestorOf(stop));
        });
        // A stop around it may scroll it with the arrow keys.
        for (QWidget* stop : std::as_const(visited)) {
            if (reached || !stop || !stop->isAncestorOf(area))
                continue;
            QScrollBar* bar = area->verticalScrollBar();
            // Starts from the top, because a bar already at its end would not move on a Down key
            // that does work.
            bar->setValue(bar->minimum());
            stop->setFocus(Qt::TabFocusReason);
            ScreenWorld::settle();
            QTest::keyClick(stop, Qt::Key_Down);
            ScreenWorld::settle();
            reached = bar->value() > bar->minimum();
        }
        if (!reached)
            walk.unreachable << describeView(area);
    }
    return walk;
}

} // namespace qm::test
