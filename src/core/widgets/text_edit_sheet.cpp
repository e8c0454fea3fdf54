/*
 * Builds the content of a sheet that edits one text and turns its buttons into the sheet's result.
 * The constructor stacks title, optional caption, field and buttons in one column, which
 * addAboveField can extend later. SAVE and CANCEL look up the overlay route around the content and
 * close it with or without a value. That value travels back through the awaited sheet in edit,
 * which unpacks it into an optional text.
 */
#include "core/widgets/text_edit_sheet.h"

#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/widget_sheet.h"

#include <QHBoxLayout>
#include <QTextCursor>
#include <QVBoxLayout>

namespace qm {

TextEditSheet::TextEditSheet(const TextEditSpec& spec, QWidget* parent) : QWidget(parent), m_trimmed(spec.trimmed)
{
    setObjectName(spec.key);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 8, 16, 16);
    m_column->setSpacing(8);
    m_column->addWidget(new KitText(spec.title, TextRoles::titleMedium(), ColorRoles::ink(), this));
    if (!spec.caption.isEmpty()) {
        auto* caption = new KitText(spec.caption, TextRoles::bodySmall(), ColorRoles::inkMuted(), this);
        caption->setObjectName(spec.captionKey);
        m_column->addWidget(caption);
    }
    m_input = new GrowingTextField(spec.minLines, spec.maxLines, this);
    m_input->setObjectName(spec.fieldKey);
    m_input->setPlaceholderText(spec.placeholder);
    m_column->addWidget(m_input);
    if (spec.maxLength > 0)
        m_column->addWidget(limitWithNote(m_input, spec.maxLength, spec.fieldKey + QStringLiteral("_cut")));
    // Set once any length limit is attached, so the opening text arrives with the limit already in
    // place.
    m_input->setText(spec.text);
    m_column->addSpacing(8);
    m_save = filledButton(spec.saveLabel, [this] { save(); }, this);
    m_save->setObjectName(spec.saveKey);
    // Without CANCEL the save button takes the whole column and m_cancel stays null.
    if (!spec.cancellable) {
        m_column->addWidget(m_save);
        return;
    }
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    m_cancel = outlinedButton(QStringLiteral("CANCEL"), [this] { cancel(); }, this);
    m_cancel->setObjectName(spec.cancelKey);
    // Ignored drops both width hints, so the stretch factors alone share the row: at 300 wide,
    // less 12 of spacing, CANCEL gets 96 and SAVE 192.
    m_cancel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_save->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 2);
    m_column->addLayout(buttons);
}

void TextEditSheet::addAboveField(QWidget* view)
{
    view->setParent(this);
    m_column->insertWidget(m_column->indexOf(m_input), view);
}

void TextEditSheet::showEvent(QShowEvent* event)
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

void TextEditSheet::save()
{
    const QString text = m_input->text();
    // Outside an overlay there is no route, and the press does nothing.
    if (OverlayRoute* route = OverlayRoute::of(this))
        route->close(QVariant(m_trimmed ? text.trimmed() : text));
}

void TextEditSheet::cancel()
{
    if (OverlayRoute* route = OverlayRoute::of(this))
        route->close();
}

QCoro::Task<std::optional<QString>> TextEditSheet::edit(QWidget* context, QString sheetKey, TextEditSpec spec)
{
    const OverlayRoute::Result result = co_await showWidgetSheet<TextEditSheet>(context, std::move(sheetKey), spec);
    co_return overlayValue<QString>(result);
}

} // namespace qm
