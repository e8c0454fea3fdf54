/*
 * Paints the shadows first and then the widget's own pixmap over them. The list comes from the
 * source callback, which runs again for each bounds calculation as well as each paint; an empty
 * callback gives no shadows.
 */
#include "core/widgets/shadow_effect.h"

#include <QPainter>

#include <cmath>

namespace quill {

ShadowEffect::ShadowEffect(QWidget* owner, qreal cornerRadius, Source shadows)
    : KitEffect(owner), m_owner(owner), m_radius(cornerRadius), m_source(std::move(shadows))
{
}

void ShadowEffect::setShadows(Source shadows)
{
    m_source = std::move(shadows);
    updateBoundingRect();
    update();
}

void ShadowEffect::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

std::vector<Shadow> ShadowEffect::shadows() const
{
    return m_source ? m_source(m_owner) : std::vector<Shadow>{};
}

QRectF ShadowEffect::boundingRectFor(const QRectF& rect) const
{
    QRectF bounds = rect;
    for (const Shadow& s : shadows()) {
        // Bounds must cover the whole blur or it is cut off: a blur radius of 10 gives sigma 6.27
        // and a reach of 19 + 1 = 20 px on each side.
        const qreal sigma = s.blurRadius > 0 ? s.blurRadius * 0.57735 + 0.5 : 0;
        const qreal reach = std::ceil(sigma * 3) + 1;
        bounds |= rect.translated(s.offset).adjusted(-reach, -reach, reach, reach);
    }
    return bounds;
}

void ShadowEffect::draw(QPainter* painter)
{
    if (m_owner)
        paintShadows(*painter, QRectF(m_owner->rect()), m_radius, shadows());
    drawSourceFromPixmap(painter);
}

} // namespace quill
