/*
 * Paints a rounded rectangle from two optional colour roles, fill first and outline over it. The
 * roles are kept as functions and called with the widget's palette when a colour is needed.
 */
#include "core/widgets/rounded_box.h"

#include "core/theme/palette_context.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {

RoundedBox::RoundedBox(ColorRole fill, ColorRole border, qreal radius, qreal borderWidth, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_radius(radius), m_borderWidth(borderWidth)
{
}

QColor RoundedBox::fillColor() const
{
    // An empty role gives an invalid colour.
    return m_fill ? m_fill(PaletteContext::palette(this)) : QColor();
}

QColor RoundedBox::borderColor() const
{
    return m_border ? m_border(PaletteContext::palette(this)) : QColor();
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline needs both a border role and a positive width. A width of 2 insets the path by 1,
    // so the stroke covers the outermost 2 px.
    const bool outlined = bool(m_border) && m_borderWidth > 0;
    // The outline is drawn inside the box.
    const qreal inset = outlined ? m_borderWidth / 2 : 0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    if (m_fill)
        painter.fillPath(shape, fillColor());
    if (outlined) {
        painter.setPen(QPen(borderColor(), m_borderWidth));
        painter.drawPath(shape);
    }
}

namespace ColorRoles {

// Multiplies the role's own alpha: 0.5 at opacity 0.4 gives 0.2. The role is called without a
// check, so it must not be empty.
ColorRole withOpacity(ColorRole role, qreal opacity)
{
    return [role = std::move(role), opacity](const AppPalette& palette) {
        QColor color = role(palette);
        color.setAlphaF(float(color.alphaF() * opacity));
        return color;
    };
}

} // namespace ColorRoles

} // namespace qm
