#pragma once
// A card drawn in a team session.

#include "domain/models/deck_id.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class SessionCard {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString sessionId;
        QString cardId;  // a card of the decks
        int roundIndex = 0;
        DeckId deck = DeckId{};
        bool isRevealed = false;
        bool isLocked = false;
        qm::Instant drawnAt;
        std::optional<qm::Instant> revealedAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    SessionCard() = default;
    explicit SessionCard(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static SessionCard fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& sessionId() const { return m_fields.sessionId; }
    const QString& cardId() const { return m_fields.cardId; }
    int roundIndex() const { return m_fields.roundIndex; }
    DeckId deck() const { return m_fields.deck; }
    bool isRevealed() const { return m_fields.isRevealed; }
    bool isLocked() const { return m_fields.isLocked; }
    const qm::Instant& drawnAt() const { return m_fields.drawnAt; }
    const std::optional<qm::Instant>& revealedAt() const { return m_fields.revealedAt; }
    const Fields& fields() const { return m_fields; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const SessionCard&, const SessionCard&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::SessionCard)
