/*
 * Draws and sizes the kit's chips, pills and segmented rows by hand, reading fonts and colours
 * from PaletteContext each time they are needed instead of storing them. Wrapping of a chip's
 * label goes through linesFor, which heightForWidth, visibleLines and paintEvent share, so the
 * lines measured are the lines drawn. The selectable controls do not settle their own state: a
 * click hands the wanted state to the owner's callback, and the display changes when the owner
 * calls setSelected. A control built with an empty callback is disabled.
 */
#include "core/widgets/chips.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace qm {

namespace {

// The height of a one-line chip, and the least height of one that wraps.
constexpr qreal kChipHeight = 36;
// Shared by the painted box and the focus ring, so that both keep the same corners.
constexpr qreal kChipRadius = 12;
// The side of the leading icon and of the delete mark. The gaps beside them, 6 after the icon and
// 4 before the mark, are repeated in linesFor, sizeHint and paintEvent and have to change
// together.
constexpr qreal kIconSize = 18;

// Spaced letters pull a Thai word apart: its label is set without them.
TextStyle chipStyle(const QWidget* w, const QString& label)
{
    return AppTextStyles::forText(PaletteContext::theme(w).chip.label, label);
}

} // namespace

Chip::Chip(Kind kind, const QString& label, QWidget* parent) : QAbstractButton(parent), m_kind(kind), m_label(label)
{
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    FocusRing::attach(this, FocusRing::rounded(kChipRadius, QMarginsF(0.5, 0.5, 0.5, 0.5)));
}

void Chip::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    // The label sets the width, so the layout must ask for the hints again; update repaints even
    // when the size stays the same.
    updateGeometry();
    update();
}

// Passing nullopt takes the icon away along with the 24 px it occupied.
void Chip::setLeadingIcon(std::optional<AppIcon> icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

// The accent does not enter any size, so a repaint is enough. An empty role brings the ink fill
// back.
void Chip::setAccent(ColorRole accent)
{
    m_accent = std::move(accent);
    update();
}

void Chip::setMaxLines(int lines)
{
    // Zero and negative counts are treated as one line.
    m_maxLines = std::max(1, lines);
    // A chip that wraps may be narrower than its label and grows with its
    // lines instead of keeping one line's height.
    const bool wraps = m_maxLines > 1;
    // Preferred lets a layout go below the one-line width, down to minimumSizeHint, while a
    // vertical Minimum takes the hint as a floor the chip may grow from.
    QSizePolicy policy(wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                       wraps ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

// Splits the label into the lines shown at the given chip width. A one-line chip gets its label
// back whole, even if it is too wide; the ellipsis belongs to wrapping chips.
QStringList Chip::linesFor(int width) const
{
    const ChipTheme& theme = PaletteContext::theme(this).chip;
    qreal available = width - theme.horizontalPadding * 2;
    if (m_icon)
        available -= kIconSize + 6;
    if (m_kind == Kind::input)
        available -= kIconSize + 4;
    // A chip narrower than its own padding would give a zero or negative line width here.
    available = std::max<qreal>(1, available);
    const QFont font = chipStyle(this, m_label).font();
    const QFontMetricsF metrics(font);
    // The half pixel absorbs rounding, so a chip given exactly its sizeHint width does not wrap.
    if (m_maxLines <= 1 || metrics.horizontalAdvance(m_label) <= available + 0.5)
        return {m_label};
    QTextLayout layout(m_label, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, since it decides
        // where the line ends.
        line.setLineWidth(available);
        // True on the line after the last allowed one. With two lines allowed, the third finds two
        // stored, and the second is rebuilt from lastStart, where it began, to the end of the
        // label.
        if (lines.size() == m_maxLines) {
            // More than fits: the last line takes the rest, cut.
            const QString rest = m_label.mid(lastStart).simplified();
            // elidedText returns a rest that fits without an ellipsis. One is then appended, and
            // the text is elided again in case the extra character makes it too wide.
            QString cut = metrics.elidedText(rest, Qt::ElideRight, available);
            if (!cut.endsWith(QChar(0x2026)))
                cut = metrics.elidedText(rest + QChar(0x2026), Qt::ElideRight, available);
            lines.back() = cut;
            break;
        }
        lastStart = line.textStart();
        // Trimming drops the space at which the line was broken.
        lines << m_label.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A wrapping chip may shrink to 96 px but is not forced up to it: a hint of 240 gives 96, a hint
// of 70 stays 70.
QSize Chip::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    if (m_maxLines <= 1)
        return hint;
    return QSize(std::min(hint.width(), 96), int(kChipHeight));
}

QStringList Chip::visibleLines() const
{
    return linesFor(width());
}

int Chip::heightForWidth(int width) const
{
    if (m_maxLines <= 1)
        return int(kChipHeight);
    const qreal lineHeight = QFontMetricsF(chipStyle(this, m_label).font()).height();
    const int lines = int(linesFor(width).size());
    return std::max(int(kChipHeight), int(std::ceil(lines * lineHeight + 16)));
}

// Measures the label on one line even for a chip that may wrap, so it wraps only when the layout
// gives it less than this width. Rounding up keeps a fraction of a pixel from being lost.
QSize Chip::sizeHint() const
{
    const ChipTheme& theme = PaletteContext::theme(this).chip;
    qreal w = theme.horizontalPadding * 2 + QFontMetricsF(chipStyle(this, m_label).font()).horizontalAdvance(m_label);
    if (m_icon)
        w += kIconSize + 6;
    if (m_kind == Kind::input)
        w += kIconSize + 4;
    return QSize(int(std::ceil(w)), int(kChipHeight));
}

// The mark reaches 2 px into the right padding. In a chip 100 px wide with a padding of 12 it
// spans 72 to 90.
QRectF Chip::deleteMarkRect() const
{
    const ChipTheme& theme = PaletteContext::theme(this).chip;
    return QRectF(width() - theme.horizontalPadding - kIconSize + 2, (height() - kIconSize) / 2, kIconSize, kIconSize);
}

void Chip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const ChipTheme& theme = PaletteContext::theme(this).chip;
    const bool selected = isCheckable() && isChecked();
    const QColor accent = m_accent ? m_accent(palette) : palette.ink;
    QColor fill = selected ? accent : palette.surface;
    QColor text = selected ? (m_accent ? palette.ink : palette.background) : palette.ink;
    // With an accent the selected fill is a 14 % tint under ink text; without one it is solid ink
    // under text in the background colour.
    if (selected && m_accent) {
        fill.setAlphaF(0.14f);
    }
    QColor border = selected ? accent : palette.border;
    if (!isEnabled()) {
        text.setAlphaF(0.38f);
        border.setAlphaF(0.38f);
    }
    // Half a pixel inwards, the 1 px border lies on whole pixels and is not cut by the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kChipRadius, kChipRadius);
    painter.fillPath(path, fill);
    // Hover and press shades only: focus is the ring's.
    if ((underMouse() || isDown()) && isEnabled()) {
        // An ink shade would not show on a solid ink fill, so that case is shaded with the
        // background colour.
        QColor layer = selected && !m_accent ? palette.background : palette.ink;
        layer.setAlphaF(isDown() ? 0.12f : 0.06f);
        painter.fillPath(path, layer);
    }
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    qreal x = theme.horizontalPadding;
    if (m_icon) {
        paintIcon(painter, QRectF(x, (height() - kIconSize) / 2, kIconSize, kIconSize), *m_icon, text);
        x += kIconSize + 6;
    }
    const TextStyle style = chipStyle(this, m_label);
    painter.setFont(style.font());
    painter.setPen(text);
    // For an input chip this leaves the text 2 px more than linesFor counted on, because the mark
    // sits 2 px into the padding. A line that fitted there therefore fits here.
    const qreal right = m_kind == Kind::input ? deleteMarkRect().left() - 4 : width() - theme.horizontalPadding;
    const QStringList lines = linesFor(width());
    const qreal lineHeight = QFontMetricsF(style.font()).height();
    // Centres the whole block of lines, not each line, in the chip's height.
    qreal y = (height() - lineHeight * lines.size()) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRectF(x, y, right - x, lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += lineHeight;
    }
    if (m_kind == Kind::input) {
        QColor mark = palette.inkMuted;
        if (!isEnabled())
            mark.setAlphaF(0.38f);
        paintIcon(painter, deleteMarkRect(), KitIcons::cancel, mark);
    }
}

ChoiceChip::ChoiceChip(const QString& label, bool selected, std::function<void(bool)> onSelected, QWidget* parent)
    : Chip(Kind::choice, label, parent), m_onSelected(std::move(onSelected))
{
    setCheckable(true);
    setChecked(selected);
    // Without a callback the chip only displays its state.
    setEnabled(bool(m_onSelected));
    // One choice among several reads as a radio button.
    Accessibility::setRole(this, QAccessible::RadioButton);
    // The owner decides the selection: a press asks for the other state and
    // the chip shows whatever the owner then sets (see nextCheckState).
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onSelected) {
            // The callback may delete this chip, and m_onSelected with it. The local copy keeps
            // the function alive until it returns.
            const auto action = m_onSelected;
            // nextCheckState leaves the state alone, so isChecked is still the state before the
            // press, and a press on a selected chip asks for false.
            action(!isChecked());
        }
    });
}

void ChoiceChip::nextCheckState()
{
    // No toggle of its own: one toggled back would be read out as two
    // changes before the owner's one.
}

// Does not run the callback: setChecked emits toggled, not clicked. The owner can therefore call
// this from inside its own callback without a loop.
void ChoiceChip::setSelected(bool selected)
{
    setChecked(selected);
}

ActionChip::ActionChip(const QString& label, std::function<void()> onPressed, std::optional<AppIcon> icon,
                       QWidget* parent)
    : Chip(Kind::action, label, parent)
{
    setLeadingIcon(icon);
    setEnabled(bool(onPressed));
    // The connection holds the only lasting copy of the callback, so it is fixed at construction.
    connect(this, &QAbstractButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
}

// A click on the body does nothing by itself; only the mark and the two keys lead to pressDelete.
InputChip::InputChip(const QString& label, std::function<void()> onDeleted, QWidget* parent)
    : Chip(Kind::input, label, parent), m_onDeleted(std::move(onDeleted))
{
    setEnabled(bool(m_onDeleted));
}

void InputChip::pressDelete()
{
    if (m_onDeleted) {
        // Copied because the action may delete the chip and its member while the function is still
        // running.
        const auto action = m_onDeleted;
        action();
    }
}

void InputChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken before the base handler runs, because that emits clicked and a slot could change the
    // chip's size. The 6 px on each side make the 18 px mark a 30 px target.
    const bool onMark = deleteMarkRect().adjusted(-6, -6, 6, 6).contains(event->position());
    QAbstractButton::mouseReleaseEvent(event);
    // Deleting comes last, as the callback may destroy the chip; nothing here touches it
    // afterwards.
    if (onMark && event->button() == Qt::LeftButton)
        pressDelete();
}

void InputChip::keyPressEvent(QKeyEvent* event)
{
    // These keys end here and do not reach the base class; the others keep their button behaviour,
    // such as Space to press.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        pressDelete();
        return;
    }
    Chip::keyPressEvent(event);
}

Pill::Pill(const QString& text, ColorRole color, std::optional<AppIcon> icon, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(std::move(color)), m_icon(icon)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setColor(ColorRole color)
{
    m_color = std::move(color);
    update();
}

void Pill::setFill(ColorRole fill)
{
    m_fill = std::move(fill);
    update();
}

QSize Pill::sizeHint() const
{
    const TextStyle style = AppTextStyles::forText(PaletteContext::theme(this).textTheme.labelSmall, m_text);
    // 10 px at each end, and below 14 for the icon and 4 for its gap, the same figures paintEvent
    // uses. A text 40.3 px wide with an icon gives 78.3, rounded up to 79.
    qreal w = 20 + QFontMetricsF(style.font()).horizontalAdvance(m_text);
    if (m_icon)
        w += 14 + 4;
    return QSize(int(std::ceil(w)), 24);
}

QColor Pill::textColor() const
{
    const AppPalette& palette = PaletteContext::palette(this);
    const QColor color = m_color ? m_color(palette) : palette.ink;
    // On its own tint an accent is darkened (or lightened) until it reads.
    return m_fill ? color : AppColors::accentText(color, palette, kTint);
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const QColor color = textColor();
    // The tint comes from the colour as given, not from the adjusted one textColor returns for the
    // text.
    QColor fill = m_fill ? m_fill(palette) : (m_color ? m_color(palette) : palette.ink);
    // The same strength textColor passes to accentText, so the text is matched to the tint
    // actually painted.
    if (!m_fill)
        fill.setAlphaF(float(kTint));
    QPainterPath path;
    // A radius of half the height makes both ends full half circles.
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(path, fill);
    qreal x = 10;
    if (m_icon) {
        paintIcon(painter, QRectF(x, (height() - 14) / 2.0, 14, 14), *m_icon, color);
        x += 18;
    }
    const TextStyle style = AppTextStyles::forText(PaletteContext::theme(this).textTheme.labelSmall, m_text);
    painter.setFont(style.font());
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

namespace {

// A segment's outline: its outer end rounded, the shared middle edge straight.
// The outline of one segment of a row of count: the first is rounded at the
// left, the last at the right, those between are square.
QPainterPath segmentPath(const QRectF& box, int index, int count)
{
    // The path runs clockwise from the top left. A row of one segment is both first and last, and
    // so is rounded at both ends.
    const qreal r = box.height() / 2.0;
    QPainterPath path;
    const bool first = index == 0;
    const bool last = index == count - 1;
    path.moveTo(box.left() + (first ? r : 0), box.top());
    if (last) {
        path.lineTo(box.right() - r, box.top());
        // From the top (90 degrees) clockwise by 180 through the right side to the bottom; Qt
        // counts positive angles anticlockwise.
        path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, box.height()), 90, -180);
    } else {
        path.lineTo(box.right(), box.top());
        path.lineTo(box.right(), box.bottom());
    }
    if (first) {
        path.lineTo(box.left() + r, box.bottom());
        // From the bottom (270 degrees) clockwise through the left side, back up to the starting
        // point.
        path.arcTo(QRectF(box.left(), box.top(), 2 * r, box.height()), 270, -180);
    } else {
        path.lineTo(box.left(), box.bottom());
    }
    path.closeSubpath();
    return path;
}

} // namespace

// One option of the row. Unlike ChoiceChip it toggles itself on a click as any checkable button
// does, and the click handler of the owning SegmentedButton sets it back to match m_selected.
class SegmentedButton::Segment : public QAbstractButton {
public:
    Segment(SegmentedButton* owner, int index, int count, const QString& label)
        : QAbstractButton(owner), m_owner(owner), m_index(index), m_count(count)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        // One of the row, exactly as radio buttons.
        Accessibility::setRole(this, QAccessible::RadioButton);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(40);
        setAttribute(Qt::WA_Hover);
        FocusRing::attach(this, [index, count](const QWidget* segment) {
            return segmentPath(QRectF(segment->rect()).adjusted(0.5, 0.5, -0.5, -0.5), index, count);
        });
    }

    QSize sizeHint() const override
    {
        const TextStyle style = AppTextStyles::forText(PaletteContext::theme(this).textTheme.labelLarge, text());
        // 24 px are kept for the check mark and its gap even while unselected, so selecting does
        // not change the width. The other 48 are side room, from which a glyph takes its 22.
        return QSize(int(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(text()) + 24 + 48)), 40);
    }

    void setGlyph(AppIcon icon)
    {
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        const QPainterPath path = segmentPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_index, m_count);
        const bool selected = isChecked();
        painter.fillPath(path, selected ? palette.ink : palette.surface);
        if (isEnabled() && (underMouse() || isDown())) {
            QColor layer = selected ? palette.background : palette.ink;
            layer.setAlphaF(isDown() ? 0.12f : 0.06f);
            painter.fillPath(path, layer);
        }
        painter.setPen(QPen(selected ? palette.ink : palette.border, 1));
        painter.drawPath(path);
        const QColor text = selected ? palette.background : palette.ink;
        const TextStyle style = AppTextStyles::forText(PaletteContext::theme(this).textTheme.labelLarge, this->text());
        const QFontMetricsF metrics(style.font());
        const qreal textWidth = metrics.horizontalAdvance(this->text());
        const bool check = selected && m_owner->showsCheck();
        // Check, glyph and text are centred as one group. At a width of 160 with a 60 px text and
        // both marks the total is 106, so the check starts at 27, the glyph at 51 and the text at
        // 73.
        const qreal total = textWidth + (check ? 18 + 6 : 0) + (m_icon.isNull() ? 0 : 16 + 6);
        qreal x = (width() - total) / 2;
        if (check) {
            paintIcon(painter, QRectF(x, (height() - 18) / 2.0, 18, 18), KitIcons::check, text);
            x += 24;
        }
        if (!m_icon.isNull()) {
            paintIcon(painter, QRectF(x, (height() - 16) / 2.0, 16, 16), m_icon, text);
            x += 22;
        }
        painter.setFont(style.font());
        painter.setPen(text);
        // The 2 px to spare keep rounding from cutting the last letter.
        painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, this->text());
    }

private:
    SegmentedButton* m_owner;
    int m_index;
    int m_count;
    AppIcon m_icon;
};

SegmentedButton::SegmentedButton(const QString& first, const QString& second, int selected,
                                 std::function<void(int)> onChanged, QWidget* parent)
    : SegmentedButton(QStringList{first, second}, selected, std::move(onChanged), parent)
{
}

SegmentedButton::SegmentedButton(const QStringList& labels, int selected, std::function<void(int)> onChanged,
                                 QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    const int count = int(labels.size());
    // An index out of range, -1 included, starts at the first segment. A row that should start
    // empty needs setAllowsEmpty(true) and then setSelected(-1).
    m_selected = selected >= 0 && selected < count ? selected : 0;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        auto* segment = new Segment(this, i, count, labels[i]);
        m_segments.push_back(segment);
        segment->setObjectName(QStringLiteral("segment_%1").arg(i));
        segment->setChecked(i == m_selected);
        segment->setEnabled(bool(m_onChanged));
        row->addWidget(segment);
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            // The button has toggled itself by now. This undoes it, so the row keeps showing
            // m_selected until the owner calls setSelected.
            m_segments[std::size_t(i)]->setChecked(i == m_selected);
            // A press on the selected segment asks for -1 if empty is allowed; otherwise wanted
            // equals m_selected and nothing is reported.
            const int wanted = i == m_selected ? (m_allowsEmpty ? -1 : i) : i;
            if (wanted != m_selected && m_onChanged) {
                // A copy, as the callback may delete the whole row.
                const auto action = m_onChanged;
                action(wanted);
            }
        });
    }
}

// Moves the selection without running the callback, so the owner can call it from there. An index
// out of range selects none if empty is allowed, else the first segment.
void SegmentedButton::setSelected(int index)
{
    const int count = int(m_segments.size());
    if (index >= 0 && index < count)
        m_selected = index;
    else
        m_selected = m_allowsEmpty ? -1 : 0;
    for (int i = 0; i < count; ++i)
        m_segments[std::size_t(i)]->setChecked(i == m_selected);
}

// Leaves the present selection as it is: after turning this off, a row showing none does so until
// the next setSelected.
void SegmentedButton::setAllowsEmpty(bool allows)
{
    m_allowsEmpty = allows;
}

void SegmentedButton::setShowsCheck(bool shows)
{
    m_showsCheck = shows;
    update();
    // The segments read the flag while painting, so each needs its own repaint. Their width is
    // unaffected, as sizeHint always reserves the check's room.
    for (Segment* segment : m_segments)
        segment->update();
}

// Expects a row of at least two segments; further ones get no glyph.
void SegmentedButton::setIcons(AppIcon first, AppIcon second)
{
    m_segments[0]->setGlyph(first);
    m_segments[1]->setGlyph(second);
}

int SegmentedButton::count() const
{
    return int(m_segments.size());
}

QAbstractButton* SegmentedButton::segment(int index) const
{
    // In a row with segments, an index out of range yields the first one instead of null.
    if (index < 0 || index >= count())
        return m_segments.front();
    return m_segments[std::size_t(index)];
}

} // namespace qm
