/*
 * Form controls: a growing text box, a one-line field, a percent slider and a date field. Both
 * text fields count length in grapheme clusters, cut through the same helper, and report a cut to
 * a callback that can show a note. The text box refits its own height after each change, while the
 * one-line field has its text cleaned by a validator before it is shown. The slider and the date
 * field paint themselves around an optional value; a user's change runs through moveTo() or
 * pick(), which tell the owner, whereas setValue() and setDate() do not.
 */
#include "core/widgets/inputs.h"

#include "core/theme/app_colors.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/date_picker.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

#include "qm/errors.h"
#include "qm/graphemes.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDebug>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qm {

void setFieldError(QWidget* field, bool error)
{
    // A field that never had the property reads as false, so clearing an error that was never set
    // costs no restyling.
    if (!field || field->property("error").toBool() == error)
        return;
    field->setProperty("error", error);
    // Style sheet rules that select on a property are not matched again when it changes;
    // unpolishing and polishing makes the style look them up anew.
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

namespace {

bool isLineBreak(QChar c)
{
    // LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
    return c == u'\n' || c == u'\x0b' || c == u'\x0c' || c == u'\r' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// Takes the characters as seen (grapheme clusters) beyond the limit out
// of the text just before `pos`, where what was just added ends, and then
// from the end; never half a character. True when something was cut.
bool cutToLimit(QString& text, int& pos, int limit)
{
    // Boundaries include both ends of the text, so there is one more of them than characters: five
    // characters give six boundaries.
    const std::vector<qsizetype> bounds = graphemeBoundaries(text);
    const qsizetype count = qsizetype(bounds.size()) - 1;
    if (count <= limit)
        return false;
    const qsizetype excess = count - limit;
    // The last boundary at or before the cursor.
    const auto at = std::upper_bound(bounds.begin(), bounds.end(), qsizetype(pos)) - 1;
    const qsizetype cursor = at - bounds.begin();
    // With "abcdef", a limit of 4 and the cursor at 3, the excess is 2, so "bc" goes and "adef" is
    // left with the cursor at 1. With the cursor at 1 there is too little before it, so the end is
    // cut instead, giving "abcd".
    if (cursor >= excess) {
        const qsizetype from = bounds[size_t(cursor - excess)];
        text.remove(from, *at - from);
        pos = int(from);
    } else {
        text.truncate(bounds[size_t(limit)]);
        pos = std::min(pos, int(text.size()));
    }
    return true;
}

} // namespace

GrowingTextField::GrowingTextField(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), m_minLines(std::max(1, minLines)), m_maxLines(std::max(m_minLines, maxLines))
{
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // A cut text is reported by the change that sets it.
        if (keepToLimit())
            return;
        // The height is settled before the owner hears of the change, so a callback that looks at
        // the field finds it already fitted.
        refit();
        if (m_onChanged)
            m_onChanged(toPlainText());
    });
    refit();
}

void GrowingTextField::setText(const QString& text)
{
    // Setting the same text again would still reset the cursor and the undo history, so it is
    // skipped; an owner can echo back what it was told without disturbing the typing.
    if (text == toPlainText())
        return;
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

void GrowingTextField::setOnChanged(std::function<void(const QString&)> onChanged)
{
    m_onChanged = std::move(onChanged);
}

void GrowingTextField::setLimit(int limit, std::function<void(bool cut)> onCut)
{
    m_limit = limit;
    m_onCut = std::move(onCut);
    // Text already in the field is held to the new limit at once, not at the next edit.
    keepToLimit();
}

bool GrowingTextField::keepToLimit()
{
    // A negative limit means none.
    if (m_limit < 0)
        return false;
    QString text = toPlainText();
    int pos = textCursor().position();
    if (!cutToLimit(text, pos, m_limit)) {
        // The cut is withdrawn only below the limit, not at it. A cut leaves exactly the limit,
        // and setting that text runs this method again from textChanged; reporting false there
        // would contradict the cut being made. With a limit of 10, the note goes once 9 characters
        // are left.
        if (m_onCut && graphemeCount(text) < m_limit)
            m_onCut(false);
        return false;
    }
    // Set again, the text comes back here once and is within the limit.
    setPlainText(text);
    // setPlainText() puts the cursor at the start, so it is returned to where the kept part of the
    // new text ends.
    QTextCursor cursor = textCursor();
    cursor.setPosition(pos);
    setTextCursor(cursor);
    if (m_onCut)
        m_onCut(true);
    return true;
}

int GrowingTextField::lineCount() const
{
    // An empty field shows its whole hint, wrapped as it is drawn.
    if (document()->isEmpty() && !placeholderText().isEmpty()) {
        // The hint wraps within the viewport less the document margin on either side. Before the
        // field has any usable width, the count falls through to the empty document, which has one
        // line.
        const qreal width = viewport()->width() - 2 * document()->documentMargin();
        if (width > 0) {
            const QFontMetricsF metrics(font());
            const QRectF drawn = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignTop | Qt::TextWordWrap,
                                                      placeholderText());
            // The wrapped height is turned back into lines: 40 px drawn at a spacing of 20 makes
            // 2.
            return std::max(1, int(std::lround(drawn.height() / metrics.lineSpacing())));
        }
    }
    int lines = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        // The edit lays out only the blocks it shows: lay out the others too.
        document()->documentLayout()->blockBoundingRect(block);
        // Each paragraph counts its wrapped lines and at least one, so a paragraph wrapped over
        // three lines followed by an empty one makes 4.
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    return std::max(1, lines);
}

int GrowingTextField::textHeight() const
{
    // Lines of a fallback face (Thai) stand taller than the field's own
    // font: measured as laid out, not counted. Summed as the edit sums them
    // to decide what it must scroll: whole pixels per block, the margin
    // above and one pixel more (the last block holds the margin below).
    int height = int(document()->documentMargin()) + 1;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        height += int(document()->documentLayout()->blockBoundingRect(block).height());
    const QMargins frame = contentsMargins();
    return height + frame.top() + frame.bottom();
}

int GrowingTextField::heightForLines(int lines) const
{
    const qreal line = QFontMetricsF(font()).lineSpacing();
    const QMargins frame = contentsMargins();
    const qreal margin = document()->documentMargin() * 2;
    // Rounded up so the last line is not shaved: 3 lines of 19.2 with 8 of margin and 2 of frame
    // come to 67.6, so 68.
    return int(std::ceil(lines * line + margin + frame.top() + frame.bottom()));
}

int GrowingTextField::fittedHeight() const
{
    const int lines = lineCount();
    // std::clamp requires m_minLines to be no greater than m_maxLines; keep that true if either is
    // ever made changeable.
    const int counted = heightForLines(std::clamp(lines, m_minLines, m_maxLines));
    // Past the maximum the field stops growing and scrolls, so the measured text must not stretch
    // it. An empty field is sized by its hint, which the document's layout knows nothing of. In
    // between, the taller of the two measures wins.
    if (lines > m_maxLines || document()->isEmpty())
        return counted;
    return std::max(counted, textHeight());
}

QSize GrowingTextField::sizeHint() const
{
    return QSize(QPlainTextEdit::sizeHint().width(), fittedHeight());
}

QSize GrowingTextField::minimumSizeHint() const
{
    return QSize(QPlainTextEdit::minimumSizeHint().width(), heightForLines(m_minLines));
}

void GrowingTextField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently and so may need another height.
    refit();
}

void GrowingTextField::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refit();
}

void GrowingTextField::refit()
{
    const int h = fittedHeight();
    // Setting the height triggers resizeEvent(), which calls back here; doing nothing when the
    // height already fits is what ends that loop.
    if (height() != h || minimumHeight() != h) {
        setFixedHeight(h);
        updateGeometry();
    }
    setVerticalScrollBarPolicy(lineCount() > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Every change of the field's text passes here before it is shown, whether
// typed, pasted, dropped or set: the place to keep it on one line and
// within its limit.
class LineField::OneLine : public QValidator {
public:
    using QValidator::QValidator;

    // Both are set by the owning field's setLimit(); a negative limit turns the cutting off.
    int limit = -1;
    std::function<void(bool)> onCut;

    // Nothing is ever refused: the input is corrected in place and declared acceptable, and
    // QLineEdit takes over the corrected text and cursor.
    State validate(QString& input, int& pos) const override
    {
        // A pasted line's own break at its end (a copied password, an
        // address) is not part of it.
        if (!input.isEmpty() && isLineBreak(input.back())) {
            // Only one break is dropped, with CR LF as one: "secret\r\n" becomes "secret", but
            // "a\n\n" keeps a break, which the loop below turns into a space.
            const qsizetype cut = input.endsWith(QStringLiteral("\r\n")) ? 2 : 1;
            input.chop(cut);
            pos = std::min(pos, int(input.size()));
        }
        // A space for every other line break (CR LF counts as one), so the
        // words on either side stay apart: a pasted invite message still reads.
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            // Going backwards, a removal shifts only characters already visited. In "a\r\nb" the
            // LF is removed first, then the CR becomes a space, giving "a b"; a cursor behind the
            // LF moves back by one with it.
            if (input.at(i) == u'\n' && i > 0 && input.at(i - 1) == u'\r') {
                input.remove(i, 1);
                if (i < pos)
                    --pos;
            } else if (isLineBreak(input.at(i))) {
                input[i] = u' ';
            }
        }
        // The limit comes last, since dropping breaks may already bring the text within it.
        if (limit >= 0 && cutToLimit(input, pos, limit) && onCut)
            onCut(true);
        return Acceptable;
    }
};

LineField::LineField(const QString& placeholder, QWidget* parent)
    : QLineEdit(parent), m_oneLine(new OneLine(this))
{
    setPlaceholderText(placeholder);
    setValidator(m_oneLine);
    connect(this, &QLineEdit::textChanged, this, &LineField::changed);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_onSubmitted) {
            // A copy is called, so the handler may replace itself through setOnSubmitted() without
            // destroying the function that is running.
            const auto action = m_onSubmitted;
            action(text());
        }
    });
}

QAction* LineField::addTrailingButton()
{
    QAction* action = addAction(QIcon(), QLineEdit::TrailingPosition);
    // Qt draws the action as a tool button that never takes the focus.
    for (QObject* shown : action->associatedObjects()) {
        // The action is tied to the line edit as well as to the button that draws it; the cast
        // picks out the button.
        if (auto* button = qobject_cast<QToolButton*>(shown)) {
            button->setFocusPolicy(Qt::StrongFocus);
            FocusRing::attach(button, FocusRing::circle());
        }
    }
    return action;
}

void LineField::setOnChanged(std::function<void(const QString&)> onChanged)
{
    m_onChanged = std::move(onChanged);
}

void LineField::setOnSubmitted(std::function<void(const QString&)> onSubmitted)
{
    m_onSubmitted = std::move(onSubmitted);
}

void LineField::setLimit(int limit, std::function<void(bool cut)> onCut)
{
    m_oneLine->limit = limit;
    m_oneLine->onCut = std::move(onCut);
    setText(text());
}

void LineField::changed(const QString& text)
{
    // As in the growing field, a text at exactly the limit leaves the report alone, because that
    // is what a cut leaves behind; only a shorter one withdraws it.
    if (m_oneLine->onCut && graphemeCount(text) < m_oneLine->limit)
        m_oneLine->onCut(false);
    if (m_onChanged)
        m_onChanged(text);
}

QString cutNoteText(int limit)
{
    return QStringLiteral("Only the first %1 characters were kept.").arg(limit);
}

namespace {

KitText* limitNote(int limit, const QString& key)
{
    // Created without a parent: the caller has to put it into its own layout, which then takes it
    // over.
    auto* note = new KitText(cutNoteText(limit), TextRoles::bodySmall(), ColorRoles::inkMuted());
    note->setObjectName(key);
    // As a live region the note can be read out when it appears, although the focus stays in the
    // field.
    Accessibility::setLiveRegion(note);
    Accessibility::setLabel(note, note->text());
    note->hide();
    return note;
}

template <typename Field>
KitText* limitFieldWithNote(Field* field, int limit, const QString& key)
{
    KitText* note = limitNote(limit, key);
    // The field keeps the callback for as long as it lives, and the note may be deleted before it,
    // so it is held weakly.
    QPointer<KitText> shown(note);
    field->setLimit(limit, [shown](bool cut) {
        if (shown)
            shown->setVisible(cut);
    });
    return note;
}

} // namespace

KitText* limitWithNote(LineField* field, int limit, const QString& key)
{
    return limitFieldWithNote(field, limit, key);
}

KitText* limitWithNote(GrowingTextField* field, int limit, const QString& key)
{
    return limitFieldWithNote(field, limit, key);
}

namespace {

constexpr qreal kThumb = 20;
constexpr qreal kTrack = 4;
// Room above the thumb for the value bubble, which takes 2 px of gap and 26 of height. With the
// thumb and 12 px below it the slider is 66 high.
constexpr qreal kLabelRoom = 34;

} // namespace

PercentSlider::PercentSlider(std::optional<int> value, int divisions, QWidget* parent)
    : QWidget(parent), m_divisions(std::max(1, divisions))
{
    if (value)
        m_value = std::clamp(*value, 0, 100);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kLabelRoom + kThumb + 12));
    setCursor(Qt::PointingHandCursor);
    // Named by its owner; the value is read as a percent.
    Accessibility::setRole(this, QAccessible::Slider);
    // Until it is moved it shows no value, and reads none.
    Accessibility::setRange(
        this, 0, 100, [this] { return position(); }, [this](int v) { moveTo(v); }, 100 / m_divisions,
        [this] { return isTouched(); });
    // The ring circles the thumb, the part the arrow keys move.
    FocusRing::attach(this, [](const QWidget* control) {
        // The ring passes in the control it was attached to, here always this slider, so the cast
        // holds. The shape is worked out from the thumb's place when asked for, not stored.
        const auto* slider = static_cast<const PercentSlider*>(control);
        QPainterPath path;
        path.addEllipse(slider->thumbRect().adjusted(-4, -4, 4, 4));
        return path;
    });
}

QRectF PercentSlider::thumbRect() const
{
    const QRectF t = track();
    // In a slider 220 wide the track runs from 10 to 210, so 25 percent lies at x = 60 and the
    // thumb spans 50 to 70.
    const qreal x = t.left() + t.width() * position() / 100.0;
    return QRectF(x - kThumb / 2, t.center().y() - kThumb / 2, kThumb, kThumb);
}

void PercentSlider::setValue(std::optional<int> value)
{
    // The owner's callback is not run here, so a callback may set the value again without looping.
    // An empty value takes the slider back to its unset state.
    m_value = value ? std::optional<int>(std::clamp(*value, 0, 100)) : std::nullopt;
    update();
}

void PercentSlider::setOnChanged(std::function<void(int)> onChanged)
{
    m_onChanged = std::move(onChanged);
}

QString PercentSlider::valueLabel() const
{
    return QString::number(position()) + u'%';
}

QRectF PercentSlider::track() const
{
    const qreal y = kLabelRoom + kThumb / 2;
    // Half a thumb is left free at each end so the thumb stays inside the widget at 0 and at 100.
    // The width is at least 1 because valueAt() divides by it.
    return QRectF(kThumb / 2, y - kTrack / 2, std::max<qreal>(1, width() - kThumb), kTrack);
}

int PercentSlider::valueAt(qreal x) const
{
    const QRectF t = track();
    const qreal fraction = std::clamp((x - t.left()) / t.width(), 0.0, 1.0);
    const qreal step = 100.0 / m_divisions;
    // Snaps to the nearest division, then rounds to a whole percent. With 4 divisions and a width
    // of 220, x = 75 is 0.325 of the track, 1.3 divisions, so 25. With 3 divisions the stops are
    // 0, 33, 67 and 100.
    return int(std::lround(std::round(fraction * m_divisions) * step));
}

void PercentSlider::moveTo(int value)
{
    value = std::clamp(value, 0, 100);
    // An empty optional differs from every number, so the first move counts as a change even when
    // it lands on 0.
    const bool changed = m_value != value;
    const bool first = !m_value;
    m_value = value;
    update();
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
        if (first) {
            // "not set" is no longer said.
            QAccessibleEvent described(this, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&described);
        }
    }
    // Called last, when the value is stored and assistive technology has been told, so the handler
    // sees the slider's final state.
    if (changed && m_onChanged)
        m_onChanged(value);
}

QSize PercentSlider::sizeHint() const
{
    return QSize(240, int(kLabelRoom + kThumb + 12));
}

void PercentSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    m_dragging = true;
    // A press anywhere moves the thumb there at once; the drag then continues from that point.
    moveTo(valueAt(event->position().x()));
}

void PercentSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        moveTo(valueAt(event->position().x()));
}

void PercentSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        // The bubble is drawn while dragging, so the end of a drag needs a repaint even though the
        // value did not change.
        update();
    }
}

void PercentSlider::keyPressEvent(QKeyEvent* event)
{
    const int step = 100 / m_divisions;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        moveTo(position() - step);
        return;
    case Qt::Key_Right:
    case Qt::Key_Up:
        moveTo(position() + step);
        return;
    case Qt::Key_Home:
        moveTo(0);
        return;
    case Qt::Key_End:
        moveTo(100);
        return;
    default:
        // Keys the slider has no use for go on to the parent, which keeps shortcuts and dialog
        // keys working.
        QWidget::keyPressEvent(event);
    }
}

void PercentSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    QColor active = palette.ink;
    if (!isEnabled())
        active.setAlphaF(0.38f);
    const QRectF t = track();
    const qreal x = t.left() + t.width() * position() / 100.0;
    QPainterPath trackPath;
    trackPath.addRoundedRect(t, kTrack / 2, kTrack / 2);
    painter.fillPath(trackPath, palette.border);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(t.left(), t.top(), x - t.left(), t.height()), kTrack / 2, kTrack / 2);
    painter.fillPath(fill, isTouched() ? active : palette.inkMuted);
    // Division ticks.
    for (int i = 0; i <= m_divisions; ++i) {
        // Both ends get a tick, so 4 divisions draw 5. Ticks under the filled part take the
        // background colour to stand out from it.
        const qreal tx = t.left() + t.width() * i / m_divisions;
        QColor tick = tx <= x ? palette.background : palette.inkMuted;
        tick.setAlphaF(0.6f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tick);
        painter.drawEllipse(QPointF(tx, t.center().y()), 1, 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(isTouched() ? active : palette.surface);
    if (!isTouched())
        painter.setPen(QPen(palette.inkMuted, 2));
    // The radius is 1 px short because the 2 px outline of an unset thumb is centred on the edge:
    // 9 plus 1 makes the full 10.
    painter.drawEllipse(QPointF(x, t.center().y()), kThumb / 2 - 1, kThumb / 2 - 1);
    // The value shows while it is being moved: dragged, or under keyboard focus.
    const FocusRing* ring = FocusRing::of(this);
    if (m_dragging || (ring && ring->isShowing())) {
        const TextStyle style = PaletteContext::theme(this).textTheme.labelMedium;
        const QString label = valueLabel();
        const qreal w = QFontMetricsF(style.font()).horizontalAdvance(label) + 16;
        // Near the ends the bubble stops at the widget's edge instead of staying centred: 44 wide
        // at x = 10 it would start at -12 and is moved to 0.
        const QRectF bubble(std::clamp(x - w / 2, 0.0, width() - w), 2, w, 26);
        QPainterPath path;
        path.addRoundedRect(bubble, 8, 8);
        painter.fillPath(path, palette.ink);
        painter.setFont(style.font());
        painter.setPen(palette.background);
        painter.drawText(bubble, Qt::AlignCenter, label);
    }
}

DateField::DateField(const QString& placeholder, std::function<Range()> range, QWidget* parent)
    : QWidget(parent), m_placeholder(placeholder), m_range(std::move(range))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(56);
    // The radius is read from the theme each time the shape is asked for, so the ring follows a
    // change of theme.
    FocusRing::attach(this, [](const QWidget* field) {
        return FocusRing::rounded(PaletteContext::theme(field).input.border.radius)(field);
    });
    // Dates are written in English whatever the system's locale, such as "5 Mar 2024", until
    // setFormatter() replaces this.
    m_format = [](QDate date) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("d MMM yyyy")); };
    // A button that opens the picker, named by its owner (the placeholder
    // until then), reading the day as its value.
    Accessibility::setRole(this, QAccessible::Button);
    Accessibility::setFallbackName(this, placeholder);
    Accessibility::setValue(this, shownText());
}

void DateField::setDate(std::optional<QDate> date)
{
    m_date = date;
    // Assistive technology is given a finished string, so it has to be renewed whenever the day or
    // the formatter changes.
    Accessibility::setValue(this, shownText());
    update();
}

void DateField::setFormatter(std::function<QString(QDate)> format)
{
    m_format = std::move(format);
    Accessibility::setValue(this, shownText());
    update();
}

void DateField::setOnPicked(std::function<void(QDate)> onPicked)
{
    m_onPicked = std::move(onPicked);
}

QString DateField::shownText() const
{
    return m_date && m_format ? m_format(*m_date) : m_placeholder;
}

QCoro::Task<> DateField::pick()
{
    // A click or key press while the dialog is open ends here, so a field never opens two; without
    // a range there is nothing to offer.
    if (m_picking || !m_range)
        co_return;
    QPointer<DateField> self(this);
    m_picking = true;
    // The range is asked for at each opening, so limits that depend on the current day or on other
    // fields are up to date.
    const Range range = m_range();
    const std::optional<QDate> picked = co_await showDatePickerDialog(this, range.first, range.initial, range.last,
                                                                      range.today);
    // The field may have been deleted while the dialog was open; no member may be touched before
    // this check.
    if (!self)
        co_return;
    m_picking = false;
    if (!picked)
        co_return;
    // The day is stored before the owner is told, so its handler can already read it from the
    // field.
    setDate(*picked);
    if (m_onPicked)
        m_onPicked(*picked);
}

void DateField::startPick()
{
    // The pointer is a parameter, not a capture, because the coroutine outlives the temporary
    // lambda. No caller awaits the task, so an exception has to be dealt with inside it.
    [](QPointer<DateField> field) -> QCoro::Task<> {
        try {
            if (field)
                co_await field->pick();
        } catch (...) {
            qDebug().noquote() << "pick date failed:" << qm::errorText(std::current_exception());
        }
    }(QPointer<DateField>(this));
}

QSize DateField::sizeHint() const
{
    return QSize(240, 56);
}

void DateField::mouseReleaseEvent(QMouseEvent* event)
{
    // The picker opens on release and only inside the field, so a press can be called off by
    // dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        startPick();
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        startPick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DateField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = PaletteContext::palette(this);
    const AppTheme& theme = PaletteContext::theme(this);
    // This is the property setFieldError() sets; the field paints its own border, so it reads the
    // flag itself.
    const bool error = property("error").toBool();
    // Moved in by half a pixel, the 1 px outline falls on whole pixels and is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, theme.input.border.radius, theme.input.border.radius);
    painter.fillPath(path, palette.surface);
    painter.setPen(QPen(error ? AppColors::error() : theme.input.border.color, 1));
    painter.drawPath(path);
    paintIcon(painter, QRectF(16, (height() - 20) / 2.0, 20, 20), KitIcons::calendarToday, palette.inkMuted);
    const TextStyle style = theme.textTheme.bodyLarge;
    painter.setFont(style.font());
    QColor text = m_date ? palette.ink : palette.inkMuted;
    if (!isEnabled())
        text.setAlphaF(0.38f);
    painter.setPen(text);
    // The text starts at 48, after 16 of padding, the 20 px icon and a gap of 12; taking 64 off
    // the width leaves 16 free on the right.
    painter.drawText(QRectF(48, 0, width() - 64, height()), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

} // namespace qm
