/*
 * Builds a stepper page around one text field and ties it to the close-out flow. The starting text
 * comes from the state when the page is made; after that each edit goes out to the flow under the
 * page's ActionField. sync() doesn't write the text back into the field, it only tells the example
 * whether there is an answer yet.
 */
#include "features/solo/closeout/action_text_page.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/example_reveal.h"
#include "features/solo/controller/close_out_flow.h"

#include <QVBoxLayout>

namespace qm {

ActionTextPage::ActionTextPage(CloseOutFlow& flow, const CloseOutState& state, ActionField field, ActionTextCopy copy,
                               QWidget* parent)
    : StepperPage(parent), m_fieldName(field)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* label = new KitText(copy.label.toUpper(), TextRoles::labelSmall(), ColorRoles::inkMuted(), this);
    label->setObjectName(copy.key + QStringLiteral("_label"));
    column->addWidget(label);
    column->addSpacing(8);

    // The callbacks below hold this plain pointer, so the flow must outlive the page.
    CloseOutFlow* owner = &flow;
    m_field = questionField(copy.hint, state.text(field), 2, copy.lines,
                            [owner, field](const QString& text) { owner->setText(field, text); }, this);
    m_field->setObjectName(copy.key);
    column->addWidget(m_field);

    // Without an example m_example stays null, which sync() has to allow for.
    if (copy.example) {
        column->addSpacing(4);
        m_example = new ExampleReveal({.example = *copy.example,
                                       .revealed = state.isRevealed(field),
                                       .writeFirst = QStringLiteral("เขียนของคุณก่อน แล้วค่อยเทียบ"),
                                       .onReveal = [owner, field] { owner->reveal(field); },
                                       .cardKey = QStringLiteral("worked_example"),
                                       .buttonKey = QStringLiteral("show_example"),
                                       .writeFirstKey = QStringLiteral("show_example_hint")},
                                      this);
        column->addWidget(m_example);
    }
    // The spec above carries no blank flag, so this first sync supplies it.
    sync(state);
}

void ActionTextPage::sync(const CloseOutState& state)
{
    // Trimmed first, so an answer of spaces alone still counts as blank.
    if (m_example)
        m_example->setAnswerBlank(state.text(m_fieldName).trimmed().isEmpty());
}

} // namespace qm
