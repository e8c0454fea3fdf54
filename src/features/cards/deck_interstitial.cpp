/*
 * Builds a banner for a deck that has a rule line, and collapses to nothing for the others.
 * deckRuleLine decides which case applies, so it gates the whole widget as well as supplying its
 * text. The constructor does all the work once, and the deck cannot be changed afterwards.
 */
#include "features/cards/deck_interstitial.h"

#include "core/motion/reveal_in.h"
#include "core/theme/deck_style.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/kit_icons.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/rounded_box.h"
#include "core/widgets/section_views.h"
#include "features/closeout/bridge_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qm {

namespace {

using namespace std::chrono_literals;

} // namespace

std::optional<QString> deckRuleLine(DeckId deck)
{
    // A deck that falls to the default gets no banner at all, since the constructor treats a
    // missing rule as nothing to show.
    switch (deck) {
    case DeckId::imagine: return QStringLiteral("BREAK THE RULES.");
    case DeckId::prove: return QStringLiteral("DON'T FALL IN LOVE WITH YOUR IDEA.");
    default: return std::nullopt;
    }
}

DeckInterstitial::DeckInterstitial(DeckId deck, QWidget* parent) : DeckInterstitial(deck, true, parent) {}

DeckInterstitial::DeckInterstitial(DeckId deck, bool entering, QWidget* parent) : QWidget(parent), m_deck(deck)
{
    const std::optional<QString> rule = deckRuleLine(deck);
    // Past this check the rule holds a value, which the dereferences below rely on. On the early
    // return m_banner and m_entrance stay null, so isShown() is false.
    if (!entering || !rule) {
        setFixedHeight(0);
        hide();
        return;
    }
    const DeckStyle& style = DeckStyle::of(deck);
    const ColorRole deckColor = ColorRoles::fixed(style.color);
    m_banner = new RoundedBox(ColorRoles::withOpacity(deckColor, 0.10), ColorRoles::withOpacity(deckColor, 0.45));
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new KitIcon(style.icon, 18, ColorRoles::fixed(style.color), m_banner), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    column->addWidget(new KitText(style.label, TextRoles::labelSmall(), ColorRoles::accentText(style.color), m_banner));
    column->addWidget(new KitText(*rule, TextRoles::titleSmall(), ColorRoles::ink(), m_banner));
    column->addWidget(new PrincipleNote(deckPrinciple(deck), m_banner));
    row->addLayout(column, 1);
    // The spoken text is built from the label and rule alone; the principle sentence is not part
    // of it.
    Accessibility::makeSingleNode(m_banner, QAccessible::StaticText,
                                  QStringLiteral("Entering ") + style.label + QStringLiteral(". ") + *rule);
    Accessibility::setLiveRegion(m_banner);

    m_entrance = new RevealIn(m_banner, 0ms, RevealIn::kDuration, RevealIn::kOffset);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 8);
    layout->addWidget(m_entrance);
}

} // namespace qm
