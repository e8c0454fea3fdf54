/*
 * Draws a rounded card around a child widget, with a shadow and, when a tap action is given, press
 * feedback. The child sits in Box, which paints the fill and the ripple. A tappable card puts a
 * PressScale between itself and the box, and its pressedChanged signal starts and ends the ripple;
 * a plain card lays the box out directly and has no ripple animations at all.
 */
#include "core/widgets/app_card.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/theme/app_shadows.h"
#include "core/theme/palette_context.h"
#include "core/widgets/card_shadow.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/press_scale.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

namespace {

constexpr std::chrono::milliseconds kRippleGrow{300};
constexpr std::chrono::milliseconds kRippleFade{200};

} // namespace

// The filled box; with a tap action it also draws the ripple of the current
// press, clipped to the card's shape.
class AppCard::Box : public QWidget {
public:
    Box(AppCard* card, bool ripple) : QWidget(card), m_card(card), m_ripple(ripple)
    {
        if (ripple) {
            m_grow = new AnimatedValue(0, this);
            m_fade = new AnimatedValue(0, this);
            connect(m_grow, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
            connect(m_fade, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
        }
    }

    // m_ripple is tested first because m_fade stays null on a card without a tap action.
    bool rippleVisible() const { return m_ripple && m_fade->value() > 0; }

    void press(const QPointF& at)
    {
        if (!m_ripple)
            return;
        m_origin = at;
        // Both values jump first, so a new press restarts cleanly even while the last ripple is
        // still fading.
        m_grow->jumpTo(0);
        m_fade->jumpTo(1);
        m_grow->animateTo(1, Motion::duration(this, kRippleGrow), Motion::easeOutCubic());
    }

    void release()
    {
        if (!m_ripple)
            return;
        // A quick tap may end before the ripple has grown, so it jumps to full size and the whole
        // card fades out.
        m_grow->jumpTo(1);
        m_fade->animateTo(0, Motion::duration(this, kRippleFade), Motion::easeOutCubic());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        painter.fillPath(shape, m_card->fillColor());
        if (rippleVisible()) {
            QColor ink = PaletteContext::palette(this).ink;
            ink.setAlphaF(float(0.08 * m_fade->value()));
            const qreal reach = std::hypot(width(), height());
            painter.setClipPath(shape);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            // reach is the box's diagonal, so a full ripple covers every corner wherever the press
            // began inside it. On a 300 by 400 box it grows from 100 to 500, and the clip keeps it
            // within the rounded shape.
            const qreal r = reach * (0.2 + 0.8 * m_grow->value());
            painter.drawEllipse(m_origin, r, r);
        }
    }

private:
    AppCard* m_card;
    bool m_ripple;
    AnimatedValue* m_grow = nullptr;
    AnimatedValue* m_fade = nullptr;
    QPointF m_origin;
};

AppCard::AppCard(QWidget* child, QMarginsF insets, bool raised, std::function<void()> onTap, ColorRole color,
                 QWidget* parent)
    : QWidget(parent), m_child(child), m_insets(insets), m_raised(raised), m_color(std::move(color))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Reads whether onTap is set before it is moved into PressScale below.
    m_box = new Box(this, bool(onTap));
    auto* inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(insets.toMargins());
    inner->setSpacing(0);
    if (child)
        inner->addWidget(child);

    if (onTap) {
        m_press = new PressScale(m_box, std::move(onTap), PressScale::kDefaultScale, this);
        outer->addWidget(m_press);
        FocusRing::attach(m_press, FocusRing::rounded(kRadius));
        Box* box = m_box;
        PressScale* press = m_press;
        connect(m_press, &PressScale::pressedChanged, box, [press, box](bool pressed) {
            // A press that has no start point spreads from the middle of the box.
            if (pressed)
                box->press(press->pressStart().value_or(QPointF(box->rect().center())));
            else
                box->release();
        });
    } else {
        outer->addWidget(m_box);
    }

    const bool isRaised = raised;
    m_shadow = new CardShadow(this, kRadius, [isRaised](const QWidget* context) {
        return isRaised ? AppShadows::raised(context) : AppShadows::card(context);
    });
}

QColor AppCard::fillColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    // Asked at each paint, so the fill follows the palette in force then; without a colour role it
    // is the surface colour.
    return m_color ? m_color(palette) : palette.surface;
}

bool AppCard::rippleVisible() const
{
    return m_box->rippleVisible();
}

} // namespace qm
