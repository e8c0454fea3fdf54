/*
 * Draws the strip under a list and keeps its content centred. The side margins depend on the
 * window's width, so they are worked out again on every resize, always from the original m_insets
 * and not from the margins last set.
 */
#include "features/multiplayer/screens/bottom_bar.h"

#include "core/layout/max_width_box.h"
#include "core/theme/palette_context.h"
#include "core/widgets/layouts.h"
#include "core/widgets/snack_bar.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qm {

BottomBar::BottomBar(qreal maxWidth, QMarginsF insets, ColorRole fill, QWidget* parent)
    : QWidget(parent), m_maxWidth(maxWidth), m_insets(insets), m_fill(std::move(fill))
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_column = columnOf(this, 0, insets.toMargins());
    keepSnackBarsAbove(this);
}

void BottomBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The readable width counts the insets, as the lists above the bar do.
    m_column->setContentsMargins(centeredPadding(m_insets, width(), m_maxWidth).toMargins());
}

void BottomBar::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = PaletteContext::palette(this);
    QPainter painter(this);
    painter.fillRect(rect(), m_fill(palette));
    // Drawn after the fill, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), palette.border);
}

} // namespace qm
