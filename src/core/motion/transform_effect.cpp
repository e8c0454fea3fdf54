/*
 * Paints a widget's rendered pixmap with an opacity, a vertical shift and a scale about its
 * centre. Setters ignore a value equal to the current one; a real change goes through changed(),
 * which schedules a repaint, and draw() then applies the three stored values together.
 */
#include "core/motion/transform_effect.h"

#include "core/widgets/card_shadow.h"

#include <QPainter>

#include <algorithm>

namespace qm {

void KitEffect::drawSourceFromPixmap(QPainter* painter)
{
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (!pixmap.isNull())
        painter->drawPixmap(origin, pixmap);
}

TransformEffect::TransformEffect(qreal maxOffset, QObject* parent) : KitEffect(parent), m_maxOffset(maxOffset) {}

void TransformEffect::setOpacity(qreal opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    changed();
}

void TransformEffect::setOffset(qreal offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    changed();
}

void TransformEffect::setScale(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    changed();
}

void TransformEffect::changed()
{
    update();
    // Shadows of cards inside are painted by their surface: they move too.
    CardShadow::refreshWithin(qobject_cast<QWidget*>(parent()));
}

QRectF TransformEffect::boundingRectFor(const QRectF& rect) const
{
    // Only the bottom edge moves: a maximum of 16 makes the rectangle 16 taller, room for the
    // shifted drawing. A negative maximum adds nothing.
    return rect.adjusted(0, 0, 0, std::max<qreal>(0, m_maxOffset));
}

void TransformEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0)
        return;
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    // Device pixels back to logical size: 200 pixels at ratio 2 are 100 wide.
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QRectF source(QPointF(origin), size);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(0, m_offset);
    if (m_scale != 1) {
        const QPointF centre = source.center();
        // Moving the origin to the centre before scaling keeps that point fixed.
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
    }
    painter->drawPixmap(source.topLeft(), pixmap);
    painter->restore();
}

} // namespace qm
