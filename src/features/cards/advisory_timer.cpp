/*
 * Counts suggested seconds down and paints what is left as a pill. sync() alone starts the
 * periodic tick; it runs on the first show and, after that, whenever the seconds or the running
 * flag change. Each tick lowers m_remaining and calls refresh(), which renews the spoken label,
 * the size and the picture and then emits the signal. Before the first show the setters only store
 * their values.
 */
#include "features/cards/advisory_timer.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/provider_scope.h"
#include "qm/duration_utils.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

using namespace std::chrono_literals;

constexpr qreal kIcon = 14;
constexpr qreal kGap = 4;
constexpr qreal kPadding = 8;
// The calm, seated figure shown once the time is up.
constexpr AppIcon kDoneIcon{0xea78}; // self_improvement

} // namespace

// A count of zero or less is done from the start: isDone() tests for less than 1, and sync()
// schedules nothing.
AdvisoryTimer::AdvisoryTimer(int seconds, bool running, QColor color, QWidget* parent)
    : QWidget(parent), m_seconds(seconds), m_running(running), m_color(color), m_remaining(seconds)
{
    setFixedHeight(int(kHeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::makeSingleNode(this, QAccessible::StaticText, QString());
    Accessibility::setQuietLabel(this, spokenLabel());
}

void AdvisoryTimer::setSeconds(int seconds)
{
    // Passing the same value again does not restart the count. With 60 set and 42 left,
    // setSeconds(60) keeps 42, while setSeconds(90) starts again at 90.
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    m_remaining = seconds;
    refresh();
    if (m_started)
        sync();
}

void AdvisoryTimer::setRunning(bool running)
{
    if (running == m_running)
        return;
    // m_remaining is left alone, so a resumed count goes on from there. The part of a second
    // already run is not kept, since sync() starts a new period.
    m_running = running;
    if (m_started)
        sync();
}

void AdvisoryTimer::setOnFill(QColor fill)
{
    m_onFill = fill;
    update();
}

QColor AdvisoryTimer::textColor(const AppPalette& palette) const
{
    // A fill takes precedence over the done state, so the figures are not muted on it.
    if (m_onFill.isValid())
        return AppColors::onColor(m_onFill);
    return isDone() ? palette.inkMuted : palette.ink;
}

void AdvisoryTimer::setColor(QColor color)
{
    m_color = color;
    update();
}

QString AdvisoryTimer::text() const
{
    if (isDone())
        return QStringLiteral("0:00 \u00B7 take your time");
    return formatSeconds(m_remaining);
}

QString AdvisoryTimer::spokenLabel() const
{
    if (isDone())
        return QStringLiteral("Suggested time is up. The timer is advisory; keep going.");
    return QStringLiteral("Suggested time remaining ") + formatSeconds(m_remaining);
}

void AdvisoryTimer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the widget is shown after being hidden; without this test
    // each would restart the running second. Hiding does not pause the count.
    if (m_started)
        return;
    m_started = true;
    sync();
}

void AdvisoryTimer::sync()
{
    // Cancelling first keeps at most one tick alive, and leaves none when paused or at zero.
    m_tick.cancel();
    if (m_running && m_remaining > 0)
        m_tick = ProviderScope::schedulerOf(this).every(1s, [this] { tick(); });
}

void AdvisoryTimer::tick()
{
    m_remaining = std::max(0, m_remaining - 1);
    // Cancelled before refresh(), so that a slot on remainingChanged(0) already finds isTicking()
    // false.
    if (m_remaining == 0)
        m_tick.cancel();
    refresh();
}

void AdvisoryTimer::refresh()
{
    // Read when asked for, never spoken as it ticks.
    Accessibility::setQuietLabel(this, spokenLabel());
    // The fixed size policy takes its width from sizeHint(), which follows the text, so the layout
    // must ask again when the longer done sentence replaces the figures.
    updateGeometry();
    update();
    emit remainingChanged(m_remaining);
}

QSize AdvisoryTimer::sizeHint() const
{
    // Must stay the same style as in paintEvent(), or the measured width would not fit the drawn
    // text. Rounding up avoids losing a fraction: a text 25.3 wide gives 59.3, so 60.
    const TextStyle style = AppTextStyles::stat(PaletteContext::theme(this).textTheme).withSize(12);
    const qreal textWidth = QFontMetricsF(style.font()).horizontalAdvance(text());
    return QSize(int(std::ceil(kPadding + kIcon + kGap + textWidth + kPadding)), int(kHeight));
}

void AdvisoryTimer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const bool done = isDone();
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const QColor accent = m_onFill.isValid() ? AppColors::onColor(m_onFill) : m_color;
    painter.fillPath(pill, AppColors::withOpacity(done && !m_onFill.isValid() ? palette.inkMuted : accent, 0.12));

    // At the fixed height of 28 the icon sits 7 from the top and spans 8 to 22, so the text starts
    // at 26.
    const QRectF icon(kPadding, (height() - kIcon) / 2, kIcon, kIcon);
    paintIcon(painter, icon, done ? kDoneIcon : KitIcons::timer,
              done && !m_onFill.isValid() ? palette.inkMuted : accent);
    TextStyle style = AppTextStyles::stat(PaletteContext::theme(this).textTheme).withSize(12);
    painter.setFont(style.font());
    painter.setPen(textColor(palette));
    const qreal left = icon.right() + kGap;
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace qm
