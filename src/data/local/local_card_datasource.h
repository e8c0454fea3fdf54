#pragma once
// The card decks delivered with the app as JSON assets: the deck index
// "assets/cards/decks.json" and one card file per deck. They are read and
// validated once, then kept in memory for the life of the app.

#include "data/local/asset_locator.h"
#include "domain/models/deck_id.h"
#include "domain/models/thinking_card.h"
#include "domain/repositories/card_repository.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <map>
#include <optional>

namespace qm {

class LocalCardDatasource {
public:
    // assetsRoot is the folder that asset paths such as "assets/cards/see.json"
    // start from, i.e. the folder named assets itself.
    explicit LocalCardDatasource(QString assetsRoot = AssetLocator::root());

    // Returns at once once loaded. Throws CardContentException (or the deck
    // decoder's own error) and then leaves nothing loaded; a later call starts again.
    QCoro::Task<> load();

    bool isLoaded() const { return m_loaded.has_value(); }

    // These throw CardContentException before a load has succeeded.
    std::optional<ThinkingCard> byId(const QString& id) const;
    // Decks in DeckId order, each deck in number order.
    const CardList& allCards() const;
    // The deck's cards in number order; empty for a deck without cards.
    CardList cardsOf(DeckId deck) const;

    // The number of cards each deck file must hold.
    static int requiredCount(DeckId deck);

private:
    struct Loaded {
        std::map<DeckId, CardList> byDeck;
        CardList all;
        QHash<QString, ThinkingCard> byId;
    };

    const Loaded& loaded() const;
    qm::Json readJsonList(const QString& path) const;

    QString m_assetsRoot;
    std::optional<Loaded> m_loaded;
};

} // namespace qm
