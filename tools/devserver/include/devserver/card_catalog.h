#pragma once
// The card ids of the shipped decks, read from the deck files
// (see.json, think.json, imagine.json, build.json, prove.json).

#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>
#include <vector>

namespace devserver {

// The decks in their fixed order.
inline const std::array<QString, 5>& deckNames()
{
    static const std::array<QString, 5> names{QStringLiteral("see"), QStringLiteral("think"),
                                              QStringLiteral("imagine"), QStringLiteral("build"),
                                              QStringLiteral("prove")};
    return names;
}

struct CatalogCard {
    QString id;
    QString deck;
    int number = 0;
    bool isActive = true;
};

class CardCatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CardCatalog {
public:
    CardCatalog() = default;
    explicit CardCatalog(std::vector<CatalogCard> cards);

    // Reads the five deck files of the folder; throws CardCatalogError.
    static CardCatalog load(const QString& folder);

    // The deck's cards in number order, inactive ones included.
    std::vector<CatalogCard> cardsOf(const QString& deck) const;
    const CatalogCard* byId(const QString& id) const;
    bool isEmpty() const { return m_cards.empty(); }

private:
    std::vector<CatalogCard> m_cards;
};

} // namespace devserver
