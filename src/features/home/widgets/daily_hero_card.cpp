/*
 * Builds a tappable card with a column of text on the left and a small turned drawing of the
 * deck's card on the right. The constructor fixes one colour from the deck, and the box, the text
 * colour, the shadow and the cover's tint all follow from it. The box paints the background and
 * keeps the cover in place when resized, while the cover paints itself through a graphics effect.
 * A press wrapper holds the box and fills the outer widget.
 */
#include "features/home/widgets/daily_hero_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_shadows.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/overpaint_effect.h"
#include "core/widgets/press_scale.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

namespace {

constexpr qreal kRadius = 28;
// The drawn card is centred in the cover box, which leaves 18 px at each side and 10 px above and
// below before it is turned.
constexpr QSizeF kCoverBox(140, 156);
constexpr QSizeF kCoverCard(104, 136);
// The colour when no deck is given. coverStyle() falls back to the same deck, so colour and
// drawing agree.
const QColor kSeeColor = DeckStyle::of(DeckId::see).color;
// Taken from the light palette whatever the theme, because the card behind the tagline is always
// filled white.
const QColor kTaglineColor = AppPalette::light().inkMuted;

// Text cut to at most `lines` lines with an ellipsis, drawn from the top of
// the rectangle.
void drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style, int lines)
{
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before textLength() is read, as it decides where the line breaks.
        line.setLineWidth(rect.width());
        // The last line allowed takes all the remaining text, not just what the layout would put
        // on it, so that elidedText() can tell whether to cut. With lines = 2 the first line is
        // kept as broken and the second gets the rest. The count must be at least 1, or this test
        // never matches.
        if (shown.size() == lines - 1) {
            const QString rest = text.mid(line.textStart()).trimmed();
            shown << metrics.elidedText(rest, Qt::ElideRight, rect.width());
            break;
        }
        shown << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    painter.setFont(font);
    // Lines are spaced by the style's line height, the same measure the caller uses to reserve the
    // space.
    const qreal lh = style.lineHeight();
    for (int i = 0; i < shown.size(); ++i)
        painter.drawText(QRectF(rect.left(), rect.top() + i * lh, rect.width(), lh), Qt::AlignLeft | Qt::AlignVCenter,
                         shown[i]);
}

} // namespace

// The card itself: the coloured rounded box.
class DailyHeroCard::Box : public QWidget {
public:
    Box(DailyHeroCard* card) : QWidget(card), m_card(card) { setFixedHeight(int(kHeight)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(shape, m_card->cardColor());
    }

    // The cover is in no layout, so it is moved here whenever the width changes. With a box 340 px
    // wide it goes to x = 180, and the text column, with its right margin of 164, ends at 176. The
    // pointer is null until the constructor has made the cover, which happens after the box
    // exists.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The cover sits 26 px from the top and 20 px from the right edge.
        if (m_card->m_cover)
            m_card->m_cover->move(int(width() - 20 - kCoverBox.width()), 26);
    }

private:
    DailyHeroCard* m_card;
};

// The small drawing of the day's card: a tinted plate behind a white card
// showing the deck's icon, label and tagline. It is clipped to the hero
// card's rounded shape, as its turned plate reaches past its own box.
class DailyHeroCard::HeroCover : public QWidget {
public:
    HeroCover(DailyHeroCard* card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setObjectName(QStringLiteral("daily_hero_cover"));
        setFixedSize(kCoverBox.toSize());
        // Mouse events pass through to the box beneath, so the drawing does not block a tap on the
        // card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Painting goes through an effect because a widget's own paintEvent is clipped to its
        // rectangle, and the turned plate reaches about 10 px past the right edge and 5 px below.
        // The margins of 40 px cover that and the soft shadow.
        setGraphicsEffect(new OverpaintEffect(QMarginsF(40, 40, 40, 40), [this](QPainter& p) { paintCover(p); }, this));
    }

private:
    void paintCover(QPainter& painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QWidget* box = parentWidget();
        QPainterPath clip;
        // The box's outline in the cover's coordinates: with the cover at (180, 26) the rectangle
        // starts at (-180, -26). mapFrom() needs the box to be an ancestor, so the cover has to be
        // created as its child.
        clip.addRoundedRect(QRectF(mapFrom(box, QPoint(0, 0)), QSizeF(box->size())), kRadius, kRadius);
        painter.setClipPath(clip);

        const DeckStyle& style = m_card->coverStyle();
        const QColor color = m_card->cardColor();
        const QPointF centre(kCoverBox.width() / 2, kCoverBox.height() / 2);
        // Centred on the origin, so that moving to the centre and then rotating turns each card
        // about its own middle. It runs from (-52, -68) to (52, 68).
        const QRectF local(-kCoverCard.width() / 2, -kCoverCard.height() / 2, kCoverCard.width(), kCoverCard.height());

        // Behind: the plate in the foreground colour at 22 %.
        painter.save();
        painter.translate(centre + QPointF(18, 8));
        // QPainter takes degrees, so 0.22 radians becomes about 12.6, clockwise. The front card
        // below is turned by 0.1, about 5.7 degrees.
        painter.rotate(0.22 * 180 / M_PI);
        QPainterPath plate;
        plate.addRoundedRect(local, 16, 16);
        painter.fillPath(plate, AppColors::withOpacity(AppColors::onColor(color), 0.22));
        painter.restore();

        // In front: the white card, turned a little.
        painter.save();
        painter.translate(centre);
        painter.rotate(0.1 * 180 / M_PI);
        paintShadow(painter, local, 16, Shadow{AppColors::withOpacity(Qt::black, 0.18), QPointF(0, 8), 18});
        QPainterPath front;
        front.addRoundedRect(local, 16, 16);
        painter.fillPath(front, Qt::white);
        // The content area is 80 by 112, from (-40, -56) to (40, 56), still in the turned
        // coordinates, so the icon and texts tilt with the card.
        const QRectF inner = local.adjusted(12, 12, -12, -12);
        const TextTheme& text = PaletteContext::theme(this).textTheme;
        // Top row: icon 12, 4 px, the deck's label.
        paintIcon(painter, QRectF(inner.left(), inner.top(), 12, 12), style.icon, color);
        const TextStyle labelStyle = text.labelSmall.withWeight(700).withLetterSpacing(1.2).withSize(9);
        painter.setFont(labelStyle.font());
        painter.setPen(color);
        painter.drawText(QRectF(inner.left() + 16, inner.top() - 2, inner.width() - 16, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         style.label);
        // Bottom: the tagline, two lines at most.
        const TextStyle taglineStyle = text.labelSmall.withSize(8).withHeight(1.25);
        // Room for two lines is kept even if the tagline fills one, so the large icon sits at the
        // same height for each deck.
        const qreal taglineHeight = 2 * taglineStyle.lineHeight();
        painter.setPen(kTaglineColor);
        drawWrapped(painter, QRectF(inner.left(), inner.bottom() - taglineHeight, inner.width(), taglineHeight),
                    style.tagline, taglineStyle, 2);
        // Between them, centred: the icon at 34.
        const qreal top = inner.top() + 16;
        // The space left for the large icon starts 16 px below the inner top, under the label row,
        // and ends where the tagline starts. Its x of -17 centres the 34 px icon on the origin.
        const qreal bottom = inner.bottom() - taglineHeight;
        const qreal mid = (top + bottom) / 2;
        paintIcon(painter, QRectF(-17, mid - 17, 34, 34), style.icon, color);
        painter.restore();
    }

    DailyHeroCard* m_card;
};

// The colour is set in the initialiser list, since foreground() and the box rely on it. The cover
// starts as null because the box's resize handler tests it.
DailyHeroCard::DailyHeroCard(std::optional<DeckId> deck, const QString& weekdayLabel, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent), m_deck(deck), m_color(deck ? DeckStyle::of(*deck).color : kSeeColor), m_cover(nullptr)
{
    setObjectName(QStringLiteral("daily_hero_card"));
    setFixedHeight(int(kHeight));
    auto* box = new Box(this);
    const ColorRole fg = ColorRoles::fixed(foreground());
    auto* column = new QVBoxLayout(box);
    // The right margin keeps text off the cover: 20 px to the edge, 140 px of cover and a 4 px
    // gap.
    column->setContentsMargins(24, 24, 164, 24);
    column->setSpacing(0);
    // The caption is small text: at the 72 % of a quieter look the white
    // on the red, blue and violet decks falls below 4.5:1, so it takes the
    // full foreground, as the headline does.
    m_today = new KitText(QStringLiteral("TODAY \u00B7 ") + weekdayLabel, TextRoles::sectionLabel(), fg, box);
    m_today->setObjectName(QStringLiteral("daily_hero_today"));
    column->addWidget(m_today);
    // This stretch and the equal one after the headline share the spare height, which puts the
    // headline midway between the caption and the bottom row.
    column->addStretch(1);
    auto* headline = new KitText(QStringLiteral("One question. One insight."), TextRoles::titleLarge(), fg, box);
    headline->setStyleAdjust([](TextStyle s) { return s.withHeight(1.15); });
    column->addWidget(headline);
    column->addStretch(1);
    auto* flip = new QHBoxLayout();
    flip->setContentsMargins(0, 0, 0, 0);
    flip->setSpacing(4);
    auto* flipText = new KitText(QStringLiteral("Flip today's card"), TextRoles::labelLarge(), fg, box);
    flipText->setSingleLine(true);
    flip->addWidget(flipText, 0, Qt::AlignVCenter);
    flip->addWidget(new KitIcon(KitIcons::arrowForward, 16, fg, box), 0, Qt::AlignVCenter);
    flip->addStretch(1);
    column->addLayout(flip);

    // A child of the box but not part of its column; the box's resizeEvent() places it.
    m_cover = new HeroCover(this, box);

    m_press = new PressScale(box, std::move(onTap), PressScale::kDefaultScale, this);
    FocusRing::attach(m_press, FocusRing::rounded(kRadius));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Only the press wrapper goes into the outer layout; the box was handed to it above.
    outer->addWidget(m_press);
    // Copied into the lambda by value, so the shadow keeps the card's colour without reaching back
    // into the card.
    const QColor shadow = AppColors::withOpacity(m_color, 0.28);
    new CardShadow(this, kRadius, [shadow](const QWidget*) {
        return std::vector<Shadow>{Shadow{shadow, QPointF(0, 12), 28}};
    });
    // Set on the same widget that carries the tap action and the focus ring, with the weekday as
    // part of its spoken name.
    Accessibility::makeSingleNode(m_press, QAccessible::Button, kLabelPrefix + weekdayLabel);
}

// Derived from the card's colour rather than the theme, so the text contrasts with the deck's
// colour in light and dark alike.
QColor DailyHeroCard::foreground() const
{
    return AppColors::onColor(m_color);
}

const DeckStyle& DailyHeroCard::coverStyle() const
{
    return DeckStyle::of(m_deck.value_or(DeckId::see));
}

} // namespace qm
