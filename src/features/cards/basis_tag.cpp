/*
 * Tags an answer as fact or assumption and shows the matching principle under the chips. Both chip
 * states and the note are derived from m_value in refresh. A pressed chip goes through choose,
 * which updates the view and then reports; setValue called from outside only updates the view.
 */
#include "features/cards/basis_tag.h"

#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

QString basisPrinciple(const QString& basis)
{
    if (basis == BasisTag::kAssumption)
        return QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?");
    if (basis == BasisTag::kFact)
        return QStringLiteral("ข้อเท็จจริงคือสิ่งที่คุณเห็นเองหรือมีตัวเลข — ถ้ายังไม่เคยเห็น มันคือสมมติฐาน");
    return {};
}

BasisTag::BasisTag(const QString& value, std::function<void(const QString&)> onChange, QWidget* parent)
    : QWidget(parent), m_value(value), m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("basis_tag"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("คำตอบนี้คือ…"), TextRoles::labelSmall(), ColorRoles::inkMuted(), this));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(8);
    m_fact = new ChoiceChip(QStringLiteral("ข้อเท็จจริง"), false, [this](bool) { choose(kFact); }, this);
    m_fact->setObjectName(QStringLiteral("basis_fact"));
    m_assumption = new ChoiceChip(QStringLiteral("สมมติฐาน"), false, [this](bool) { choose(kAssumption); }, this);
    m_assumption->setObjectName(QStringLiteral("basis_assumption"));
    chips->addWidget(m_fact);
    chips->addWidget(m_assumption);
    chips->addStretch(1);
    column->addLayout(chips);
    refresh();
}

void BasisTag::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    refresh();
}

void BasisTag::choose(const QString& basis)
{
    // Set first, so the callback and the receivers of changed already read the new basis from
    // value().
    setValue(basis);
    if (m_onChange)
        m_onChange(basis);
    emit changed(basis);
}

void BasisTag::refresh()
{
    m_fact->setSelected(m_value == kFact);
    m_assumption->setSelected(m_value == kAssumption);
    const QString principle = basisPrinciple(m_value);
    // Deleting a child widget also removes it from the layout, and deleting null does nothing, so
    // the first call needs no special case. The pointer is cleared because principleNote() hands
    // it out even when no new note follows.
    delete m_note;
    m_note = nullptr;
    if (!principle.isEmpty()) {
        m_note = new PrincipleNote(principle, this);
        static_cast<QVBoxLayout*>(layout())->addWidget(m_note);
    }
}

} // namespace qm
