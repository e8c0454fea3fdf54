#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace qm {

// Composite views (a tile, a chip, a card, a slide) are one node for
// assistive technology: this gives the view a role and a label and hides the
// nodes of its parts. A selectable node also reports whether it is selected.
struct Accessibility {
    static void makeSingleNode(QWidget* view, QAccessible::Role role, const QString& label);
    static void setSelected(QWidget* view, bool selected);
    static void setLabel(QWidget* view, const QString& label);
    // The value a single node reads after its label (a card's question).
    static void setValue(QWidget* view, const QString& value);
    // Whether the view is a single node (its parts hidden).
    static bool isSingleNode(const QWidget* view);
};

} // namespace qm
