/*
 * Compares two views of a window: the tree that assistive technology reads and the widgets that
 * Tab can reach. The walk through the tree comes first, because besides reporting nameless
 * controls it collects the objects it met. Each shown and enabled Tab stop is then looked up in
 * that set, and those found are checked for a fitting role.
 */
#include "accessibility_audit.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QScrollBar>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace gallery {

namespace {

// A role left out here has two effects: it may go without a name, and a Tab stop with it is
// reported unless it is a scrolling region.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::ListItem:
    case QAccessible::Cell:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

QString describe(QObject* object)
{
    QString key = object ? object->objectName() : QString();
    QObject* up = object;
    // A nameless part is found by the nearest key above it.
    while (key.isEmpty() && up && (up = up->parent()))
        key = up->objectName().isEmpty() ? QString() : QStringLiteral("in ") + up->objectName();
    // A nameless QLabel below "toolbar" becomes "in toolbar (QLabel)"; with no name anywhere
    // above, it is "? (QLabel)".
    return QStringLiteral("%1 (%2)").arg(key.isEmpty() ? QStringLiteral("?") : key,
                                         QLatin1String(object ? object->metaObject()->className() : "null"));
}

// A named group that holds text too long for its place is a Tab stop so
// that its keys can scroll that text into view.
bool isScrollingRegion(QWidget* w, QAccessibleInterface* node)
{
    if (node->role() != QAccessible::Grouping || node->text(QAccessible::Name).trimmed().isEmpty())
        return false;
    const QList<QAbstractScrollArea*> areas = w->findChildren<QAbstractScrollArea*>();
    return std::any_of(areas.begin(), areas.end(),
                       [](const QAbstractScrollArea* area) { return area->verticalScrollBar()->maximum() > 0; });
}

QString roleName(QAccessible::Role role)
{
    return QStringLiteral("role 0x%1").arg(int(role), 0, 16);
}

void walk(QAccessibleInterface* node, QSet<QObject*>& seen, QStringList& problems)
{
    if (!node || !node->isValid())
        return;
    const QAccessible::State state = node->state();
    // Leaves out the whole subtree, so nothing below a hidden node gets into the set.
    if (state.invisible || state.offscreen)
        return;
    if (QObject* object = node->object())
        seen.insert(object);
    const QAccessible::Role role = node->role();
    if (isControl(role) && node->text(QAccessible::Name).trimmed().isEmpty())
        problems << QStringLiteral("%1: a control (%2) without a name").arg(describe(node->object()), roleName(role));
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), seen, problems);
}

} // namespace

QStringList auditAccessibility(QWidget* window)
{
    QStringList problems;
    QSet<QObject*> seen;
    walk(QAccessible::queryAccessibleInterface(window), seen, problems);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // TabFocus is one bit of StrongFocus and WheelFocus, hence the mask. isVisibleTo asks
        // whether the widget would show with the window, so the window itself need not be on
        // screen.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(window))
            continue;
        // Reported once only: the role of a stop that cannot be reached does not matter.
        if (!seen.contains(w)) {
            problems << QStringLiteral("%1: a Tab stop that assistive technology cannot see").arg(describe(w));
            continue;
        }
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
        if (node && !isControl(node->role()) && !isScrollingRegion(w, node))
            problems << QStringLiteral("%1: a Tab stop that is no control (%2)").arg(describe(w), roleName(node->role()));
    }
    return problems;
}

} // namespace gallery
