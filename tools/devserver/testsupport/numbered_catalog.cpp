/*
 * Expands deck counts into one flat list of cards, deck after deck, for CardCatalog.
 */
#include "numbered_catalog.h"

#include <vector>

namespace devserver::test {

CardCatalog numberedCatalog(std::initializer_list<DeckCount> decks, const QStringList& inactive)
{
    std::vector<CatalogCard> cards;
    for (const DeckCount& count : decks) {
        const QString deck = QLatin1String(count.deck);
        for (int number = 1; number <= count.cards; ++number) {
            // Padded to at least two digits: "see" and 7 give "see_07", 100 gives "see_100".
            const QString id = QStringLiteral("%1_%2").arg(deck).arg(number, 2, 10, QLatin1Char('0'));
            cards.push_back({id, deck, number, !inactive.contains(id)});
        }
    }
    return CardCatalog(cards);
}

} // namespace devserver::test
