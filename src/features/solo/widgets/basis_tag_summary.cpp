/*
 * Shows how an answer was labelled, as one line of text chosen by the basis, with an explanatory
 * note added for an assumption only. Everything is decided once in the constructor.
 */
#include "features/solo/widgets/basis_tag_summary.h"

#include "core/widgets/kit_text.h"
#include "core/widgets/section_views.h"
#include "features/cards/basis_tag.h"

#include <QVBoxLayout>

namespace qm {

BasisTagSummary::BasisTagSummary(const QString& basis, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("basis_summary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An exact comparison: any other string, even an empty one, gets the fact wording.
    const bool assumption = basis == BasisTag::kAssumption;
    m_label = new KitText(assumption ? QStringLiteral("ติดป้ายไว้: สมมติฐาน — จะถูกถามกลับตอนเช็คผล")
                                     : QStringLiteral("ติดป้ายไว้: ข้อเท็จจริง"),
                          TextRoles::labelMedium(), ColorRoles::ink(), this);
    column->addWidget(m_label);
    // Otherwise m_note keeps its null default, so users of principleNote() have to test it.
    if (assumption) {
        m_note = new PrincipleNote(basisPrinciple(BasisTag::kAssumption), this);
        column->addWidget(m_note);
    }
}

QString BasisTagSummary::label() const
{
    return m_label->text();
}

} // namespace qm
