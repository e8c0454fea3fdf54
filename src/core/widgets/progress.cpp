/*
 * Draws four small progress indicators: a turning arc, a linear bar, a row of segments and a
 * countdown pill. Each one paints itself from stored fields, and the setters that change its look
 * store the value and ask for a repaint. Colours are looked up in the palette during the paint, so
 * none is cached here. The arc and the bar move through an animation whose value signal triggers
 * the repaints; the segments and the pill jump straight to their new state.
 */
#include "core/widgets/progress.h"

#include "core/motion/animated_value.h"
#include "core/theme/app_colors.h"
#include "core/theme/palette_context.h"
#include "core/widgets/kit_icons.h"
#include "qm/duration_utils.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {

// The turn is only configured here; showEvent starts it, so a spinner that is never shown runs no
// animation.
Spinner::Spinner(qreal size, QWidget* parent) : QWidget(parent), m_size(size), m_color(ColorRoles::ink())
{
    // The widget is rounded up to whole pixels while the arc is drawn at the exact size, so a size
    // of 24.5 gets a 25 px widget.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(1000);
    // A loop count of -1 repeats the one-second turn until stop() is called.
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    setAccessibleName(QStringLiteral("Loading"));
}

void Spinner::setColor(ColorRole color)
{
    m_color = std::move(color);
    update();
}

void Spinner::setStrokeWidth(qreal width)
{
    m_stroke = width;
    update();
}

// The wish is kept in m_wanted even when the spinner is hidden. In that case nothing starts now,
// and showEvent picks the wish up later.
void Spinner::setSpinning(bool spinning)
{
    m_wanted = spinning;
    if (spinning && isVisible())
        m_turn.start();
    else
        m_turn.stop();
}

QSize Spinner::sizeHint() const
{
    return QSize(int(std::ceil(m_size)), int(std::ceil(m_size)));
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_wanted && m_turn.state() != QAbstractAnimation::Running)
        m_turn.start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // m_wanted stays as it was, so a spinner hidden while turning starts again when shown, while
    // one switched off stays still.
    m_turn.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An empty colour role falls back to the palette's ink.
    const QColor color = m_color ? m_color(PaletteContext::palette(this)) : PaletteContext::palette(this).ink;
    QPen pen(color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the stroke lies outside the arc's path, and one more pixel leaves room for
    // antialiasing. With size 24 and stroke 2.5 the inset is 2.25 and the arc's box is 19.5 px
    // wide.
    const qreal inset = m_stroke / 2 + 1;
    const QRectF box(inset, inset, m_size - 2 * inset, m_size - 2 * inset);
    // The angle is negated below so that a growing value turns clockwise: 90 degrees becomes
    // -1440. The span of -1600 is a 100 degree arc.
    const qreal angle = m_turn.currentValue().isValid() ? m_turn.currentValue().toReal() : 0;
    // Qt angles are counter-clockwise in 1/16 degrees.
    painter.drawArc(box, int(-angle * 16), int(-100 * 16));
}

LinearProgressBar::LinearProgressBar(qreal value, qreal height, QWidget* parent)
    : QWidget(parent)
    , m_height(height)
    , m_track([](const AppPalette& p) { return p.border; })
    , m_fill(ColorRoles::ink())
    , m_value(new AnimatedValue(std::clamp(value, 0.0, 1.0), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height)));
    connect(m_value, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

// Gives the value being moved to, so right after setValue it can differ from displayedValue, which
// follows the animation.
qreal LinearProgressBar::value() const
{
    return m_value->target();
}

qreal LinearProgressBar::displayedValue() const
{
    return m_value->value();
}

// Out-of-range input is clamped before the animation starts, so 1.3 moves the bar to 1 and -0.2 to
// 0.
void LinearProgressBar::setValue(qreal value, std::chrono::milliseconds duration, const QEasingCurve& curve)
{
    m_value->animateTo(std::clamp(value, 0.0, 1.0), duration, curve);
}

void LinearProgressBar::setColors(ColorRole track, ColorRole fill)
{
    m_track = std::move(track);
    m_fill = std::move(fill);
    update();
}

void LinearProgressBar::finish()
{
    m_value->finish();
}

QSize LinearProgressBar::sizeHint() const
{
    return QSize(120, int(std::ceil(m_height)));
}

void LinearProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    // A radius of half the height makes the ends semicircles.
    const qreal r = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(track, m_track(palette));
    const qreal w = width() * m_value->value();
    // At zero only the track is drawn; without this return the minimum fill width below would show
    // a dot.
    if (w <= 0)
        return;
    QPainterPath fill;
    // The fill is never narrower than it is high, which keeps its ends round. In a bar 200 px wide
    // and 4 px high, a value of 0.01 gives 2 px but is drawn as a 4 px dot.
    fill.addRoundedRect(QRectF(0, 0, std::max<qreal>(w, height()), height()), r, r);
    // Keeps the fill within the track's rounded shape, even when the minimum width is more than
    // the widget has.
    painter.setClipPath(track);
    painter.fillPath(fill.intersected(track), m_fill(palette));
}

// A negative count becomes 0. The filled number is kept as given, since painting only compares it
// with each index: too large fills every segment, negative fills none.
SegmentStrip::SegmentStrip(int count, int filled, QWidget* parent)
    : QWidget(parent), m_count(std::max(0, count)), m_filled(filled), m_fill(ColorRoles::ink())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(m_height)));
}

void SegmentStrip::setCount(int count)
{
    m_count = std::max(0, count);
    update();
}

void SegmentStrip::setFilled(int filled)
{
    m_filled = filled;
    update();
}

// An index outside the row matches no segment, so -1 means no current one.
void SegmentStrip::setCurrent(int current)
{
    m_current = current;
    update();
}

void SegmentStrip::setFillColor(ColorRole color)
{
    m_fill = std::move(color);
    update();
}

void SegmentStrip::setSegmentHeight(qreal height)
{
    m_height = height;
    setFixedHeight(int(std::ceil(height)));
    update();
}

void SegmentStrip::setGap(qreal gap)
{
    m_gap = gap;
    update();
}

QSize SegmentStrip::sizeHint() const
{
    // Asks for 24 px per segment, and for at least one segment's width when the strip is empty.
    return QSize(std::max(1, m_count) * 24, int(std::ceil(m_height)));
}

void SegmentStrip::paintEvent(QPaintEvent*)
{
    // An empty strip must stop here, because the segment width is divided by the count.
    if (m_count <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    // The gaps lie only between segments. At 200 px with 5 segments and gaps of 4, each is (200 -
    // 16) / 5 = 36.8 px wide and the last ends exactly at 200.
    const qreal segment = (width() - m_gap * (m_count - 1)) / m_count;
    const qreal r = m_height / 2;
    for (int i = 0; i < m_count; ++i) {
        QColor color = i < m_filled ? m_fill(palette) : palette.border;
        // Only an unfilled current segment gets the lighter fill; once it counts as filled it
        // looks like the other filled ones.
        if (i == m_current && i >= m_filled) {
            color = m_fill(palette);
            color.setAlphaF(0.45f);
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(i * (segment + m_gap), 0, segment, m_height), r, r);
        painter.fillPath(path, color);
    }
}

CountdownPill::CountdownPill(long long seconds, QWidget* parent) : QWidget(parent), m_seconds(seconds)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

// An unchanged value returns early, which spares a layout pass and a repaint. The new value is
// stored first because text() reads it for the accessible name.
void CountdownPill::setSeconds(long long seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    setAccessibleName(text());
    updateGeometry();
    update();
}

void CountdownPill::setWarningAt(long long seconds)
{
    m_warningAt = seconds;
    update();
}

bool CountdownPill::isWarning() const
{
    // The threshold itself counts: with the default of 10, 10 seconds warns and 11 does not.
    return m_seconds <= m_warningAt;
}

QString CountdownPill::text() const
{
    return formatSeconds(m_seconds);
}

QSize CountdownPill::sizeHint() const
{
    const TextStyle style = AppTextStyles::stat(PaletteContext::theme(this).textTheme).withSize(14);
    // The width is measured on a fixed sample and not on the current text, so the pill keeps its
    // size as the digits change.
    const qreal w = QFontMetricsF(style.font()).horizontalAdvance(QStringLiteral("00:00"));
    // From the left: 12 margin, 16 icon, 6 gap, the text, 12 margin.
    return QSize(int(std::ceil(12 + 16 + 6 + w + 12)), 32);
}

void CountdownPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    // One accent colours the icon and the text and, at 8% opacity, the background, so a warning
    // changes all three together.
    const QColor accent = isWarning() ? AppColors::error() : palette.ink;
    QColor fill = accent;
    fill.setAlphaF(0.08f);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, fill);
    paintIcon(painter, QRectF(12, (height() - 16) / 2.0, 16, 16), KitIcons::timer, accent);
    const TextStyle style = AppTextStyles::stat(PaletteContext::theme(this).textTheme).withSize(14);
    painter.setFont(style.font());
    painter.setPen(accent);
    // The text starts at 34, which is 12 + 16 + 6 as in sizeHint. Its right margin is 10 rather
    // than 12, leaving 2 px to spare at the hinted width.
    painter.drawText(QRectF(34, 0, width() - 34 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace qm
