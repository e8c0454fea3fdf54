/*
 * Draws the submitted count as centred rows of dots that wrap to the width given. The size hint
 * asks for a single row, while heightForWidth() and paintEvent() both take their dots per row from
 * perRun(), so the height reserved and the rows painted agree. Both pass the width less 2, which
 * leaves one pixel free on each side.
 */
#include "features/multiplayer/widgets/submitted_dots.h"

#include "core/theme/app_palette.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"

#include <QAccessible>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace qm {

namespace {

constexpr qreal kDot = 10;
constexpr qreal kDotGap = 8;

} // namespace

SubmittedDots::SubmittedDots(int submitted, int total, QWidget* parent)
    : QWidget(parent), m_submitted(submitted), m_total(total)
{
    setObjectName(QStringLiteral("submitted_dots"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Accessibility::makeSingleNode(this, QAccessible::StatusBar,
                                  QString::number(submitted) + QStringLiteral(" of ") + QString::number(total) +
                                      QStringLiteral(" players have submitted."));
    // Not live: the progress beside it says each change.
}

int SubmittedDots::dotCount() const
{
    return std::max(0, m_total);
}

int SubmittedDots::filledCount() const
{
    // Out-of-range counts are limited for drawing: 7 of 5 fills 5 dots, and a negative count fills
    // none.
    return std::clamp(m_submitted, 0, dotCount());
}

int SubmittedDots::perRun(int width) const
{
    // n dots take 10n + 8(n - 1) px, so n is (width + 8) / 18 rounded down: 100 px gives 108 / 18
    // = 6. The minimum of 1 keeps the callers from dividing by zero in a very narrow widget.
    return std::max(1, int((width + kDotGap) / (kDot + kDotGap)));
}

QSize SubmittedDots::sizeHint() const
{
    const int count = dotCount();
    // Five dots need 50 + 32 + 2 = 84 px. Zero is handled apart, as the gap term would turn
    // negative.
    const int width = count == 0 ? 0 : qCeil(count * kDot + (count - 1) * kDotGap) + 2;
    return QSize(width, count == 0 ? 0 : int(kDot) + 2);
}

int SubmittedDots::heightForWidth(int width) const
{
    const int count = dotCount();
    if (count == 0)
        return 0;
    // Division rounded up: 8 dots at 6 per row give (8 + 5) / 6 = 2 rows, which need 20 + 8 + 2 =
    // 30 px.
    const int runs = (count + perRun(width - 2) - 1) / perRun(width - 2);
    return qCeil(runs * kDot + (runs - 1) * kDotGap) + 2;
}

void SubmittedDots::paintEvent(QPaintEvent*)
{
    const int count = dotCount();
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // PaletteContext falls back to the light palette without a theme.
    const AppPalette& palette = PaletteContext::palette(this);
    const int inRun = perRun(width() - 2);
    const int filled = filledCount();
    for (int i = 0; i < count; ++i) {
        const int run = i / inRun;
        const int first = run * inRun;
        // The last row may be shorter, and each row is centred by its own width.
        const int inThisRun = std::min(inRun, count - first);
        const qreal runWidth = inThisRun * kDot + (inThisRun - 1) * kDotGap;
        const qreal x = (width() - runWidth) / 2 + (i - first) * (kDot + kDotGap);
        const qreal y = 1 + run * (kDot + kDotGap);
        const bool on = i < filled;
        painter.setPen(QPen(on ? palette.ink : palette.border, 1.5));
        painter.setBrush(on ? QBrush(palette.ink) : QBrush(Qt::transparent));
        // The 1.5 px pen straddles the ellipse's edge, so an inset of 0.75 keeps the outline
        // within the 10 px dot.
        painter.drawEllipse(QRectF(x + 0.75, y + 0.75, kDot - 1.5, kDot - 1.5));
    }
}

} // namespace qm
