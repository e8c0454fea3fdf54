#pragma once
// The immutable state of one solo session in play: the phase of the card
// loop, the stored session, the dealt cards, the answers and insights per
// card, and the cards the user saved or pinned. SoloGameController replaces
// it on every action; the card play screen reads the derived values below.
//
// Positions. The session's currentIndex is a position in its stored card ids,
// while `cards` holds only the ids that some deck still resolves. The two are
// kept apart: the current card is the card at the stored position (or, when
// that id is no longer dealt by any deck, the nearest known card after it, else
// before it), and moving on or back stores positions in the id list. A resumed
// session therefore stays on the card the user left even when earlier ids are
// gone, and never ends before its last known card.

#include "domain/models/deck_id.h"
#include "domain/models/solo_session.h"
#include "domain/models/thinking_card.h"
#include "domain/repositories/card_repository.h"
#include "features/solo/controller/solo_phase.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace qm {

// One earlier text carried into the next deck or handed to the facilitator.
struct CarriedItem {
    bool isInsight = false;  // an insight rather than an answer
    QString text;            // trimmed, never empty
    friend bool operator==(const CarriedItem&, const CarriedItem&) = default;
};

// False for choice and drag cards, whose answers are selections, not sentences.
bool takesProse(const ThinkingCard& card);

class SoloGameState {
public:
    struct Fields {
        SoloPhase phase = SoloPhase::cardIntro;
        // None only in the error state of a session that is not found.
        std::optional<SoloSession> session;
        // In deal order, the session's card ids that a deck resolves.
        CardList cards;
        // Per card id: stored answers and drafts typed since the load.
        QHash<QString, QString> answers;
        // Per card id: stored insights and drafts typed since the load.
        QHash<QString, QString> insights;
        // Held in memory only; empty after every load.
        QSet<QString> savedCardIds;
        QSet<QString> pinnedCardIds;
        // Set only in phase error.
        std::optional<QString> errorMessage;
    };

    explicit SoloGameState(Fields fields);

    SoloPhase phase() const { return m_fields.phase; }
    const std::optional<SoloSession>& session() const { return m_fields.session; }
    const CardList& cards() const { return m_fields.cards; }
    const QHash<QString, QString>& answers() const { return m_fields.answers; }
    const QHash<QString, QString>& insights() const { return m_fields.insights; }
    const QSet<QString>& savedCardIds() const { return m_fields.savedCardIds; }
    const QSet<QString>& pinnedCardIds() const { return m_fields.pinnedCardIds; }
    const std::optional<QString>& errorMessage() const { return m_fields.errorMessage; }

    // Cards and the error message always stay; nothing can be cleared to none.
    struct Changes {
        std::optional<SoloPhase> phase;
        std::optional<SoloSession> session;
        std::optional<QHash<QString, QString>> answers;
        std::optional<QHash<QString, QString>> insights;
        std::optional<QSet<QString>> savedCardIds;
        std::optional<QSet<QString>> pinnedCardIds;
    };
    SoloGameState copyWith(Changes changes) const;

    // The session's stored currentIndex, 0 without a session.
    int storedIndex() const;
    // The place of the current card in `cards`; none when there is none.
    std::optional<int> currentCardIndex() const { return m_current; }

    std::optional<ThinkingCard> currentCard() const;
    QString currentAnswer() const;
    QString currentInsight() const;
    int cardCount() const { return static_cast<int>(m_fields.cards.size()); }
    int answeredCount() const;
    int insightCount() const;
    // No known card comes after the current position.
    bool isLastCard() const;
    bool isCurrentCardSaved() const;
    bool isCurrentInsightPinned() const;
    bool isFirstCardOfDeck() const;
    std::optional<DeckId> previousDeck() const;
    std::optional<QString> previousAnswer() const;
    // What the user wrote on earlier prose cards of the deck: pinned insights
    // first, then per card the answer or else the insight, newest first.
    QList<CarriedItem> carriedFrom(DeckId deck, int limit = 2) const;

    // Stored positions (in the session's card ids) of the known card after and
    // before the current one: what nextCard and previousCard store.
    std::optional<int> nextCardPosition() const;
    std::optional<int> previousCardPosition() const;

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const SoloGameState& a, const SoloGameState& b);

private:
    // The stored position of the current card, or the stored index without one.
    int currentPosition() const;

    Fields m_fields;
    // Derived from the session and the cards: the stored position of each card.
    std::vector<int> m_positions;
    std::optional<int> m_current;
};

} // namespace qm

QUILL_STD_HASH(qm::SoloGameState)
