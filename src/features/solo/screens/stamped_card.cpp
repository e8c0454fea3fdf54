/*
 * Lays out a one-deck cover with a round stamp and a check icon as child widgets at fixed
 * positions. The constructor and sizeHint() derive from the same constants and the same stack
 * size, so a change to one offset must keep both in step.
 */
#include "features/solo/screens/stamped_card.h"

#include "core/theme/app_shadows.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/deck_cover_stack.h"
#include "core/widgets/kit_icons.h"

#include <QPainter>

namespace qm {

namespace {

constexpr qreal kStackHeight = 72;
constexpr qreal kStamp = 30;
constexpr qreal kStampAbove = 8;
constexpr qreal kStampBeyond = 4;

// The round stamp with the check, painted over the stack's corner.
class Stamp : public QWidget {
public:
    // Blank border around the circle, inside the widget's own bounds, because a child widget's
    // painting is clipped to its rectangle.
    static constexpr qreal kMargin = 12;

    explicit Stamp(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("daily_stamp"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(kMargin, kMargin, kStamp, kStamp);
        paintShadows(painter, circle, kStamp / 2, AppShadows::card(this));
        painter.setPen(Qt::NoPen);
        painter.setBrush(PaletteContext::palette(this).surface);
        painter.drawEllipse(circle);
    }
};

} // namespace

StampedCard::StampedCard(DeckId deck, QWidget* parent) : QWidget(parent), m_deck(deck)
{
    setObjectName(QStringLiteral("daily_stamped_card"));
    const QSizeF stack = DeckCoverStack::boxSize(1, kStackHeight);
    auto* covers = new DeckCoverStack({deck}, kStackHeight, this);
    // The cover starts at y = 8 + 12 = 20 and the circle at y = 12, which leaves the circle 8
    // above the cover.
    covers->setGeometry(QRectF(QPointF(0, kStampAbove + Stamp::kMargin), stack).toAlignedRect());
    // The stamp sits over the stack's top-right corner, reaching 8 above it
    // and 4 beyond it; the margin gives its shadow room, so nothing is cut.
    auto* stamp = new Stamp(this);
    // For a stack of width w the circle runs from w - 26 to w + 4. The widget itself starts 12
    // further left to make room for its border.
    const qreal left = stack.width() + kStampBeyond - kStamp;
    stamp->setGeometry(QRectF(left - Stamp::kMargin, 0, kStamp + 2 * Stamp::kMargin,
                              kStamp + 2 * Stamp::kMargin)
                           .toAlignedRect());
    auto* check = new KitIcon(KitIcons::check, 18, ColorRoles::fixed(DeckStyle::of(deck).color), stamp);
    // Centres the icon: 12 + (30 - 18) / 2 = 18 on both axes within the 54-wide stamp.
    check->setGeometry(QRectF(Stamp::kMargin + (kStamp - 18) / 2, Stamp::kMargin + (kStamp - 18) / 2, 18, 18)
                           .toAlignedRect());
    setFixedSize(sizeHint());
}

QSize StampedCard::sizeHint() const
{
    const QSizeF stack = DeckCoverStack::boxSize(1, kStackHeight);
    // The width ends where the stamp widget ends, at w + 4 + 12. The height adds 8 + 24 = 32: 20
    // above the cover and 12 below it.
    return QSizeF(stack.width() + kStampBeyond + Stamp::kMargin,
                  stack.height() + kStampAbove + 2 * Stamp::kMargin)
        .toSize();
}

} // namespace qm
