/*
 * Shows one glyph in a fixed square that lets mouse events through, looking up its colour in the
 * palette at each paint rather than storing it.
 */
#include "core/widgets/kit_icons.h"

#include "core/theme/palette_context.h"

#include <QPainter>

#include <cmath>

namespace qm {

KitIcon::KitIcon(AppIcon icon, qreal size, ColorRole color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(std::move(color))
{
    // Rounded up so that a fractional size is not clipped: 18.5 makes a 19 pixel square, in which
    // the glyph still paints at 18.5.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KitIcon::setIcon(AppIcon icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void KitIcon::setColor(ColorRole color)
{
    m_color = std::move(color);
    update();
}

QColor KitIcon::color() const
{
    return m_color ? m_color(PaletteContext::palette(this)) : PaletteContext::palette(this).inkMuted;
}

QSize KitIcon::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void KitIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintIcon(painter, QRectF(0, 0, m_size, m_size), m_icon, color());
}

} // namespace qm
