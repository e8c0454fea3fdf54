/*
 * Lays out a glyph and a word in a row and paints the rounded pill behind them. The constructor
 * settles glyph, word and text colour role from the optional decision, while paintEvent asks the
 * same optional again for fill and border. The two choices must stay in step, or the text loses
 * its contrast with the fill.
 */
#include "features/home/widgets/decision_chip.h"

#include "core/theme/app_palette.h"
#include "core/theme/decision_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qm {

namespace {

constexpr AppIcon kEditNote{0xe745};

ColorRole foreground(bool decided)
{
    return decided ? ColorRoles::background() : ColorRoles::inkMuted();
}

} // namespace

DecisionChip::DecisionChip(std::optional<Decision> decision, QWidget* parent) : QWidget(parent), m_decision(decision)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    const bool decided = decision.has_value();
    row->addWidget(new KitIcon(decided ? DecisionStyle::icon(*decision) : kEditNote, 12, foreground(decided)));
    m_label = new KitText(decided ? DecisionStyle::label(*decision).toUpper() : QStringLiteral("DRAFT"),
                          TextRoles::labelSmall(), foreground(decided));
    m_label->setStyleAdjust([](TextStyle style) {
        style.size = 11;
        style.weight = 700;
        return style;
    });
    m_label->setSingleLine(true);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_label->text());
}

QString DecisionChip::label() const
{
    return m_label->text();
}

void DecisionChip::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = PaletteContext::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel comes off each side so that the 1 wide border stays inside the widget. A 60 ×
    // 22 chip paints a 59 × 21 box with radius 10.5, which makes the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(QPen(m_decision ? palette.ink : palette.border, 1));
    painter.setBrush(m_decision ? palette.ink : palette.surfaceAlt);
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace qm
