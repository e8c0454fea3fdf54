/*
 * Builds the chips and marks the one whose value matches the state. A tap sends the chip's value
 * to the flow and marks nothing by itself here; sync() selects by comparing each chip's value with
 * killedBy.
 */
#include "features/solo/closeout/killed_by_page.h"

#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/solo/controller/close_out_flow.h"

#include <QVBoxLayout>

namespace qm {

KilledByPage::KilledByPage(CloseOutFlow& flow, const CloseOutState& state, const QList<Answer>& assumptions,
                           QWidget* parent)
    : StepperPage(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("สมมติฐานข้อไหนที่ฆ่าไอเดียนี้?"), TextRoles::sectionLabel(),
                                  ColorRoles::inkMuted(), this));
    column->addWidget(new KitText(QStringLiteral("สิ่งที่คุณติดป้ายว่า \"สมมติฐาน\" ระหว่างเล่น — แตะหนึ่งข้อ"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), this));
    auto* chips = new QWidget(this);
    auto* chipRows = new FlowLayout(chips, 8, 8);
    CloseOutFlow* owner = &flow;
    const auto add = [&](const QString& key, const QString& label, const QString& value) {
        auto* chip = new ChoiceChip(label, false, [owner, value](bool) { owner->setKilledBy(value); }, chips);
        chip->setObjectName(key);
        chip->setMaxLines(3);
        chipRows->addWidget(chip);
        m_chips.emplace_back(chip, value);
    };
    // Label and value are the same trimmed text, so assumptions with equal text are selected
    // together, while their object names come from the ids.
    for (const Answer& answer : assumptions)
        add(QStringLiteral("killed_by_") + answer.id(), answer.content().trimmed(), answer.content().trimmed());
    // Added outside the loop, so with no assumptions the page still offers one chip.
    add(QStringLiteral("killed_by_none"), QStringLiteral("ไม่ใช่ข้อไหนเลย · none of these"), kNone);
    column->addWidget(chips);
    sync(state);
}

void KilledByPage::sync(const CloseOutState& state)
{
    // A killedBy that matches no chip leaves them all unselected.
    for (const auto& [chip, value] : m_chips)
        chip->setSelected(state.killedBy == value);
}

} // namespace qm
