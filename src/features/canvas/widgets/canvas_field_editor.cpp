#include "features/canvas/widgets/canvas_field_editor.h"

#include "core/theme/deck_style.h"
#include "core/theme/palette_context.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"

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
        row->addWidget(from, 1);
        auto* use = new KitText(QStringLiteral("USE"), TextRoles::labelSmall(), ColorRoles::ink(), this);
        use->setSingleLine(true);
        row->addWidget(use);
        column->addLayout(row);
        auto* text = new KitText(source.text, TextRoles::bodySmall(), ColorRoles::ink(), this);
        text->setMaxLines(3);
        column->addWidget(text);

        Accessibility::makeSingleNode(this, QAccessible::Button, CanvasFieldEditor::sourceLabel(source));
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette& palette = PaletteContext::palette(this);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, kChipRadius, kChipRadius);
        QColor fill = palette.background;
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
    qsizetype end = current.size();
    while (end > 0 && current.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return snippet;
    return current.left(end) + QLatin1Char('\n') + snippet;
}

CanvasFieldEditor::CanvasFieldEditor(const QString& label, const QString& hint, const QString& initialValue,
                                     QList<CanvasSource> sources, Hint shown, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("canvas_field_editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);
    column->addWidget(new KitText(label, TextRoles::titleMedium(), ColorRoles::ink(), this));
    if (!hint.isEmpty()) {
        auto* caption = new KitText(hint, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
        caption->setObjectName(QStringLiteral("canvas_field_hint"));
        column->addWidget(caption);
    }
    if (!sources.isEmpty()) {
        auto* list = new QWidget(this);
        list->setObjectName(QStringLiteral("canvas_sources"));
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(0, 4, 0, 4);
        listColumn->setSpacing(8);
        auto* heading = new QHBoxLayout();
        heading->setContentsMargins(0, 0, 0, 0);
        heading->setSpacing(6);
        heading->addWidget(new KitIcon(kHistoryEdu, 14, ColorRoles::inkMuted(), list));
        auto* title = new KitText(QStringLiteral("FROM YOUR ANSWERS"), TextRoles::labelSmall(), ColorRoles::inkMuted(),
                                  list);
        title->setSingleLine(true);
        heading->addWidget(title, 1);
        listColumn->addLayout(heading);
        for (const CanvasSource& source : sources.mid(0, kMaxSources)) {
            auto* chip = new SourceChip(source, [this, source] { append(source); }, list);
            m_chips.push_back(chip);
            listColumn->addWidget(chip);
        }
        column->addWidget(list);
    }
    m_input = new GrowingTextField(3, 8, this);
    m_input->setObjectName(QStringLiteral("canvas_field_input"));
    if (shown == Hint::aboveAndInField)
        m_input->setPlaceholderText(hint);
    m_input->setText(initialValue);
    column->addWidget(m_input);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    m_cancel = outlinedButton(QStringLiteral("CANCEL"), [this] { cancel(); }, this);
    m_cancel->setObjectName(QStringLiteral("canvas_field_cancel"));
    m_save = filledButton(QStringLiteral("SAVE"), [this] { save(); }, this);
    m_save->setObjectName(QStringLiteral("canvas_field_save"));
    m_cancel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_save->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 2);
    column->addLayout(buttons);
}

void CanvasFieldEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the sheet has given focus to its first control.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_input->setFocus(Qt::OtherFocusReason);
            m_input->moveCursor(QTextCursor::End);
        },
        Qt::QueuedConnection);
}

void CanvasFieldEditor::append(const CanvasSource& source)
{
    m_input->setText(appended(m_input->text(), source.text));
    QTextCursor cursor = m_input->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_input->setTextCursor(cursor);
}

void CanvasFieldEditor::save()
{
    if (OverlayRoute* route = OverlayRoute::of(this))
        route->close(QVariant(m_input->text()));
}

void CanvasFieldEditor::cancel()
{
    if (OverlayRoute* route = OverlayRoute::of(this))
        route->close();
}

QCoro::Task<std::optional<QString>> CanvasFieldEditor::edit(QWidget* context, QString label, QString hint,
                                                            QString initialValue, QList<CanvasSource> sources,
                                                            Hint shown)
{
    SheetOptions options;
    options.key = QStringLiteral("canvas_field_sheet");
    // Named before the await: a temporary made inside a co_await expression
    // is destroyed twice by this compiler.
    BottomSheetRoute::Builder build = [label, hint, initialValue, sources, shown](BottomSheetRoute&) -> QWidget* {
        return new CanvasFieldEditor(label, hint, initialValue, sources, shown);
    };
    const OverlayRoute::Result result = co_await showModalBottomSheet(context, std::move(build), options);
    co_return overlayValue<QString>(result);
}

} // namespace qm
