/*
 * Builds the sheet content in which one canvas field is written and hands the typed text back to
 * the caller. The static edit() opens the sheet and waits for it to close; the constructor passes
 * the spec from fieldSpec() to the base sheet, then puts a list of chips above the field when
 * there are sources. A tap on a chip runs append(), which rewrites the input through appended().
 * Until the sheet closes, the draft lives in the input field alone.
 */
#include "features/canvas/widgets/canvas_field_editor.h"

#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/widget_sheet.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QVBoxLayout>

#include <functional>

namespace qm {

namespace {

constexpr AppIcon kHistoryEdu{0xea3e};
constexpr qreal kChipRadius = 12;

// One snippet: the deck, the card and whether it was a kept note, "USE", and
// the text in up to three lines.
class SourceChip : public QAbstractButton {
public:
    // onTap must hold a callable, because the click handler calls it without a test. The texts and
    // the spoken label are built once from the source, so another source needs another chip.
    SourceChip(const CanvasSource& source, std::function<void()> onTap, QWidget* parent = nullptr)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("canvas_source"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        FocusRing::attach(this, FocusRing::rounded(kChipRadius));
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const DeckStyle& deck = DeckStyle::of(source.deck);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new KitIcon(deck.icon, 12, ColorRoles::fixed(deck.color), this));
        QString origin = deck.label + QStringLiteral(" · ") + source.cardTitle;
        if (source.isInsight)
            origin += QStringLiteral(" · kept");
        auto* from = new KitText(origin, TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
        from->setSingleLine(true);
        // The stretch of 1 gives the origin line the spare width, which keeps USE at the end of
        // the row.
        row->addWidget(from, 1);
        auto* use = new KitText(QStringLiteral("USE"), TextRoles::labelSmall(), ColorRoles::ink(), this);
        use->setSingleLine(true);
        row->addWidget(use);
        column->addLayout(row);
        auto* text = new KitText(source.text, TextRoles::bodySmall(), ColorRoles::ink(), this);
        text->setMaxLines(3);
        column->addWidget(text);

        // The chip counts as one button for assistive technology. Its label carries the whole
        // snippet, even where the visible text stops after three lines.
        Accessibility::makeSingleNode(this, QAccessible::Button, CanvasFieldEditor::sourceLabel(source));
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        // A stroke is centred on its path, so the box is inset by half of the 1 px pen to keep the
        // outline inside the widget. A chip 100 wide gets a box from 0.5 to 99.5.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, kChipRadius, kChipRadius);
        QColor fill = palette.background;
        // Pressed is tested before hover, since the pointer is usually still over the chip while
        // it is held down.
        if (isDown())
            fill = lerpColor(palette.background, palette.ink, 0.08);
        else if (underMouse())
            fill = lerpColor(palette.background, palette.ink, 0.04);
        painter.fillPath(path, fill);
        painter.setPen(QPen(palette.border, 1));
        painter.drawPath(path);
    }
};

} // namespace

QString CanvasFieldEditor::sourceLabel(const CanvasSource& source)
{
    return QStringLiteral("From your ") + DeckStyle::of(source.deck).label + QStringLiteral(" answer to ") +
           source.cardTitle + QStringLiteral(": ") + source.text + QStringLiteral(". Double tap to add it to this field.");
}

QString CanvasFieldEditor::appended(const QString& current, const QString& snippet)
{
    // Only trailing white space goes; leading and inner space stay. "Idea" followed by a space and
    // a line break has size 6, end stops at 4, and the snippet then starts on the very next line.
    // Testing end > 0 first keeps at(end - 1) in range on an empty string.
    qsizetype end = current.size();
    while (end > 0 && current.at(end - 1).isSpace())
        --end;
    // With nothing but white space there is no line to break from, so the result does not start
    // with an empty line.
    if (end == 0)
        return snippet;
    return current.left(end) + QLatin1Char('\n') + snippet;
}

namespace {

// A free function, because the base class needs the finished spec before the editor's own
// constructor body runs.
TextEditSpec fieldSpec(const QString& label, const QString& hint, const QString& initialValue,
                       CanvasFieldEditor::Hint shown)
{
    TextEditSpec spec;
    spec.title = label;
    spec.caption = hint;
    if (shown == CanvasFieldEditor::Hint::aboveAndInField)
        spec.placeholder = hint;
    spec.text = initialValue;
    spec.minLines = 3;
    spec.maxLines = 8;
    spec.key = QStringLiteral("canvas_field_editor");
    spec.captionKey = QStringLiteral("canvas_field_hint");
    spec.fieldKey = QStringLiteral("canvas_field_input");
    spec.saveKey = QStringLiteral("canvas_field_save");
    spec.cancelKey = QStringLiteral("canvas_field_cancel");
    return spec;
}

} // namespace

CanvasFieldEditor::CanvasFieldEditor(const QString& label, const QString& hint, const QString& initialValue,
                                     QList<CanvasSource> sources, Hint shown, QWidget* parent)
    : TextEditSheet(fieldSpec(label, hint, initialValue, shown), parent)
{
    // Without sources there is no heading either, and sourceChips() stays empty.
    if (sources.isEmpty())
        return;
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("canvas_sources"));
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 4, 0, 4);
    listColumn->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(6);
    heading->addWidget(new KitIcon(kHistoryEdu, 14, ColorRoles::inkMuted(), list));
    auto* title = new KitText(QStringLiteral("FROM YOUR ANSWERS"), TextRoles::labelSmall(), ColorRoles::inkMuted(), list);
    title->setSingleLine(true);
    heading->addWidget(title, 1);
    listColumn->addLayout(heading);
    // mid() clamps the length, so a shorter list is taken whole. Of six sources the first four
    // become chips, in the order given, and the other two are not shown.
    for (const CanvasSource& source : sources.mid(0, kMaxSources)) {
        // The lambda copies the source, because the loop variable refers into a temporary list
        // that is gone by the time of a tap.
        auto* chip = new SourceChip(source, [this, source] { append(source); }, list);
        m_chips.push_back(chip);
        listColumn->addWidget(chip);
    }
    addAboveField(list);
}

void CanvasFieldEditor::append(const CanvasSource& source)
{
    GrowingTextField* input = field();
    // The text is read from the field at each tap, so edits typed in between are kept. Tapping the
    // same chip twice adds its text twice.
    input->setText(appended(input->text(), source.text));
    // The local cursor is a copy, so moving it has no effect until it is set back. It ends up
    // behind the snippet, where typing can go on.
    QTextCursor cursor = input->textCursor();
    cursor.movePosition(QTextCursor::End);
    input->setTextCursor(cursor);
}

// The strings and the list are taken by value because the coroutine is suspended while the sheet
// is open, and references to a caller's temporaries would dangle by then.
QCoro::Task<std::optional<QString>> CanvasFieldEditor::edit(QWidget* context, QString label, QString hint,
                                                            QString initialValue, QList<CanvasSource> sources,
                                                            Hint shown)
{
    const OverlayRoute::Result result = co_await showWidgetSheet<CanvasFieldEditor>(
        context, QStringLiteral("canvas_field_sheet"), label, hint, initialValue, sources, shown);
    // Callers must test whether there is a value, not whether the text is empty: an empty string
    // clears the field, while no value leaves it alone.
    co_return overlayValue<QString>(result);
}

} // namespace qm
