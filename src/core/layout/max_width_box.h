#pragma once

#include <QMarginsF>
#include <QWidget>

namespace qm {

// Keeps its child to a readable width: the child, at most maxWidth wide, sits
// at the alignment within the box. With a threshold above 0, a window
// narrower than the threshold shows the child at full width.
class MaxWidthBox : public QWidget {
public:
    MaxWidthBox(QWidget* child, qreal maxWidth, Qt::Alignment alignment = Qt::AlignTop | Qt::AlignHCenter,
                qreal threshold = 0, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    qreal maxWidth() const { return m_maxWidth; }
    // The child's width for a box of the given width in a window of the given width.
    static qreal childWidth(qreal boxWidth, qreal windowWidth, qreal maxWidth, qreal threshold);

private:
    QWidget* m_child;
    qreal m_maxWidth;
};

// Widens the left and right insets so that the content between them is at
// most maxWidth wide and centred; below minWidth the insets stay as they are.
QMarginsF centeredPadding(const QMarginsF& insets, qreal width, qreal maxWidth = 720, qreal minWidth = 0);

} // namespace qm
