/*
 * Builds the widget shown when a card opens its deck: a banner for that deck and, when there was a
 * deck before it, a hand-off with the answers carried over. The returned box has no parent, so the
 * caller has to place it or delete it.
 */
#include "features/solo/play/deck_entrance.h"
#include "core/widgets/layouts.h"

#include "features/cards/deck_interstitial.h"
#include "features/solo/widgets/carried_answer.h"
#include "features/solo/widgets/deck_handoff.h"

#include <QVBoxLayout>

namespace qm {

QWidget* buildDeckEntrance(const SoloGameState& state)
{
    const std::optional<ThinkingCard> card = state.currentCard();
    if (!card || !state.isFirstCardOfDeck())
        return nullptr;
    auto* box = new QWidget;
    auto* column = columnOf(box, 8);
    column->setContentsMargins(16, 4, 16, 4);
    column->addWidget(new DeckInterstitial(card->deck(), box));
    // Without a previous deck the box holds the banner alone.
    if (const std::optional<DeckId> previous = state.previousDeck()) {
        std::vector<CarriedAnswer> carried;
        for (const CarriedItem& item : state.carriedFrom(*previous))
            carried.push_back(CarriedAnswer{item.text, item.isInsight});
        column->addWidget(new DeckHandoff(*previous, card->deck(), std::move(carried), box));
    }
    return box;
}

} // namespace qm
