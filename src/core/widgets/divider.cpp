/*
 * Draws the rule by filling its whole rectangle, asking the colour role for its colour at each
 * paint, so a repaint follows the current palette.
 */
#include "core/widgets/divider.h"

#include "core/theme/palette_context.h"

#include <QPainter>

namespace qm {

Divider::Divider(QWidget* parent)
    : Divider([](const AppPalette& p) { return p.border; }, parent)
{
}

Divider::Divider(ColorRole color, QWidget* parent) : QWidget(parent), m_color(std::move(color))
{
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_color(PaletteContext::palette(this)));
}

} // namespace qm
