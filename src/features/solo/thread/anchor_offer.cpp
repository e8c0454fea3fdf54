/*
 * Builds the card that asks whether to pin a subject as the day's problem: the constructor moves
 * the callbacks into the buttons, and paintEvent() draws the outlined background beneath them.
 */
#include "features/solo/thread/anchor_offer.h"
#include "core/widgets/layouts.h"

#include "core/theme/palette_context.h"
#include "core/widgets/buttons.h"
#include "core/widgets/kit_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qm {

AnchorOffer::AnchorOffer(std::function<void()> onAccept, std::function<void()> onDecline, bool hasProblem,
                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("anchor_offer"));
    auto* column = columnOf(this, 8);
    column->setContentsMargins(16, 16, 16, 12);
    column->addWidget(
        new KitText(QStringLiteral("ใช้เรื่องนี้เป็นปัญหาของวันนี้?"), TextRoles::titleSmall(), ColorRoles::ink(), this));
    column->addWidget(new KitText(QStringLiteral("การ์ดทุกใบต่อจากนี้จะส่องเรื่องนี้เรื่องเดียว"), TextRoles::bodySmall(),
                                  ColorRoles::inkMuted(), this));
    auto* accept = filledButton(QStringLiteral("ปักเป็นปัญหาของวันนี้"), std::move(onAccept), this);
    accept->setObjectName(QStringLiteral("anchor_accept"));
    column->addWidget(accept);
    // With no earlier problem there is nothing to go back to, so the second button is not created
    // and onDecline is dropped without being called.
    if (hasProblem) {
        auto* decline = textButton(QStringLiteral("ใช้โจทย์เดิม"), std::move(onDecline), this);
        decline->setObjectName(QStringLiteral("anchor_decline"));
        column->addWidget(decline, 0, Qt::AlignHCenter);
    }
}

void AnchorOffer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    painter.setPen(QPen(palette.ink, 1.5));
    painter.setBrush(palette.surface);
    // The pen is centred on the outline, so the rectangle shrinks by half its width. In a widget
    // 100 wide the outline runs from 0.75 to 99.25 and the stroke covers 0 to 100; unadjusted, its
    // outer half would be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 20, 20);
}

} // namespace qm
