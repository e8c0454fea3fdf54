/*
 * Reads one JSON file per deck from a folder into a single list of cards, sorted by number, and
 * answers lookups by deck and by id. Loading stops at the first unreadable file, malformed card,
 * card in the wrong deck or repeated id by throwing CardCatalogError, so a partly loaded catalog
 * is not returned.
 */
#include "devserver/card_catalog.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace devserver {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw CardCatalogError(message.toStdString());
}

} // namespace

// The sort is stable, so cards of the same number, such as those of two decks, keep the order in
// which they were given.
CardCatalog::CardCatalog(std::vector<CatalogCard> cards) : m_cards(std::move(cards))
{
    std::stable_sort(m_cards.begin(), m_cards.end(),
                     [](const CatalogCard& a, const CatalogCard& b) { return a.number < b.number; });
}

CardCatalog CardCatalog::load(const QString& folder)
{
    std::vector<CatalogCard> cards;
    // Shared by the decks, so an id may not come back in another file either; byId relies on ids
    // being unique.
    std::set<QString> seen;
    for (const QString& deck : deckNames()) {
        const QString path = QDir(folder).filePath(deck + QStringLiteral(".json"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        const QByteArray bytes = file.readAll();
        nlohmann::json list;
        try {
            list = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        } catch (const nlohmann::json::exception& error) {
            fail(QStringLiteral("invalid JSON in %1: %2").arg(path, QString::fromUtf8(error.what())));
        }
        if (!list.is_array())
            fail(QStringLiteral("%1 must contain a JSON array").arg(path));
        for (const auto& item : list) {
            // Presence is tested before type, since operator[] on a const JSON object needs the
            // key to exist.
            if (!item.is_object() || !item.contains("id") || !item["id"].is_string()
                || !item.contains("deck") || !item["deck"].is_string() || !item.contains("number")
                || !item["number"].is_number())
                fail(QStringLiteral("%1 holds a card without a text id, a text deck and a number").arg(path));
            CatalogCard card;
            card.id = QString::fromStdString(item["id"].get<std::string>());
            card.deck = QString::fromStdString(item["deck"].get<std::string>());
            // A fractional number is accepted and cut towards zero: 3.9 becomes 3.
            card.number = static_cast<int>(item["number"].get<double>());
            if (item.contains("is_active") && item["is_active"].is_boolean())
                card.isActive = item["is_active"].get<bool>();
            if (card.deck != deck)
                fail(QStringLiteral("%1 contains card \"%2\" of deck \"%3\"").arg(path, card.id, card.deck));
            if (!seen.insert(card.id).second)
                fail(QStringLiteral("duplicate card id \"%1\"").arg(card.id));
            cards.push_back(card);
        }
    }
    return CardCatalog(std::move(cards));
}

std::vector<CatalogCard> CardCatalog::cardsOf(const QString& deck) const
{
    std::vector<CatalogCard> result;
    std::copy_if(m_cards.begin(), m_cards.end(), std::back_inserter(result),
                 [&](const CatalogCard& card) { return card.deck == deck; });
    return result;
}

// Searches the list from the front. The pointer refers into this catalog and must not outlive it;
// an unknown id gives null.
const CatalogCard* CardCatalog::byId(const QString& id) const
{
    const auto found = std::find_if(m_cards.begin(), m_cards.end(),
                                    [&](const CatalogCard& card) { return card.id == id; });
    return found == m_cards.end() ? nullptr : &*found;
}

} // namespace devserver
