#pragma once
// The question cards, as every other part of the app sees them: looked up by
// id, listed, drawn at random, dealt by recipe, and picked for the day.

#include "domain/models/deck_id.h"
#include "domain/models/thinking_card.h"
#include "qm/errors.h"
#include "qm/time.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QCoroTask>

#include <map>
#include <optional>

namespace qm {

// Cards are shared read-only: QList's implicit sharing hands out the loaded
// lists without copying them.
using CardList = QList<ThinkingCard>;

// How many cards each deck contributes to a deal; a deck that is missing counts as 0.
using Recipe = std::map<DeckId, int>;

// Anything wrong with the card content, or using it before it was loaded.
class CardContentException : public qm::Failure {
public:
    using qm::Failure::Failure;
    QString kind() const override { return QStringLiteral("CardContentException"); }
};

// A draw asked for more cards than are left once inactive and excluded cards are
// set aside. Asking again with the same arguments cannot succeed, so it is not a
// failure worth retrying.
class DeckExhaustedException : public qm::ProgrammingError {
public:
    // deck: none for a draw over all decks.
    DeckExhaustedException(std::optional<DeckId> deck, int requested, int available)
        : qm::ProgrammingError((deck ? wireName(*deck).toUpper() : QStringLiteral("ALL DECKS"))
                               + QStringLiteral(" has only %1 card(s) left after exclusions, but %2 were requested. "
                                                "Reset the excluded set or pick a smaller hand.")
                                     .arg(available)
                                     .arg(requested)),
          m_deck(deck),
          m_requested(requested),
          m_available(available)
    {
    }
    QString kind() const override { return QStringLiteral("DeckExhaustedException"); }

    const std::optional<DeckId>& deck() const { return m_deck; }
    int requested() const { return m_requested; }
    int available() const { return m_available; }

private:
    std::optional<DeckId> m_deck;
    int m_requested;
    int m_available;
};

class CardRepository {
public:
    virtual ~CardRepository() = default;

    // Loads the decks; a failed load leaves nothing loaded and may be tried again.
    virtual QCoro::Task<> init() = 0;

    // None for an unknown id. Throws CardContentException before loading.
    virtual std::optional<ThinkingCard> byId(const QString& id) const = 0;

    // Decks in DeckId order, each deck in number order.
    virtual QCoro::Task<CardList> loadAllCards() = 0;

    // count cards picked at random among the active cards of the deck (of all
    // decks when deck is none) whose id is not excluded, in random order.
    virtual QCoro::Task<CardList> drawCards(std::optional<DeckId> deck, int count,
                                            QSet<QString> excluded = {}) = 0;

    // One random group per deck of the recipe, groups in DeckId order, each
    // group in number order, no card twice.
    virtual QCoro::Task<CardList> drawSprint(Recipe recipe) = 0;

    // The same card for every moment of one local calendar day, on every device
    // with the same active cards.
    virtual QCoro::Task<ThinkingCard> dailyCard(qm::Instant date) = 0;
};

} // namespace qm
