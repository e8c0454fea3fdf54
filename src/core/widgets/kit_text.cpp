/*
 * Lays out and paints text whose style and colours are functions of the theme and palette,
 * resolved when asked for. Shaped paragraphs, cut lines and heights are kept with the measure
 * (style and text scale) they were made for, so a theme change makes them miss, while setters that
 * alter the layout drop them through changed(). Wrapped heights and painting both come from
 * layoutLines, so the room asked for matches the lines drawn. Each line carries its start in the
 * full text, which is how painting finds the highlighted word in it.
 */
#include "core/widgets/kit_text.h"

#include "core/theme/app_colors.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qm {

namespace TextRoles {
// Each role here returns a function instead of a style, so a text that holds one follows a theme
// change without being given a new style.
TextRole displaySmall() { return [](const TextTheme& t) { return t.displaySmall; }; }
TextRole headlineMedium() { return [](const TextTheme& t) { return t.headlineMedium; }; }
TextRole headlineSmall() { return [](const TextTheme& t) { return t.headlineSmall; }; }
TextRole titleLarge() { return [](const TextTheme& t) { return t.titleLarge; }; }
TextRole titleMedium() { return [](const TextTheme& t) { return t.titleMedium; }; }
TextRole titleSmall() { return [](const TextTheme& t) { return t.titleSmall; }; }
TextRole bodyLarge() { return [](const TextTheme& t) { return t.bodyLarge; }; }
TextRole bodyMedium() { return [](const TextTheme& t) { return t.bodyMedium; }; }
TextRole bodySmall() { return [](const TextTheme& t) { return t.bodySmall; }; }
TextRole labelLarge() { return [](const TextTheme& t) { return t.labelLarge; }; }
TextRole labelMedium() { return [](const TextTheme& t) { return t.labelMedium; }; }
TextRole labelSmall() { return [](const TextTheme& t) { return t.labelSmall; }; }
TextRole sectionLabel() { return [](const TextTheme& t) { return AppTextStyles::sectionLabel(t); }; }
TextRole stat() { return [](const TextTheme& t) { return AppTextStyles::stat(t); }; }
// Captures the style by value and ignores the theme; it stays the same when the theme changes.
TextRole fixed(TextStyle style) { return [style](const TextTheme&) { return style; }; }
// Wraps another role and emboldens its result at lookup, so the inner role still follows the
// theme. The role must not be empty, as it is called unchecked.
TextRole bold(TextRole role)
{
    return [role = std::move(role)](const TextTheme& t) { return role(t).bold(); };
}
} // namespace TextRoles

namespace ColorRoles {
ColorRole ink() { return [](const AppPalette& p) { return p.ink; }; }
ColorRole inkMuted() { return [](const AppPalette& p) { return p.inkMuted; }; }
ColorRole background() { return [](const AppPalette& p) { return p.background; }; }
ColorRole surface() { return [](const AppPalette& p) { return p.surface; }; }
ColorRole surfaceAlt() { return [](const AppPalette& p) { return p.surfaceAlt; }; }
ColorRole border() { return [](const AppPalette& p) { return p.border; }; }
ColorRole fixed(QColor color) { return [color](const AppPalette&) { return color; }; }
// Only the accent and tint are captured; the readable variant is worked out against whichever
// palette is current at lookup.
ColorRole accentText(QColor accent, qreal tint)
{
    return [accent, tint](const AppPalette& p) { return AppColors::accentText(accent, p, tint); };
}
} // namespace ColorRoles

// Counts what a reader sees as characters, not code units: for "e" followed by a combining accent,
// a count of 1 returns both units. A text with fewer graphemes comes back whole, and a count of
// zero or less gives an empty string.
QString leadingGraphemes(const QString& text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

namespace {

const QChar kEllipsis(0x2026);

// Thai word breaking splits a few phrases a reader takes as one: a
// demonstrative from the word it points at ("รอบ|นี้"), and compounds the
// dictionary keeps in parts ("ที|ละ", "ไอ|เดีย"). A line never ends inside one.
struct ThaiPhrase {
    QStringView text;
    int breakAt; // where the dictionary breaks it, from its start
};
const ThaiPhrase kThaiPhrases[] = {
    {u"ทีละ", 2},
    {u"ไอเดีย", 2},
};
const QStringView kThaiDemonstratives[] = {u"นี้", u"นั้น"};

// Where the line starting at `start` may end instead of `end` so that it
// does not split a phrase: the phrase's start, or `end` when nothing is split.
int thaiLineEnd(const QString& text, int start, int end)
{
    // A line that reaches the end of the text has nothing after it to split from.
    if (end <= start || end >= text.size())
        return end;
    for (const QStringView word : kThaiDemonstratives) {
        if (QStringView(text).mid(end).startsWith(word)) {
            // Back to the start of the word before it, the break before the
            // one the layout chose.
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
            finder.setPosition(end);
            const qsizetype back = finder.toPreviousBoundary();
            // Without an earlier break, or with one only at the line's start, the split stays:
            // moving the end there would leave an empty line and wrapping would not advance.
            return back > start ? int(back) : end;
        }
    }
    for (const ThaiPhrase& phrase : kThaiPhrases) {
        // Assumes the layout broke at the dictionary's break and steps back to where the phrase
        // would begin. With a line from 0 to 12 and breakAt 2, the phrase is looked for at 10, and
        // the line then ends at 10. The check against start also keeps a negative position out of
        // mid().
        const int from = end - phrase.breakAt;
        if (from > start && QStringView(text).mid(from).startsWith(phrase.text))
            return from;
    }
    return end;
}

// Ends the laid-out line earlier when it would split a Thai phrase: laid out
// again just as wide as the text before the phrase, it breaks there.
void keepThaiPhrases(QTextLine& line, const QString& text)
{
    const int end = thaiLineEnd(text, line.textStart(), line.textStart() + line.textLength());
    // The half pixel is slack for rounding; without it the last word before the phrase could fail
    // to fit and wrap too. The line must already have a width, since the cursor position is read
    // from its layout.
    if (end < line.textStart() + line.textLength())
        line.setLineWidth(line.cursorToX(end) + 0.5);
}

// Replaces one code unit by one, so positions in the result are still positions in the original
// text, which the highlight relies on for single lines.
QString flattened(QString text)
{
    text.replace(QChar::LineFeed, QChar::Space);
    text.replace(QChar::LineSeparator, QChar::Space);
    return text;
}

} // namespace

KitText::KitText(const QString& text, TextRole style, ColorRole color, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(std::move(style)), m_color(std::move(color))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and wrapped text would get the
    // height of its size hint whatever width it received.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
    Accessibility::setRole(this, QAccessible::StaticText);
}

// Defined where QTextLayout is a complete type, which deleting the kept layouts requires.
KitText::~KitText() = default;

void KitText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    changed();
}

// Functions cannot be compared, so unlike setText this drops the kept layouts even when given the
// same role again.
void KitText::setStyle(TextRole style)
{
    m_style = std::move(style);
    changed();
}

// Colour has no part in measuring, so a repaint is enough and the kept layouts stay.
void KitText::setColor(ColorRole color)
{
    m_color = std::move(color);
    update();
}

void KitText::setStyleAdjust(std::function<TextStyle(TextStyle)> adjust)
{
    m_adjust = std::move(adjust);
    changed();
}

void KitText::setMaxLines(int lines)
{
    // Zero means no limit, and negative values become zero.
    m_maxLines = std::max(0, lines);
    changed();
}

void KitText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void KitText::setSingleLine(bool single)
{
    m_singleLine = single;
    QSizePolicy policy = sizePolicy();
    // One line is equally high at every width, so the layout need not ask for a height per width.
    policy.setHeightForWidth(!single);
    setSizePolicy(policy);
    changed();
}

void KitText::setOpacity(qreal opacity)
{
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

// Affects painting only: lines are wrapped and measured in the base font, so setting a highlight
// does not reflow the text. An empty word removes it.
void KitText::setHighlight(const QString& word, ColorRole color, int weight)
{
    m_highlight = word;
    m_highlightColor = std::move(color);
    m_highlightWeight = weight;
    update();
}

// Resolved in a fixed order: the role from the current theme, then the caller's adjustment, then
// forText, which gets the text itself. The result can therefore depend on the text as well as the
// theme.
TextStyle KitText::style() const
{
    TextStyle s = m_style ? m_style(PaletteContext::theme(this).textTheme) : TextStyle{};
    if (m_adjust)
        s = m_adjust(s);
    return AppTextStyles::forText(s, m_text);
}

QColor KitText::color() const
{
    QColor c = m_color ? m_color(PaletteContext::palette(this)) : PaletteContext::palette(this).ink;
    c.setAlphaF(float(c.alphaF() * m_opacity));
    return c;
}

std::optional<QColor> KitText::highlightColor() const
{
    if (m_highlight.isEmpty() || !m_text.contains(m_highlight))
        return std::nullopt;
    QColor c = m_highlightColor ? m_highlightColor(PaletteContext::palette(this)) : color();
    c.setAlphaF(float(c.alphaF() * m_opacity));
    return c;
}

qreal KitText::lineHeight() const
{
    return style().lineHeight();
}

// The key for everything kept. Comparing it on each use is what lets theme and scale changes go
// without an explicit reset.
KitText::Measure KitText::measure() const
{
    return Measure{style(), currentTextScale()};
}

// Shapes each line-feed-separated paragraph once, unwrapped, and keeps it until the measure
// differs or changed() runs. The returned reference ends with that cache, so don't hold it across
// either.
const std::vector<KitText::Paragraph>& KitText::paragraphs(const Measure& current) const
{
    if (!m_paragraphs || !(m_paragraphs->measure == current)) {
        const QFont font = current.style.font();
        std::vector<Paragraph> made;
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QString& text : m_text.split(QChar::LineFeed)) {
            auto layout = std::make_unique<QTextLayout>(text, font);
            layout->setTextOption(option);
            layout->beginLayout();
            QTextLine line = layout->createLine();
            // No width limit, as ending the layout lays its last line out. The
            // layout stays open: ending or beginning it again would drop what
            // it shaped, which wrapping the paragraph at a width reuses.
            line.setNumColumns(INT_MAX);
            // The widths are taken now, while the paragraph is one unlimited line; wrapping later
            // discards that line, and the layout could not give them again.
            made.push_back(Paragraph{line.horizontalAdvance(), line.naturalTextWidth(), std::move(layout)});
        }
        m_paragraphs = Paragraphs{current, std::move(made)};
    }
    return m_paragraphs->paragraphs;
}

qreal KitText::naturalWidth() const
{
    qreal widest = 0;
    // A last glyph that overhangs its advance ("k") needs its overhang too,
    // or the layout breaks the word at the width it measures.
    for (const Paragraph& paragraph : paragraphs(measure()))
        widest = std::max({widest, paragraph.advance, paragraph.natural});
    return std::ceil(widest);
}

// With cut, the line limit and the elision apply and the last result is kept for repeated calls at
// the same width; without it, all lines are made anew. An empty text has no lines.
std::vector<KitText::Line> KitText::layoutLines(qreal width, bool cut) const
{
    if (m_text.isEmpty())
        return {};
    const Measure current = measure();
    if (!cut)
        return wrappedLines(width, current, false);
    if (!m_cutLines || m_cutLines->width != width || !(m_cutLines->measure == current))
        m_cutLines = CutLines{width, current, wrappedLines(width, current, true)};
    return m_cutLines->lines;
}

std::vector<KitText::Line> KitText::wrappedParagraphs(qreal width, const std::vector<Paragraph>& shaped) const
{
    std::vector<Line> lines;
    int start = 0;
    for (const Paragraph& paragraph : shaped) {
        QTextLayout& layout = *paragraph.layout;
        const QString& text = layout.text();
        const bool broken = start + text.size() < m_text.size();
        // Drops the lines of the previous wrap but not the shaping, so the same open layout can be
        // wrapped again at another width.
        layout.clearLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            keepThaiPhrases(line, text);
            // The paragraph's last line holds the line feed it ends at.
            const bool last = line.textStart() + line.textLength() >= text.size();
            lines.push_back(Line{text.mid(line.textStart(), line.textLength()), start + line.textStart(),
                                 line.textLength() + (last && broken ? 1 : 0), line.naturalTextWidth(), false});
        }
        // Steps over the line feed that split() removed: in "ab\ncd" the paragraphs start at 0 and
        // 3. The first line's length is 3, counting its line feed, and its text is "ab".
        start += int(text.size()) + 1;
    }
    return lines;
}

std::vector<KitText::Line> KitText::brokenLines(qreal width, const QFont& font) const
{
    // A line feed in the text is a line break; the layout breaks only at the
    // line separator (one code unit too, so the lines' positions still hold).
    QString broken = m_text;
    broken.replace(QChar::LineFeed, QChar::LineSeparator);
    QTextLayout layout(broken, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<Line> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        keepThaiPhrases(line, broken);
        QString text = m_text.mid(line.textStart(), line.textLength());
        // The break is counted in the line's length but must not be in the text that is drawn.
        while (text.endsWith(QChar::LineFeed) || text.endsWith(QChar::LineSeparator))
            text.chop(1);
        lines.push_back(Line{text, line.textStart(), line.textLength(), line.naturalTextWidth(), false});
    }
    layout.endLayout();
    return lines;
}

// Chooses among three routes to the same kind of lines. A single line is flattened and perhaps
// elided. Text without breaks or tabs of its own uses the shaped paragraphs, directly if all fit,
// else wrapped. Anything else is laid out whole. The line limit is applied last, to whichever
// lines came out.
std::vector<KitText::Line> KitText::wrappedLines(qreal width, const Measure& current, bool cut) const
{
    const QFont font = current.style.font();
    const QFontMetricsF metrics(font);
    if (m_singleLine) {
        const QString flat = flattened(m_text);
        const qreal natural = metrics.horizontalAdvance(flat);
        // The half pixel tolerance keeps a rounding difference between measured and given width
        // from eliding text that fits.
        if (!cut || natural <= width + 0.5)
            return {Line{flat, 0, int(flat.size()), natural, false}};
        const QString elided = metrics.elidedText(flat, Qt::ElideRight, width);
        return {Line{elided, 0, int(flat.size()), metrics.horizontalAdvance(elided), true}};
    }
    // Where every paragraph fits, the layout makes each one line, as wide as
    // it was shaped on its own: those stand in for shaping the text again at
    // this width. A text with breaks or tabs of its own is left to it.
    const std::vector<Paragraph>& shaped = paragraphs(current);
    const bool plain = std::none_of(m_text.begin(), m_text.end(), [](QChar c) {
        return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar::Tabulation ||
               c == QChar::CarriageReturn;
    });
    // At least one pixel, so that a widget not yet given a width still has a valid one to wrap at.
    const qreal room = std::max<qreal>(1, width);
    const bool fits = std::all_of(shaped.begin(), shaped.end(),
                                  [room](const Paragraph& paragraph) { return paragraph.natural <= room; });
    std::vector<Line> lines;
    if (plain && fits) {
        int start = 0;
        for (const Paragraph& paragraph : shaped) {
            const qsizetype end = m_text.indexOf(QChar::LineFeed, start);
            const int length = int(end < 0 ? m_text.size() : end) - start;
            // The layout's line holds the break it ends at.
            lines.push_back(
                Line{m_text.mid(start, length), start, length + (end < 0 ? 0 : 1), paragraph.natural, false});
            start += length + 1;
        }
    } else if (plain) {
        lines = wrappedParagraphs(room, shaped);
    } else {
        lines = brokenLines(width, font);
    }
    if (cut && m_maxLines > 0 && int(lines.size()) > m_maxLines) {
        // With a limit of 2 and 5 lines, the second line is refilled with everything from its own
        // start to the end of the text, then elided, so the cut falls where the width runs out and
        // not at the old word break.
        lines.resize(m_maxLines);
        Line& last = lines.back();
        const QString rest = flattened(m_text.mid(last.start)).trimmed();
        QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
        if (!elided.endsWith(kEllipsis)) {
            // The rest fits on one line only because the wrap broke early:
            // still mark the cut.
            elided = metrics.elidedText(rest + kEllipsis, Qt::ElideRight, width);
            if (!elided.endsWith(kEllipsis))
                elided += kEllipsis;
        }
        last.text = elided;
        last.width = metrics.horizontalAdvance(elided);
        // Tells painting that the text no longer matches the source position by position, and
        // isElided that something was cut.
        last.elided = true;
    }
    return lines;
}

// Counts without the cut, so the answer can exceed the line limit.
int KitText::lineCountFor(qreal width) const
{
    return int(layoutLines(width, false).size());
}

bool KitText::isElided() const
{
    // Only the last line can carry the mark, for single-line and limited text alike.
    const auto lines = layoutLines(width(), true);
    return !lines.empty() && lines.back().elided;
}

QStringList KitText::visibleLines() const
{
    QStringList result;
    for (const Line& line : layoutLines(width(), true))
        result << line.text;
    return result;
}

QSize KitText::sizeHint() const
{
    const qreal natural = naturalWidth();
    const int w = int(std::ceil(natural));
    if (m_singleLine)
        return QSize(w, int(std::ceil(lineHeight())));
    // At the natural width each paragraph fits on one line, so this is the height of the text's
    // own line breaks, within the line limit. The width passed is at least 1, even when the text
    // measures zero.
    return QSize(w, heightForWidth(std::max(1, w)));
}

QSize KitText::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the text until it wraps or elides, instead of holding the
    // window open at its natural width.
    return QSize(0, int(std::ceil(lineHeight())));
}

int KitText::heightForWidth(int width) const
{
    if (m_text.isEmpty())
        return 0;
    const Measure current = measure();
    for (const std::optional<HeightAt>& kept : m_heights) {
        if (kept && kept->width == width && kept->measure == current)
            return kept->height;
    }
    const int lines = m_singleLine ? 1 : int(layoutLines(width, true).size());
    // Rounds the total, not each line: 3 lines of 20.5 need 62 pixels, where rounding each would
    // give 63.
    const int height = int(std::ceil(lines * current.style.lineHeight()));
    // A ring of kKeptHeights answers: the new one overwrites the oldest, so a layout that
    // alternates between a few widths does not wrap the text each time.
    m_heights[m_nextHeight] = HeightAt{width, current, height};
    m_nextHeight = (m_nextHeight + 1) % kKeptHeights;
    return height;
}

void KitText::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const TextStyle s = style();
    const QFont font = s.font();
    const QFontMetricsF metrics(font);
    const qreal lh = lineHeight();
    const qreal natural = metrics.ascent() + metrics.descent();
    // Splits the line height around the baseline in the ratio of ascent to descent. With ascent
    // 12, descent 4 and line height 24 the baseline lies at 18, giving 6 of the 8 extra pixels
    // above and 2 below.
    const qreal baselineInLine = natural > 0 ? metrics.ascent() * lh / natural : metrics.ascent();
    const auto lines = layoutLines(width(), true);
    const qreal total = lines.size() * lh;
    qreal top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - total;

    const QColor base = color();
    int highlightStart = -1;
    // Finds the first occurrence only, as a position in the full text, or -1 when the word is
    // absent.
    if (!m_highlight.isEmpty())
        highlightStart = int(m_text.indexOf(m_highlight));
    QFont highlightFont = font;
    highlightFont.setWeight(QFont::Weight(m_highlightWeight));
    QColor highlightColor = m_highlightColor ? m_highlightColor(PaletteContext::palette(this)) : base;
    highlightColor.setAlphaF(float(highlightColor.alphaF() * m_opacity));

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        qreal x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (width() - line.width) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = width() - line.width;
        const qreal baseline = top + i * lh + baselineInLine;
        // Runs of plain and highlighted text within the line.
        const int hs = highlightStart;
        const int he = hs < 0 ? -1 : hs + int(m_highlight.size());
        // Tests two half-open ranges for overlap. An elided line is painted plain, because its
        // text was rebuilt and its positions no longer lead back to the source.
        const bool touches = hs >= 0 && !line.elided && hs < line.start + line.text.size() && he > line.start;
        if (!touches) {
            painter.setFont(font);
            painter.setPen(base);
            painter.drawText(QPointF(x, baseline), line.text);
            continue;
        }
        // Clips the word to this line, so one that wraps is highlighted on both. For a word at 5
        // to 11 and a line starting at 8, the first 3 characters are highlighted.
        const int localStart = std::max(0, hs - line.start);
        const int localEnd = std::min(int(line.text.size()), he - line.start);
        const QString before = line.text.left(localStart);
        const QString word = line.text.mid(localStart, localEnd - localStart);
        const QString after = line.text.mid(localEnd);
        qreal cursor = x;
        painter.setFont(font);
        painter.setPen(base);
        painter.drawText(QPointF(cursor, baseline), before);
        cursor += metrics.horizontalAdvance(before);
        painter.setFont(highlightFont);
        painter.setPen(highlightColor);
        painter.drawText(QPointF(cursor, baseline), word);
        // Advances by the highlight font's own width; a heavier weight is often wider, and the
        // plain metrics would let the following text overlap the word.
        cursor += QFontMetricsF(highlightFont).horizontalAdvance(word);
        painter.setFont(font);
        painter.setPen(base);
        painter.drawText(QPointF(cursor, baseline), after);
    }
}

void KitText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The root's font and style sheet change with the text scale and the
    // theme: the layouts ask again, and what is kept answers for the
    // measure it was made with only.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        update();
    }
}

// The kept results are checked against measure and width but not against text, line limit or
// single-line mode, so a setter that alters one of those must come through here or stale lines
// would be painted. The ring's next slot needs no reset, as all slots are equally empty.
void KitText::changed()
{
    m_heights = {};
    m_paragraphs.reset();
    m_cutLines.reset();
    updateGeometry();
    update();
}

} // namespace qm
