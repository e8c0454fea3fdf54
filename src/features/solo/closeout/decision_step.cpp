/*
 * Lists the four decisions as cards and reports the one tapped. A tap calls onChoose and changes
 * nothing here; the marked card moves only when the owner calls setCurrent() with the new
 * decision.
 */
#include "features/solo/closeout/decision_step.h"

#include "core/motion/reveal_in.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/solo/closeout/decision_card.h"

#include <QVBoxLayout>

namespace qm {

DecisionStep::DecisionStep(std::optional<Decision> current, std::function<void(Decision)> onChoose, QWidget* parent)
    : QWidget(parent), m_current(current)
{
    setObjectName(QStringLiteral("decision_step"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new StepColumn();
    outer->addWidget(column);

    column->addWidget(new KitText(QStringLiteral("What should happen next?"), TextRoles::headlineSmall()));
    column->addSpacing(8);
    column->addWidget(new KitText(QStringLiteral("Be honest. A clean kill beats a slow maybe."), TextRoles::bodyMedium(),
                                  ColorRoles::inkMuted()));
    column->addSpacing(20);
    // The four cards share one copy of the callback, which may be empty.
    const auto choose = std::make_shared<std::function<void(Decision)>>(std::move(onChoose));
    for (Decision decision : {Decision::build, Decision::test, Decision::park, Decision::kill}) {
        auto* card = new DecisionCard(decision, current == decision, [choose, decision] {
            if (*choose)
                (*choose)(decision);
        });
        // The enum value is the index here and in card(), so the enumerators must stay within 0 to
        // 3. The card itself is kept because the layout gets what RevealIn returns.
        m_cards[std::size_t(decision)] = card;
        if (decision != Decision::build)
            column->addSpacing(12);
        column->addWidget(RevealIn::staggered(card, int(decision)));
    }
    column->addStretch(1);
}

void DecisionStep::setCurrent(std::optional<Decision> current)
{
    m_current = current;
    // With no current decision the comparison fails for each card, so none stays selected.
    for (DecisionCard* card : m_cards)
        card->setSelected(card->decision() == current);
}

} // namespace qm
