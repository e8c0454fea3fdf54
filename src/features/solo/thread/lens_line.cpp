/*
 * Shows a lens as one small text, its label and sentence joined in a single KitText so that both
 * wrap together, with the label picked out in a colour derived from the deck's.
 */
#include "features/solo/thread/lens_line.h"
#include "core/widgets/layouts.h"

#include "core/theme/deck_style.h"
#include "core/widgets/kit_text.h"

#include <QVBoxLayout>

namespace qm {

LensLine::LensLine(const Lens& lens, DeckId deck, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lens_line"));
    auto* column = columnOf(this);
    column->setContentsMargins(16, 0, 16, 0);
    // The text has to begin with the same lens.label that is passed to setHighlight() below.
    m_text = new KitText(lens.label + QStringLiteral("  ") + lens.sentence, TextRoles::labelSmall(),
                         ColorRoles::inkMuted(), this);
    m_text->setMaxLines(2);
    // The card page is tinted by its deck.
    m_text->setHighlight(lens.label, ColorRoles::accentText(DeckStyle::of(deck).color, 0.07), 700);
    column->addWidget(m_text);
}

} // namespace qm
