/*
 * Draws a filled rounded rectangle with an outline, ink throughout when inverted.
 */
#include "features/cards/answer_frame.h"

#include "core/theme/app_palette.h"

#include <QPainter>
#include <QPen>

namespace qm {

void paintAnswerFrame(QPainter& painter, const QRectF& rect, qreal radius, const AppPalette& palette, bool inverted,
                      qreal borderWidth)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles its path, so half its width comes off each side to keep the outline inside
    // rect.
    const QRectF box = rect.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setPen(QPen(inverted ? palette.ink : palette.border, borderWidth));
    painter.setBrush(inverted ? palette.ink : palette.surface);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace qm
