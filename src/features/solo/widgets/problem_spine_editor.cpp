#include "features/solo/widgets/problem_spine_editor.h"

#include "core/widgets/bottom_sheet.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

ProblemSpineEditor::ProblemSpineEditor(const QString& initialProblem, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("problem_spine_editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("What is this session about?"), TextRoles::titleMedium(),
                                  ColorRoles::ink(), this));
    column->addWidget(new KitText(QStringLiteral("อะไรควรกลายเป็นสิ่งที่ทำได้?"), TextRoles::bodySmall(),
                                  ColorRoles::inkMuted(), this));
    column->addSpacing(4);
    m_input = new GrowingTextField(2, 4, this);
    m_input->setPlaceholderText(QStringLiteral("เช่น Sales ตาม Lead ไม่ทัน"));
    m_input->setText(initialProblem);
    column->addWidget(m_input);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    m_cancel = outlinedButton(QStringLiteral("CANCEL"), [this] { cancel(); }, this);
    m_save = filledButton(QStringLiteral("SAVE"), [this] { save(); }, this);
    m_save->setObjectName(QStringLiteral("problem_spine_save"));
    m_cancel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_save->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 2);
    column->addLayout(buttons);
}

void ProblemSpineEditor::showEvent(QShowEvent* event)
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

void ProblemSpineEditor::save()
{
    if (OverlayRoute* route = OverlayRoute::of(this))
        route->close(QVariant(m_input->text().trimmed()));
}

void ProblemSpineEditor::cancel()
{
    if (OverlayRoute* route = OverlayRoute::of(this))
        route->close();
}

QCoro::Task<std::optional<QString>> ProblemSpineEditor::edit(QWidget* context, const QString& initialProblem)
{
    SheetOptions options;
    options.key = QStringLiteral("problem_spine_sheet");
    // Named first: GCC 12 destroys a closure made inside a co_await expression twice.
    auto build = [initialProblem](BottomSheetRoute&) -> QWidget* { return new ProblemSpineEditor(initialProblem); };
    const OverlayRoute::Result result = co_await showModalBottomSheet(context, std::move(build), std::move(options));
    co_return overlayValue<QString>(result);
}

} // namespace qm
