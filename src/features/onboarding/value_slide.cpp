/*
 * Builds a statement page: a stack of three cards above a title and a body, all entering in turn.
 * ValueSlide hands the statement's card to cardStack, which lays two painted back cards and one
 * front card over each other on a stage of fixed size. CardStackArea takes the height the texts
 * leave over and scales the drawing of that stage when the room is short, so the cards themselves
 * work with constant sizes. The three cards and the highlighted word take their colour from the
 * same deck style.
 */
#include "features/onboarding/value_slide.h"

#include "core/motion/reveal_in.h"
#include "core/motion/transform_effect.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_shadows.h"
#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/onboarding/slide_column.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

using namespace std::chrono_literals;

namespace {

// Shared by the back cards and the front card, so that the turned shapes match the upright one in
// size and corners.
constexpr QSizeF kCard(224, 292);
constexpr qreal kCardRadius = 28;

// A card turned and shifted within the stack's area: the back cards.
class BackCard : public QWidget {
public:
    // The shift is in pixels from the widget's centre and the angle in radians, positive turning
    // clockwise on screen.
    BackCard(const DeckStyle& style, qreal opacity, QPointF shift, qreal angle)
        : m_style(style), m_opacity(opacity), m_shift(shift), m_angle(angle)
    {
        setObjectName(QStringLiteral("onboarding_back_card"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the shifted centre before the turn, and the rectangle is drawn
        // around that origin, so the card turns about its own middle. In the other order the shift
        // itself would be turned too. An angle of -0.14 becomes about -8 degrees.
        painter.translate(QPointF(width() / 2.0, height() / 2.0) + m_shift);
        painter.rotate(m_angle * 180 / M_PI);
        QPainterPath path;
        path.addRoundedRect(QRectF(-kCard.width() / 2, -kCard.height() / 2, kCard.width(), kCard.height()), kCardRadius,
                            kCardRadius);
        painter.fillPath(path, AppColors::withOpacity(m_style.color, m_opacity));
    }

private:
    DeckStyle m_style;
    qreal m_opacity;
    QPointF m_shift;
    qreal m_angle;
};

// The upright front card of the stack.
class HeroCard : public QWidget {
public:
    HeroCard(const HeroCardCopy& copy, const DeckStyle& style)
    {
        setFixedSize(kCard.toSize());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        const ColorRole deck = ColorRoles::accentText(style.color);
        const auto strong = [](TextStyle s) { return s.withWeight(700).withLetterSpacing(1.5); };
        auto* top = new QHBoxLayout();
        top->setContentsMargins(0, 0, 0, 0);
        top->setSpacing(0);
        top->addWidget(new KitIcon(style.icon, 16, deck, this), 0, Qt::AlignVCenter);
        top->addSpacing(4);
        auto* label = new KitText(style.label, TextRoles::labelSmall(), deck, this);
        label->setStyleAdjust(strong);
        label->setSingleLine(true);
        top->addWidget(label, 1, Qt::AlignVCenter);
        auto* number = new KitText(copy.number, TextRoles::labelSmall(), deck, this);
        number->setStyleAdjust(strong);
        number->setSingleLine(true);
        top->addWidget(number, 0, Qt::AlignVCenter);
        column->addLayout(top);
        column->addSpacing(8);
        m_divider = column->count();
        // Keeps a one-pixel gap in the layout for the divider, which is painted in paintEvent and
        // is not a widget.
        column->addSpacing(1);
        // This stretch and the equal one below the question share the free height, which centres
        // the two texts between the divider and the bottom line.
        column->addStretch(1);
        auto* kicker = new KitText(copy.kicker, TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
        kicker->setStyleAdjust([](TextStyle s) { return s.withLetterSpacing(1.5); });
        kicker->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(kicker);
        column->addSpacing(8);
        auto* question = new KitText(copy.question, TextRoles::titleSmall(), ColorRoles::ink(), this);
        question->setStyleAdjust([](TextStyle s) { return s.withHeight(1.45); });
        question->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(question);
        column->addStretch(1);
        auto* discover = new KitText(QStringLiteral("DISCOVER"), TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
        discover->setStyleAdjust([](TextStyle s) { return s.withLetterSpacing(1.5); });
        column->addWidget(discover);
        new CardShadow(this, kCardRadius, [](const QWidget* w) { return AppShadows::raised(w); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        QPainterPath path;
        // Inset by half the pen's width, so the one-pixel outline lies wholly inside the widget
        // and is not cut at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter.fillPath(path, palette.surface);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
        // The divider under the top row (16 + row + 8).
        const qreal y = 16 + 16 + 8 + 0.5;
        // At y = 40.5 the line covers the pixel row from 40 to 41. The sum assumes a top row 16
        // pixels high, so a change to the margin, the icon size or the spacing in the constructor
        // must be made here as well.
        painter.drawLine(QPointF(16, y), QPointF(width() - 16, y));
    }

private:
    int m_divider = 0;
};

// The stack's area: the three cards in a 280 × 324 box on a stage with room
// around it for the turned back cards, centred. A short window gives the area
// less height than the stage needs; the stage is then drawn shrunk to fit,
// down to kMinScale, below which the page scrolls.
class CardStackArea : public QWidget {
public:
    static constexpr QSize kBox{280, 324};
    // The stage is 328 × 348: the extra width and height give the corners of the turned cards room
    // before they are cut.
    static constexpr QSize kStage{kBox.width() + 48, kBox.height() + 24};
    static constexpr qreal kMinScale = 0.6;

    explicit CardStackArea(QWidget* parent) : QWidget(parent), m_stage(new QWidget(this))
    {
        setObjectName(QStringLiteral("onboarding_card_stack"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_stage->setFixedSize(kStage);
    }

    QWidget* stage() const { return m_stage; }
    qreal scale() const { return m_scale; }

    // Asks for no more than its smallest size: a scroll area sizes its page
    // by what the page prefers, and the stretch gives the stack all the room
    // the window has.
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override
    {
        // Rounded up so the smallest scale still fits: 328 × 0.6 = 196.8 gives 197, and 348 × 0.6
        // = 208.8 gives 209.
        return QSize(int(std::ceil(kStage.width() * kMinScale)), int(std::ceil(kStage.height() * kMinScale)));
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The tighter side decides, and the stage is never enlarged. An area of 328 × 261 gives
        // min(1, 0.75) = 0.75, while a larger area than the stage stays at 1.
        m_scale = std::clamp(std::min(qreal(width()) / kStage.width(), qreal(height()) / kStage.height()), kMinScale,
                             1.0);
        // The stage keeps its full size even when drawn smaller, so in a short area this offset is
        // negative and the stage's centre still meets the area's centre.
        m_stage->move((width() - kStage.width()) / 2, (height() - kStage.height()) / 2);
        if (m_scale < 1) {
            // The stage owns the effect once it is set, and a later resize reuses it with a new
            // scale.
            if (!m_effect) {
                m_effect = new TransformEffect(0, m_stage);
                m_stage->setGraphicsEffect(m_effect);
            }
            m_effect->setScale(m_scale);
        } else if (m_effect) {
            // Setting no effect deletes the old one, which clears the QPointer; the next shrink
            // then finds it null and makes a new effect. The shadows are refreshed after that,
            // when the stage is drawn without the effect again.
            m_stage->setGraphicsEffect(nullptr);
            CardShadow::refreshWithin(m_stage);
        }
    }

private:
    QWidget* m_stage;
    QPointer<TransformEffect> m_effect;
    qreal m_scale = 1;
};

// The stack of three cards, each entering on its own.
QWidget* cardStack(const HeroCardCopy& copy, QWidget* parent)
{
    const DeckStyle& style = DeckStyle::of(copy.deck);
    auto* area = new CardStackArea(parent);
    auto* layers = new QStackedLayout(area->stage());
    // Every layer spans the whole stage: a turned back card reaches past the
    // 280 × 324 box, and a widget's drawing is cut at its own rectangle.
    layers->setContentsMargins(0, 0, 0, 0);
    // Shows all layers at once; the default mode would show just the current one.
    layers->setStackingMode(QStackedLayout::StackAll);
    // The layers enter from back to front, 40 ms apart: 0, 40 and 80 ms.
    layers->addWidget(new RevealIn(new BackCard(style, 0.55, QPointF(-22, 10), -0.14), 0ms, RevealIn::kDuration,
                                   kSlideCardOffset));
    layers->addWidget(new RevealIn(new BackCard(style, 0.80, QPointF(20, 6), 0.09), 40ms, RevealIn::kDuration,
                                   kSlideCardOffset));
    // The front card has a fixed size smaller than the stage, so it sits in a full-size layer
    // whose grid centres it.
    auto* front = new QWidget();
    auto* centre = new QGridLayout(front);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new HeroCard(copy, style), 0, 0, Qt::AlignCenter);
    layers->addWidget(new RevealIn(front, 80ms, RevealIn::kDuration, kSlideCardOffset));
    // Bottom first: the front card lies on top.
    layers->setCurrentIndex(layers->count() - 1);
    // Raising in index order leaves the last layer, the front card, highest, with the back cards
    // in their added order beneath.
    for (int i = 0; i < layers->count(); ++i)
        layers->widget(i)->raise();
    return area;
}

} // namespace

ValueSlide::ValueSlide(const OnboardingCopy::Statement& statement, int step, int total, QWidget* parent)
    : QWidget(parent)
{
    // The step counts from 1 and the object name from 0, so step 1 is named onboarding_slide_0.
    setObjectName(QStringLiteral("onboarding_slide_%1").arg(step - 1));
    Accessibility::makeSingleNode(this, QAccessible::Grouping,
                                  QStringLiteral("Slide %1 of %2. ").arg(step).arg(total) + statement.title
                                      + QStringLiteral(". ") + statement.body);
    QVBoxLayout* column = slideColumn(this);
    // The stack is the one item here with a stretch, so it takes the height the texts and gaps do
    // not need.
    column->addWidget(cardStack(statement.card, this), 1);
    const DeckStyle& style = DeckStyle::of(statement.card.deck);
    m_title = new KitText(statement.title, TextRoles::headlineMedium(), ColorRoles::ink());
    m_title->setObjectName(QStringLiteral("onboarding_title"));
    // A title without the word is drawn plain.
    if (statement.title.contains(statement.highlight))
        m_title->setHighlight(statement.highlight, ColorRoles::accentText(style.color), 700);
    // The texts continue the cards' sequence, at 120 ms and 180 ms after the front card's 80 ms.
    column->addWidget(new RevealIn(m_title, 120ms));
    column->addSpacing(12);
    auto* body = new KitText(statement.body, TextRoles::bodyLarge(), ColorRoles::inkMuted());
    body->setObjectName(QStringLiteral("onboarding_body"));
    column->addWidget(new RevealIn(body, 180ms));
    column->addSpacing(16);
}

QList<RevealIn*> ValueSlide::entrances() const
{
    // The search is recursive, so it reaches the card layers as well as the two texts inside the
    // scroll area. The order is that of the widget tree and need not follow the delays.
    return findChildren<RevealIn*>();
}

} // namespace qm
