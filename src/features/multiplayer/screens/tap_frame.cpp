/*
 * Paints a rounded, outlined frame that blends between two looks and runs a stored action on a
 * click or key press. One animated value from 0 to 1 holds the blend: setChosen moves it, its
 * changes schedule a repaint, and paintEvent reads the fill, outline colour and width from it. The
 * stored action also decides the cursor and the focus policy, so all three change together in
 * setOnTap.
 */
#include "features/multiplayer/screens/tap_frame.h"

#include "core/motion/animated_value.h"
#include "core/motion/motion.h"
#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qm {

// Both looks are the same here, so the blend shows no difference even after setChosen.
TapFrame::TapFrame(ColorRole fill, ColorRole border, qreal borderWidth, std::function<void()> onTap, qreal radius,
                   QWidget* parent)
    : TapFrame(FrameLook{fill, border, borderWidth}, FrameLook{fill, border, borderWidth}, false, std::move(onTap), parent)
{
    // The constructor called above has already stored 28, so the radius asked for is written after
    // it.
    m_radius = radius;
}

TapFrame::TapFrame(FrameLook look, FrameLook chosenLook, bool chosen, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_chosenLook(std::move(chosenLook))
    , m_chosen(chosen)
    , m_radius(28)
    , m_highlight(new AnimatedValue(chosen ? 1 : 0, this))
{
    connect(m_highlight, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    setOnTap(std::move(onTap));
}

void TapFrame::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

void TapFrame::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    m_highlight->animateTo(chosen ? 1 : 0, Motion::duration(this, kChoiceChange), Motion::easeOutCubic());
}

qreal TapFrame::highlight() const
{
    return m_highlight->value();
}

QColor TapFrame::fillColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    return lerpColor(m_look.fill(palette), m_chosenLook.fill(palette), highlight());
}

QColor TapFrame::borderColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    return lerpColor(m_look.border(palette), m_chosenLook.border(palette), highlight());
}

qreal TapFrame::borderWidth() const
{
    // Widths of 1 and 3 at a highlight of 0.5 give 1 + (3 - 1) * 0.5 = 2.
    return m_look.borderWidth + (m_chosenLook.borderWidth - m_look.borderWidth) * highlight();
}

void TapFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = borderWidth();
    // A stroke is centred on its path: moving the path in by half the width keeps the whole
    // outline inside the widget.
    const qreal inset = width / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    painter.fillPath(shape, fillColor());
    painter.setPen(QPen(borderColor(), width));
    painter.drawPath(shape);
}

void TapFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the frame cancels the tap, as with an ordinary button.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The action may replace this frame: call a copy.
        const std::function<void()> tap = m_onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TapFrame::keyPressEvent(QKeyEvent* event)
{
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (m_onTap && press && event->modifiers() == Qt::NoModifier) {
        const std::function<void()> tap = m_onTap;
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qm
