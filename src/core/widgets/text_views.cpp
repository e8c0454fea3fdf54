/*
 * Draws text that shrinks to its view, and keeps a message line that shows only while it has a
 * message. FitText derives one factor from the current size, and painting asks for it afresh each
 * time, so a resize needs no stored state. One mode scales the painter around a single line, the
 * other picks a smaller font and wraps. ValidationLine uses its own text as its state: empty means
 * no message.
 */
#include "core/widgets/text_views.h"

#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace qm {

namespace {

// The height of the text wrapped at the width in the style.
qreal wrappedHeight(const QString& text, const TextStyle& style, qreal width)
{
    QTextLayout layout(text, style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line needs its width before the next is created, since that decides where the next
        // begins. At least 1 keeps a view not yet laid out from passing zero.
        line.setLineWidth(std::max<qreal>(1, width));
        ++lines;
    }
    layout.endLayout();
    // Counted in the style's line height rather than the font's own: 3 lines at 20 make 60.
    return lines * style.lineHeight();
}

} // namespace

FitText::FitText(const QString& text, TextRole style, ColorRole color, Mode mode, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(std::move(style)), m_color(std::move(color)), m_mode(mode)
{
    setAccessibleName(text);
    // One line has a known height, so it is fixed; wrapped text takes the height it is given,
    // because that height is what it fits itself to.
    setSizePolicy(QSizePolicy::Preferred, mode == Mode::fitWidth ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void FitText::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FitText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void FitText::setMinSize(qreal size)
{
    m_minSize = size;
    update();
}

TextStyle FitText::style() const
{
    return m_style ? m_style(PaletteContext::theme(this).textTheme) : TextStyle{};
}

qreal FitText::naturalWidth() const
{
    return QFontMetricsF(style().font()).horizontalAdvance(m_text);
}

qreal FitText::fitScale() const
{
    const TextStyle s = style();
    if (m_mode == Mode::fitWidth) {
        const qreal natural = naturalWidth();
        // Text 200 wide in a view of 150 gives 0.75. The check for zero keeps empty text out of
        // the division.
        return natural <= width() || natural <= 0 ? 1.0 : width() / natural;
    }
    // Tries half-point steps from the style's size and takes the first that fits: from 14, if 12
    // is the first to fit, the result is 12 / 14.
    for (qreal size = s.size; size >= m_minSize; size -= 0.5) {
        if (wrappedHeight(m_text, s.withSize(size), width()) <= height())
            return size / s.size;
    }
    return m_minSize / s.size;
}

QSize FitText::sizeHint() const
{
    const TextStyle s = style();
    return QSize(int(std::ceil(naturalWidth())), int(std::ceil(s.lineHeight())));
}

QSize FitText::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the view below its text's natural width, which is
    // when the shrinking sets in.
    return QSize(0, m_mode == Mode::fitWidth ? int(std::ceil(style().lineHeight())) : 0);
}

void FitText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const TextStyle s = style();
    painter.setPen(m_color ? m_color(palette) : palette.ink);
    const qreal scale = fitScale();
    if (m_mode == Mode::fitWidth) {
        painter.setFont(s.font());
        const qreal natural = naturalWidth();
        const qreal lh = s.lineHeight();
        qreal x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - natural * scale) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - natural * scale;
        const qreal y = (height() - lh * scale) / 2;
        // Moved before scaling, so x and y stay in the view's own units; the text rectangle after
        // it is in unscaled ones.
        painter.translate(x, y);
        painter.scale(scale, scale);
        painter.drawText(QRectF(0, 0, natural + 1, lh), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        return;
    }
    // Multiplying back recovers the size fitScale settled on (14 * 12 / 14 = 12), so the text
    // wraps in a real font of that size.
    const TextStyle fitted = s.withSize(s.size * scale);
    painter.setFont(fitted.font());
    int flags = Qt::TextWordWrap;
    flags |= (m_alignment & Qt::AlignHCenter) ? Qt::AlignHCenter : ((m_alignment & Qt::AlignRight) ? Qt::AlignRight : Qt::AlignLeft);
    flags |= (m_alignment & Qt::AlignTop) ? Qt::AlignTop : ((m_alignment & Qt::AlignBottom) ? Qt::AlignBottom : Qt::AlignVCenter);
    painter.drawText(rect(), flags, m_text);
}

ValidationLine::ValidationLine(QWidget* parent)
    : KitText(QString(), TextRoles::bodySmall(), ColorRoles::accentText(color()), parent)
{
    setObjectName(QStringLiteral("validation_line"));
    // A rule that fails is said as it shows.
    Accessibility::setLiveRegion(this);
    hide();
}

std::optional<QString> ValidationLine::message() const
{
    if (text().isEmpty())
        return std::nullopt;
    return text();
}

void ValidationLine::setMessage(std::optional<QString> message)
{
    // Taken before the text and visibility change, as both are compared with their new state
    // below.
    const bool wasShown = isVisible();
    const QString before = text();
    setText(message.value_or(QString()));
    setVisible(message.has_value() && !message->isEmpty());
    // Only a different message replacing one already on show is announced here; a line that just
    // appeared is left to its live region.
    if (wasShown && isVisible() && text() != before)
        Accessibility::announce(this, text());
}

} // namespace qm
