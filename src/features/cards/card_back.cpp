/*
 * Draws the face-down side of a card from its deck's style. The constructor puts the icon, label
 * and tagline between two stretches, which centre them in the height, and paintEvent fills only
 * the rounded box behind them. Their colours are worked out from the deck's colour and not from
 * the palette.
 */
#include "features/cards/card_back.h"

#include "core/theme/app_colors.h"
#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qm {

CardBack::CardBack(DeckId deck, QWidget* parent) : CardBack(deck, QString(), parent) {}

// An empty label falls back to the deck's own, which is how the shorter constructor gets it. The
// result is both shown and spoken.
CardBack::CardBack(DeckId deck, const QString& label, QWidget* parent)
    : QWidget(parent), m_deck(deck), m_label(label.isEmpty() ? DeckStyle::of(deck).label : label)
{
    const DeckStyle& style = DeckStyle::of(deck);
    const QColor on = AppColors::onColor(style.color);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new KitIcon(style.icon, 72, ColorRoles::fixed(on), this), 0, Qt::AlignHCenter);
    auto* title = new KitText(m_label, TextRoles::headlineSmall(), ColorRoles::fixed(on), this);
    title->setStyleAdjust([](TextStyle s) { return s.withWeight(700).withLetterSpacing(2); });
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(title);
    auto* tagline = new KitText(style.tagline, TextRoles::bodySmall(), ColorRoles::fixed(AppColors::quietOnColor(style.color, 0.85)), this);
    tagline->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(tagline);
    column->addStretch(1);
    new CardShadow(this, kRadius, [this](const QWidget*) { return shadows(); });
    Accessibility::makeSingleNode(this, QAccessible::Grouping, m_label + QStringLiteral(" card, face down."));
}

// Read by the CardShadow made in the constructor, through its lambda.
std::vector<Shadow> CardBack::shadows() const
{
    return {Shadow{AppColors::withOpacity(DeckStyle::of(m_deck).color, 0.30), QPointF(0, 8), 28}};
}

void CardBack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The radius is the one given to CardShadow, so box and shadow have the same corners.
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, DeckStyle::of(m_deck).color);
}

} // namespace qm
