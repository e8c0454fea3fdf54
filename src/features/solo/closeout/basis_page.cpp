/*
 * Offers the two possible bases for the player's confidence as a segmented button. A press is
 * turned from a segment index into a string for the flow, and sync() turns the state's string back
 * into an index, so the two mappings must stay inverse to each other.
 */
#include "features/solo/closeout/basis_page.h"

#include "core/widgets/chips.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "features/solo/controller/close_out_flow.h"

#include <QVBoxLayout>

namespace qm {

namespace {

const QString kFact = QStringLiteral("fact");
const QString kAssumption = QStringLiteral("assumption");

// Any other string, the empty one included, gives -1, which stands for no segment chosen.
int indexOf(const QString& basis)
{
    if (basis == kFact)
        return 0;
    if (basis == kAssumption)
        return 1;
    return -1;
}

} // namespace

BasisPage::BasisPage(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent) : StepperPage(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("THAT CONFIDENCE RESTS ON"), TextRoles::sectionLabel(),
                                  ColorRoles::inkMuted(), this));
    CloseOutFlow* owner = &flow;
    m_segments = new SegmentedButton(QStringLiteral("A fact I observed"), QStringLiteral("An assumption"), 0,
                                     [owner](int index) {
                                         // Index 0 sends "fact" and 1 sends "assumption"; any
                                         // other index sends an empty string, which clears the
                                         // basis.
                                         owner->setBasis(index == 0 ? kFact : index == 1 ? kAssumption : QString());
                                     },
                                     this);
    m_segments->setAllowsEmpty(true);
    m_segments->setShowsCheck(false);
    m_segments->setIcons(AppIcons::visibility, KitIcons::helpOutline);
    m_segments->segment(0)->setObjectName(QStringLiteral("basis_fact"));
    m_segments->segment(1)->setObjectName(QStringLiteral("basis_assumption"));
    column->addWidget(m_segments);
    // Replaces the 0 given at construction with the state's own choice, so an empty basis doesn't
    // appear as a fact.
    sync(state);
}

void BasisPage::sync(const CloseOutState& state)
{
    m_segments->setSelected(indexOf(state.basis));
}

} // namespace qm
