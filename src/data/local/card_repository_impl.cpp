/*
 * Picks cards from the datasource that init loads. Random draws and sprints share one path: pool
 * filters out inactive and excluded cards, then draw shuffles the rest and cuts them to the count.
 * The daily card uses the same pool but a generator seeded from the date, so it leaves m_random
 * untouched.
 */
#include "data/local/card_repository_impl.h"

#include "qm/date_utils.h"
#include "qm/xorshift.h"

#include <algorithm>

namespace qm {

CardRepositoryImpl::CardRepositoryImpl(std::shared_ptr<LocalCardDatasource> datasource, QRandomGenerator random)
    : m_datasource(std::move(datasource)), m_random(random)
{
}

QCoro::Task<> CardRepositoryImpl::init()
{
    co_await m_datasource->load();
}

std::optional<ThinkingCard> CardRepositoryImpl::byId(const QString& id) const
{
    return m_datasource->byId(id);
}

QCoro::Task<CardList> CardRepositoryImpl::loadAllCards()
{
    co_return m_datasource->allCards();
}

CardList CardRepositoryImpl::pool(std::optional<DeckId> deck, const QSet<QString>& excluded) const
{
    const CardList& source = deck ? m_datasource->cardsOf(*deck) : m_datasource->allCards();
    CardList cards;
    for (const ThinkingCard& card : source) {
        if (card.isActive() && !excluded.contains(card.id()))
            cards.append(card);
    }
    return cards;
}

CardList CardRepositoryImpl::draw(std::optional<DeckId> deck, int count, const QSet<QString>& excluded)
{
    if (count < 1)
        return {};
    CardList cards = pool(deck, excluded);
    // Too few cards throws before the shuffle, so a caller gets the full count or nothing, and
    // m_random does not advance.
    if (cards.size() < count)
        throw DeckExhaustedException(deck, count, int(cards.size()));
    std::shuffle(cards.begin(), cards.end(), m_random);
    cards.resize(count);
    return cards;
}

QCoro::Task<CardList> CardRepositoryImpl::drawCards(std::optional<DeckId> deck, int count, QSet<QString> excluded)
{
    co_return draw(deck, count, excluded);
}

QCoro::Task<CardList> CardRepositoryImpl::drawSprint(Recipe recipe)
{
    // Carries the ids already drawn into the next deck's draw, so no id appears twice in a sprint.
    QSet<QString> drawn;
    CardList result;
    for (DeckId deck : allValues<DeckId>()) {
        const auto found = recipe.find(deck);
        const int count = found == recipe.end() ? 0 : found->second;
        if (count <= 0)
            continue;
        CardList group = draw(deck, count, drawn);
        for (const ThinkingCard& card : group)
            drawn.insert(card.id());
        // The shuffle decides which cards are in; sorting by number then fixes their order within
        // the deck, while decks follow allValues order.
        std::stable_sort(group.begin(), group.end(),
                         [](const ThinkingCard& a, const ThinkingCard& b) { return a.number() < b.number(); });
        result.append(group);
    }
    co_return result;
}

QCoro::Task<ThinkingCard> CardRepositoryImpl::dailyCard(qm::Instant date)
{
    CardList cards = pool(std::nullopt, {});
    if (cards.isEmpty())
        throw DeckExhaustedException(std::nullopt, 1, 0);
    // QString compares UTF-16 code units, so build_01 sorts before see_01 on every device.
    std::sort(cards.begin(), cards.end(), [](const ThinkingCard& a, const ThinkingCard& b) { return a.id() < b.id(); });
    // The same date key picks the same card only while the set of active cards is unchanged, since
    // both the list and its size feed the index.
    Xorshift random = Xorshift::fromString(QStringLiteral("daily:") + dateKey(date));
    co_return cards.at(random.nextInt(int(cards.size())));
}

} // namespace qm
