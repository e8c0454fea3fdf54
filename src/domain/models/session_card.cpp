/*
 * Carries a drawn card between JSON and its stored fields, and derives its log text and hash.
 * Reading checks that the JSON is an object, then collects the nine fields and builds the card in
 * one step, so an exception leaves no card behind. Writing uses the same keys.
 */
#include "domain/models/session_card.h"

#include "domain/models/record_text.h"

namespace qm {

SessionCard SessionCard::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // The deck has no fallback, so a card without one is refused, although a default-built Fields
    // holds DeckId{}. isRevealed and revealedAt are read separately and not compared: a card may
    // be marked revealed and have no time.
    return SessionCard({
        .id = j::requiredText(json, "id"),
        .sessionId = j::requiredText(json, "session_id"),
        .cardId = j::requiredText(json, "card_id"),
        .roundIndex = j::optionalInt(json, "round_index", 0),
        .deck = j::requiredEnum(json, "deck", fromWireName<DeckId>),
        .isRevealed = j::optionalFlag(json, "is_revealed", false),
        .isLocked = j::optionalFlag(json, "is_locked", false),
        .drawnAt = j::requiredTime(json, "drawn_at"),
        .revealedAt = j::nullableTime(json, "revealed_at"),
    });
}

qm::Json SessionCard::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["session_id"] = toJson(m_fields.sessionId);
    json["card_id"] = toJson(m_fields.cardId);
    json["round_index"] = m_fields.roundIndex;
    // Goes out under its wire name, the form fromJson turns back into a DeckId.
    json["deck"] = toJson(wireName(m_fields.deck));
    json["is_revealed"] = m_fields.isRevealed;
    json["is_locked"] = m_fields.isLocked;
    json["drawn_at"] = toJson(m_fields.drawnAt);
    // Null for a card that has no reveal time; nullableTime accepts that on reading.
    json["revealed_at"] = toJson(m_fields.revealedAt);
    return json;
}

QString SessionCard::toText() const
{
    return RecordText(u"SessionCard")
        .field(u"id", m_fields.id)
        .field(u"sessionId", m_fields.sessionId)
        .field(u"cardId", m_fields.cardId)
        .field(u"roundIndex", m_fields.roundIndex)
        .field(u"deck", m_fields.deck)
        .field(u"isRevealed", m_fields.isRevealed)
        .field(u"isLocked", m_fields.isLocked)
        .field(u"drawnAt", m_fields.drawnAt)
        .field(u"revealedAt", m_fields.revealedAt)
        .done();
}

std::size_t SessionCard::hash() const
{
    // Equal cards must hash alike, so this list follows the nine fields that == compares.
    return hashValues(m_fields.id, m_fields.sessionId, m_fields.cardId, m_fields.roundIndex,
                      m_fields.deck, m_fields.isRevealed, m_fields.isLocked, m_fields.drawnAt,
                      m_fields.revealedAt);
}

} // namespace qm
