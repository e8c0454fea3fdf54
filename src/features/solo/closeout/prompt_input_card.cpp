/*
 * Builds the card that asks for one missing prompt input and wires its field and save button to
 * the close-out flow. Typed text goes straight to the flow through setPromptInput, and the button
 * runs savePromptInput as a user action; the way back is sync, which takes the error out of the
 * state. The input and the count are fixed at construction, so SummaryStep makes a new card when
 * either changes.
 */
#include "features/solo/closeout/prompt_input_card.h"

#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "core/widgets/text_views.h"
#include "core/widgets/user_action.h"
#include "features/solo/closeout/prompt_flow.h"
#include "features/solo/controller/close_out_flow.h"

#include <QVBoxLayout>

namespace qm {

PromptInputCard::PromptInputCard(CloseOutFlow& flow, const CloseOutState& state, PromptInput input, int missingCount,
                                 QWidget* parent)
    : QWidget(parent), m_input(input), m_missingCount(missingCount)
{
    setObjectName(QStringLiteral("prompt_input_gate"));
    const PromptInputCopy copy = promptInputCopy(input);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The count includes the input this card asks for: with two still missing it reads "ขาดอีก 2
    // อย่าง".
    auto* caption = new KitText(QStringLiteral("YOUR FIRST PROMPT · ขาดอีก %1 อย่าง").arg(missingCount),
                                TextRoles::labelSmall(), ColorRoles::inkMuted());
    caption->setObjectName(QStringLiteral("prompt_input_count"));
    column->addWidget(caption);
    column->addWidget(new KitText(QStringLiteral("prompt ที่ดีแยกงานเป็น โจทย์ → ความสามารถ → ข้อมูล → ข้อห้าม → ผลที่ยอมรับ ก่อน "
                                                 "ตอบทีละข้อ แล้ว prompt จะประกอบจากคำของคุณเอง"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted()));
    auto* question = new KitText(copy.question, TextRoles::titleSmall());
    question->setObjectName(QStringLiteral("prompt_input_question"));
    column->addWidget(question);
    m_field = new GrowingTextField(1, 3);
    m_field->setObjectName(QStringLiteral("prompt_input_field"));
    m_field->setPlaceholderText(copy.hint);
    // Filled before the callback is attached, so this first text cannot reach the flow as typing.
    m_field->setText(state.prompt.inputText);
    // The lambdas below hold this bare pointer, so the flow must outlive the card.
    CloseOutFlow* owner = &flow;
    m_field->setOnChanged([owner](const QString& text) { owner->setPromptInput(text); });
    column->addWidget(m_field);
    m_error = new ValidationLine();
    m_error->setObjectName(QStringLiteral("prompt_input_error"));
    column->addWidget(m_error);
    column->addWidget(new PrincipleNote(copy.principle));
    auto* save = outlinedButton(QStringLiteral("บันทึกลง canvas"), [this, owner, input] {
        startUserAction(this, QStringLiteral("save prompt input"), [owner, input] { return owner->savePromptInput(input); },
                        snackBarReport(this));
    });
    save->setObjectName(QStringLiteral("prompt_input_save"));
    save->setFullWidth(true);
    column->addWidget(save);
    // Last, because sync uses both m_field and m_error.
    sync(state);
}

// Leaves the field's text alone: a refresh during typing must not overwrite it or move the cursor.
void PromptInputCard::sync(const CloseOutState& state)
{
    m_error->setMessage(state.prompt.inputError);
    setFieldError(m_field, state.prompt.inputError.has_value());
}

} // namespace qm
