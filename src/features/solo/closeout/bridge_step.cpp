/*
 * Shows the deck principle used most in the session and collects one line that applies it
 * elsewhere. The constructor lays out the widgets and render() fills them from the state, again
 * for each new state it is given. Typing goes to the flow as the bridge text, and the save button
 * hands the flow the deck that was last rendered.
 */
#include "features/solo/closeout/bridge_step.h"

#include "core/widgets/app_card.h"
#include "core/widgets/buttons.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "core/widgets/section_views.h"
#include "core/widgets/text_views.h"
#include "core/widgets/user_action.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/solo/controller/close_out_flow.h"

#include <QVBoxLayout>

namespace qm {

BridgeStep::BridgeStep(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent) : CloseOutStepView(parent)
{
    setObjectName(QStringLiteral("bridge_step"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new StepColumn();
    outer->addWidget(column);

    column->addWidget(new KitText(QStringLiteral("หลักที่คุณใช้มากที่สุดรอบนี้"), TextRoles::headlineSmall()));
    column->addSpacing(16);
    auto* inside = new QWidget();
    auto* card = new QVBoxLayout(inside);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(8);
    m_caption = new KitText(QString(), TextRoles::sectionLabel(), ColorRoles::inkMuted());
    m_caption->setObjectName(QStringLiteral("bridge_deck"));
    card->addWidget(m_caption);
    m_principle = new KitText(QString(), TextRoles::bodyMedium());
    card->addWidget(m_principle);
    auto* principle = new AppCard(inside, AppCard::insetsAll(20), false, {},
                                  ColorRoles::surfaceAlt());
    principle->setObjectName(QStringLiteral("bridge_principle"));
    column->addWidget(principle);
    column->addSpacing(24);
    column->addWidget(new KitText(QStringLiteral("หลักนี้ใช้กับเรื่องอื่นนอกงานนี้ได้ยังไง? ยกหนึ่งสถานการณ์"),
                                  TextRoles::titleSmall()));
    column->addSpacing(12);
    m_field = new GrowingTextField(2, 4);
    m_field->setObjectName(QStringLiteral("bridge_field"));
    m_field->setPlaceholderText(QStringLiteral("ใคร ทำอะไร ที่ไหน — เรื่องจริงหนึ่งเรื่อง"));
    m_field->setText(state.bridgeText);
    // The edit and save callbacks both keep this pointer, so the flow must outlive the step.
    CloseOutFlow* owner = &flow;
    // Attached after the first setText, so filling in the stored line isn't reported to the flow
    // as an edit.
    m_field->setOnChanged([owner](const QString& text) { owner->setBridgeText(text); });
    column->addWidget(m_field);
    column->addSpacing(8);
    m_error = new ValidationLine();
    m_error->setObjectName(QStringLiteral("bridge_error"));
    column->addWidget(m_error);
    column->addSpacing(8);
    column->addWidget(
        new PrincipleNote(QStringLiteral("หลักที่ถูกเรียกชื่อและใช้ซ้ำในที่ใหม่ ถึงจะติดตัวไปใช้ได้จริง (transfer)")));
    column->addSpacing(24);
    auto* save = filledButton(QStringLiteral("SEE THE SUMMARY"), [this, owner] {
        // Always enabled: a second press while the first save runs saves the
        // same record again.
        const DeckId deck = m_deck;
        // The task receives its own copy of the deck, read at the press, so a render that changes
        // m_deck in the meantime doesn't affect this save.
        startUserAction(this, QStringLiteral("save bridge line"), [owner, deck] { return owner->saveBridge(deck); },
                        snackBarReport(this));
    });
    save->setObjectName(QStringLiteral("bridge_save"));
    column->addWidget(save);
    column->addStretch(1);

    // The caption and principle were created empty and m_deck still has its default; this call
    // gives all three their real values, so it must come after the widgets exist.
    render(state);
}

void BridgeStep::render(const CloseOutState& state)
{
    // Worked out again on each render because it depends on the answers; the caption, the
    // principle and the save all use this one value.
    m_deck = mostExercisedDeck(state.answers());
    m_caption->setText(valueName(m_deck).toUpper());
    m_principle->setText(deckPrinciple(m_deck));
    // The optional is passed on as it is, so a state without an error also clears the message and
    // the field's error look.
    m_error->setMessage(state.bridgeError);
    setFieldError(m_field, state.bridgeError.has_value());
    // Text typed here returns through the state unchanged. Writing only when it differs keeps the
    // field from being reset in the middle of typing.
    if (m_field->text() != state.bridgeText)
        m_field->setText(state.bridgeText);
}

} // namespace qm
