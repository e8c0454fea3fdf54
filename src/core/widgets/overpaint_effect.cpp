/*
 * Widens the area the effect may draw in, then runs the optional callback between save() and
 * restore(), so its pen, clip or transform cannot leak into the view's own picture.
 */
#include "core/widgets/overpaint_effect.h"

#include <QPainter>

namespace qm {

OverpaintEffect::OverpaintEffect(QMarginsF margins, Paint paint, QObject* parent)
    : KitEffect(parent), m_margins(margins), m_paint(std::move(paint))
{
}

QRectF OverpaintEffect::boundingRectFor(const QRectF& rect) const
{
    return rect.marginsAdded(m_margins);
}

void OverpaintEffect::draw(QPainter* painter)
{
    if (m_paint) {
        painter->save();
        m_paint(*painter);
        painter->restore();
    }
    drawSourceFromPixmap(painter);
}

} // namespace qm
