/*
 * Paints a track and knob from the widget's own rectangle and the current palette, and turns each
 * click into a request to the owner. The checked state picks the colours, the knob's size and its
 * side.
 */
#include "features/home/screens/toggle_switch.h"

#include "core/theme/app_colors.h"
#include "core/theme/palette_context.h"
#include "core/widgets/focus_ring.h"

#include <QPainter>

namespace qm {

ToggleSwitch::ToggleSwitch(bool on, std::function<void(bool)> onChanged, QWidget* parent)
    : QAbstractButton(parent), m_onChanged(std::move(onChanged))
{
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Switch"));
    FocusRing::attach(this, FocusRing::pill());
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) {
        // QAbstractButton has already flipped the state when clicked arrives, so this undoes it.
        // From off, checked is true: the switch goes back to off and the owner is sent true.
        setChecked(!checked);
        if (m_onChanged) {
            const auto action = m_onChanged;
            action(checked);
        }
    });
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = PaletteContext::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset leaves room for the outer half of the 2 px outline.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    painter.setPen(isChecked() ? Qt::NoPen : QPen(AppColors::controlOutline(palette), 2));
    painter.setBrush(isChecked() ? palette.ink : palette.surfaceAlt);
    painter.drawRoundedRect(track, radius, radius);
    // At 52 by 32 the track is 50 by 30: on gives a 22 px knob at x = 25, off a 16 px knob at x =
    // 8.
    const qreal knob = isChecked() ? track.height() - 8 : track.height() - 14;
    const qreal x = isChecked() ? track.right() - 4 - knob : track.left() + 7;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette.background : palette.inkMuted);
    painter.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
}

} // namespace qm
