/*
 * Builds the page that lists a next action's fields before saving. The constructor lays out one
 * row per field, then the proposed prompt inputs if there are any, then an embedded notes page. A
 * clicked row calls edit on the CloseOutFlow, which must outlive the page because the rows keep a
 * pointer to it. Later state changes reach the notes page alone, through sync.
 */
#include "features/solo/closeout/action_review_page.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/review_row.h"
#include "features/solo/closeout/action_page_copy.h"
#include "features/solo/closeout/action_text_page.h"
#include "features/solo/closeout/label_value_row.h"
#include "features/solo/controller/close_out_flow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

ActionReviewPage::ActionReviewPage(CloseOutFlow& flow, const CloseOutState& state,
                                   const QList<PromptInputSeed>& seeds, QWidget* parent)
    : StepperPage(parent)
{
    setObjectName(QStringLiteral("action_review"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new KitText(QStringLiteral("ทบทวนก่อนบันทึก"), TextRoles::titleMedium(), ColorRoles::ink(), this));
    column->addSpacing(4);
    column->addWidget(new KitText(QStringLiteral("ข้อที่มีป้าย \"จากที่คุณเขียนไว้\" เติมจากคำตอบของคุณ ส่วน \"ค่าเริ่มต้น\" "
                                                 "ตั้งให้ก่อน — แตะเพื่อดูหรือแก้"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), this));
    column->addSpacing(12);

    const NextAction action = state.currentAction();
    // Read once so that every row formats its value against the same instant.
    const qm::Instant now = flow.clock().now();
    CloseOutFlow* owner = &flow;
    bool first = true;
    for (ActionField field : state.fields(state.decision())) {
        // Notes are edited in place at the foot of the page, so they get no row.
        if (field == ActionField::notes)
            continue;
        std::optional<ReviewRow::Tag> tag;
        // The order matters for a field in both sets: prefilled is tested first, so it shows the
        // player's own writing and not the default. A field in neither set has no tag.
        if (state.prefilled.count(field))
            tag = ReviewRow::Tag{QStringLiteral("review_prefilled_") + valueName(field), QStringLiteral("จากที่คุณเขียนไว้")};
        else if (state.defaulted.count(field))
            tag = ReviewRow::Tag{QStringLiteral("review_default_") + valueName(field), QStringLiteral("ค่าเริ่มต้น")};
        auto* row = new ReviewRow(reviewLabel(field), reviewValue(field, action, now), tag, ReviewRow::Label::beside,
                                  this);
        row->setObjectName(QStringLiteral("review_edit_") + valueName(field));
        connect(row, &QAbstractButton::clicked, this, [owner, field] { owner->edit(field); });
        // The gap goes before each row except the first. Using a flag rather than the loop
        // position keeps this right even when the skipped notes field comes first.
        if (!first)
            column->addSpacing(8);
        first = false;
        column->addWidget(row);
    }

    if (!seeds.isEmpty()) {
        column->addSpacing(20);
        column->addWidget(
            new KitText(QStringLiteral("ลงใน prompt ให้ด้วย"), TextRoles::sectionLabel(), ColorRoles::inkMuted(), this));
        column->addSpacing(8);
        for (const PromptInputSeed& seed : seeds) {
            auto* row = new LabelValueRow(promptSeedLabel(seed.input), seed.value, this);
            row->setObjectName(QStringLiteral("review_seed_") + valueName(seed.input));
            column->addWidget(row);
        }
        column->addSpacing(4);
        column->addWidget(new KitText(QStringLiteral("แก้ได้ในหน้าสรุปหรือใน canvas"), TextRoles::bodySmall(),
                                      ColorRoles::inkMuted(), this));
    }

    column->addSpacing(16);
    // Kept as a member because sync has to reach it after construction.
    m_notes = new ActionTextPage(flow, state, ActionField::notes, notesCopy(), this);
    column->addWidget(m_notes);
}

void ActionReviewPage::sync(const CloseOutState& state)
{
    // The rows and prompt inputs keep the values read in the constructor. They change when
    // ActionStepper builds a new page, as it does on return from editing a field, because its page
    // key then differs.
    m_notes->sync(state);
}

} // namespace qm
