/*
 * Reads the deck index, then one card file per deck id, and turns them into three views of the
 * same cards: by deck, by id and as one list. The index only has to pass its checks, because the
 * card files are chosen by deck id and not from its entries. load() fills a local result and moves
 * it into m_loaded as its last step, and every lookup goes through loaded(), which throws until
 * that has happened. load() awaits nothing, so its file reading and parsing block the calling
 * thread.
 */
#include "data/local/local_card_datasource.h"

#include "data/local/app_constants.h"
#include "domain/models/deck.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace qm {

namespace {

const QString kDeckIndexPath = QStringLiteral("assets/cards/decks.json");
constexpr int kDeckCount = 5;

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

LocalCardDatasource::LocalCardDatasource(QString assetsRoot) : m_assetsRoot(std::move(assetsRoot)) {}

// The counts add up to 120 cards. The 0 after the switch is reached only by a value that is none
// of the enumerators.
int LocalCardDatasource::requiredCount(DeckId deck)
{
    switch (deck) {
    case DeckId::see: return 25;
    case DeckId::think: return 25;
    case DeckId::imagine: return 20;
    case DeckId::build: return 30;
    case DeckId::prove: return 20;
    }
    return 0;
}

qm::Json LocalCardDatasource::readJsonList(const QString& path) const
{
    QFile file(AssetLocator::resolve(m_assetsRoot, path));
    if (!file.open(QIODevice::ReadOnly))
        throw CardContentException(QStringLiteral("Cannot read asset ") + quoted(path) + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so without this check a partial read
    // would be reported as invalid JSON.
    if (file.error() != QFileDevice::NoError)
        throw CardContentException(QStringLiteral("Cannot read asset ") + quoted(path) + QStringLiteral(": ") + file.errorString());

    qm::Json value;
    try {
        value = qm::Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const qm::Json::parse_error& error) {
        throw CardContentException(QStringLiteral("Invalid JSON in ") + quoted(path) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    // An empty array passes here; the count checks in load() reject it.
    if (!value.is_array())
        throw CardContentException(quoted(path) + QStringLiteral(" must contain a JSON array"));
    // Checking every element here means the fromJson decoders are only ever handed objects.
    for (const qm::Json& element : value) {
        if (!element.is_object())
            throw CardContentException(quoted(path) + QStringLiteral(" must contain only JSON objects"));
    }
    return value;
}

QCoro::Task<> LocalCardDatasource::load()
{
    if (m_loaded)
        co_return;

    // Everything is built aside and stored only when every deck has passed, so a
    // failure leaves the datasource unloaded and the next load starts afresh.
    std::vector<Deck> decks;
    for (const qm::Json& object : readJsonList(kDeckIndexPath))
        decks.push_back(Deck::fromJson(object));
    std::stable_sort(decks.begin(), decks.end(), [](const Deck& a, const Deck& b) { return a.order() < b.order(); });
    if (decks.size() != kDeckCount)
        throw CardContentException(QStringLiteral("decks.json must contain %1 decks, found %2").arg(kDeckCount).arg(decks.size()));
    // The count alone is not enough: five entries with "see" twice and no "prove" pass it and fail
    // here.
    for (DeckId id : allValues<DeckId>()) {
        const bool listed = std::any_of(decks.begin(), decks.end(), [id](const Deck& deck) { return deck.id() == id; });
        if (!listed)
            throw CardContentException(QStringLiteral("decks.json is missing deck ") + quoted(wireName(id)));
    }

    Loaded loaded;
    for (DeckId id : allValues<DeckId>()) {
        const QString path = AppConstants::deckAsset(id);
        CardList cards;
        for (const qm::Json& object : readJsonList(path)) {
            ThinkingCard card;
            try {
                card = ThinkingCard::fromJson(object);
            } catch (const qm::Error& error) {
                // A decoder error does not know which file it came from, so it is rethrown with
                // the path in front.
                throw CardContentException(QStringLiteral("Malformed card in ") + path + QStringLiteral(": ") + error.text());
            }
            if (card.deck() != id) {
                throw CardContentException(path + QStringLiteral(" contains card ") + quoted(card.id())
                                           + QStringLiteral(" declared as deck ") + quoted(wireName(card.deck())));
            }
            cards.append(std::move(card));
        }
        // The sort is stable, so cards with equal numbers keep their order in the file.
        std::stable_sort(cards.begin(), cards.end(),
                         [](const ThinkingCard& a, const ThinkingCard& b) { return a.number() < b.number(); });
        // With 24 cards in the file for "see" this reports "must contain 25 cards, found 24".
        if (cards.size() != requiredCount(id)) {
            throw CardContentException(path + QStringLiteral(" must contain %1 cards, found %2").arg(requiredCount(id)).arg(cards.size()));
        }
        // The list is not moved in, because the loop below still reads it.
        loaded.byDeck.emplace(id, cards);
        for (const ThinkingCard& card : cards) {
            // byId spans all decks, so an id must be unique across files, not just within one.
            // Inserting a repeated id would replace the earlier card and leave byId smaller than
            // the full list.
            if (loaded.byId.contains(card.id()))
                throw CardContentException(QStringLiteral("Duplicate card id ") + quoted(card.id()));
            loaded.byId.insert(card.id(), card);
            loaded.all.append(card);
        }
    }
    m_loaded = std::move(loaded);
}

const LocalCardDatasource::Loaded& LocalCardDatasource::loaded() const
{
    if (!m_loaded)
        throw CardContentException(QStringLiteral("Card content has not been loaded yet — call init()/load() first."));
    return *m_loaded;
}

std::optional<ThinkingCard> LocalCardDatasource::byId(const QString& id) const
{
    const Loaded& cards = loaded();
    const auto found = cards.byId.constFind(id);
    if (found == cards.byId.cend())
        return std::nullopt;
    return *found;
}

// The reference points into m_loaded. A later load() returns before touching it, so the list is
// not replaced once loaded.
const CardList& LocalCardDatasource::allCards() const
{
    return loaded().all;
}

CardList LocalCardDatasource::cardsOf(DeckId deck) const
{
    const Loaded& cards = loaded();
    const auto found = cards.byDeck.find(deck);
    return found == cards.byDeck.end() ? CardList{} : found->second;
}

} // namespace qm
