/*
 * Lays its child out at full width and natural height, then shrinks only the drawing through a
 * graphics effect when that height passes the limit. Height, scale and placement all start from
 * childHeightFor, so they agree for a given width. Placement runs again on each resize and on each
 * layout request.
 */
#include "core/widgets/scale_down_box.h"

#include "core/motion/transform_effect.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace qm {

// The child is used without a check, so it must not be null.
ScaleDownBox::ScaleDownBox(QWidget* child, qreal maxHeight, QWidget* parent)
    : QWidget(parent), m_child(child), m_maxHeight(maxHeight)
{
    m_child->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumHeight(int(std::ceil(maxHeight)));
}

int ScaleDownBox::childHeightFor(int width) const
{
    if (m_child->hasHeightForWidth())
        return m_child->heightForWidth(width);
    return m_child->sizeHint().height();
}

qreal ScaleDownBox::scaleForWidth(int width) const
{
    const int natural = childHeightFor(width);
    if (natural <= m_maxHeight || natural <= 0)
        return 1;
    // A limit of 60 and a natural height of 80 give 0.75.
    return m_maxHeight / natural;
}

qreal ScaleDownBox::scale() const
{
    return scaleForWidth(width());
}

int ScaleDownBox::heightForWidth(int width) const
{
    return int(std::ceil(std::min<qreal>(childHeightFor(width), m_maxHeight)));
}

QSize ScaleDownBox::sizeHint() const
{
    const QSize child = m_child->sizeHint();
    // Before the box has a width, the child's preferred width stands in for it.
    return QSize(child.width(), heightForWidth(width() > 0 ? width() : child.width()));
}

QSize ScaleDownBox::minimumSizeHint() const
{
    // A zero minimum lets a layout make the box smaller than its child.
    return QSize(0, 0);
}

void ScaleDownBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

bool ScaleDownBox::event(QEvent* event)
{
    // A child whose text or style changed asks its parent for another height.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // The new height may leave the box at its old size, and then no resize event would place
        // the child.
        place();
    }
    return QWidget::event(event);
}

void ScaleDownBox::place()
{
    // With a box of 60 and a child of 80, the child sits at y = -10 and spans -10 to 70. Scaled by
    // 0.75 about its centre at 30, it is drawn from 0 to 60.
    const int natural = childHeightFor(width());
    const qreal factor = scaleForWidth(width());
    // The child keeps its natural height, centred on the box, so that the
    // shrunk drawing about its centre lands inside the box.
    m_child->setGeometry(0, int(std::lround((height() - natural) / 2.0)), width(), natural);
    if (factor < 1) {
        if (!m_effect) {
            m_effect = new TransformEffect(0, m_child);
            m_child->setGraphicsEffect(m_effect);
        }
        m_effect->setScale(factor);
    } else if (m_effect) {
        // Qt deletes the removed effect, which clears the QPointer, so a later shrink creates a
        // new one.
        m_child->setGraphicsEffect(nullptr);
    }
}

} // namespace qm
