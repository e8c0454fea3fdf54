/*
 * Converts saved insights to and from JSON, and holds the two rules built on their ids: how a
 * note's id is formed and which card ids mark a reserved record. Reserved records share the fields
 * and the JSON form of notes, so decoding accepts both and readers have to ask isReserved to tell
 * them apart.
 */
#include "domain/models/insight.h"

#include "domain/models/record_text.h"
#include "domain/models/reserved_insight.h"

namespace qm {

Insight Insight::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Ids and creation time are required; a missing text decodes as empty, which isEmpty then
    // reports as blank.
    return Insight({
        .id = j::requiredText(json, "id"),
        .sessionId = j::requiredText(json, "session_id"),
        .cardId = j::requiredText(json, "card_id"),
        .text = j::optionalText(json, "text"),
        .pinned = j::optionalFlag(json, "pinned", false),
        .createdAt = j::requiredTime(json, "created_at"),
    });
}

qm::Json Insight::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["session_id"] = toJson(m_fields.sessionId);
    json["card_id"] = toJson(m_fields.cardId);
    json["text"] = toJson(m_fields.text);
    json["pinned"] = m_fields.pinned;
    json["created_at"] = toJson(m_fields.createdAt);
    return json;
}

bool Insight::isReserved() const
{
    // Decided by the card id alone, so text and pinned state play no part.
    return ReservedInsight::isReservedCardId(m_fields.cardId);
}

QString Insight::noteIdFor(const QString& sessionId, const QString& cardId)
{
    // Built from its two arguments only, so the same pair gives the same id again: "s1" and "c2"
    // give "i_s1_c2".
    return QStringLiteral("i_") + sessionId + u'_' + cardId;
}

QString Insight::toText() const
{
    return RecordText(u"Insight")
        .field(u"id", m_fields.id)
        .field(u"sessionId", m_fields.sessionId)
        .field(u"cardId", m_fields.cardId)
        .field(u"text", m_fields.text)
        .field(u"pinned", m_fields.pinned)
        .field(u"createdAt", m_fields.createdAt)
        .done();
}

std::size_t Insight::hash() const
{
    return hashValues(m_fields.id, m_fields.sessionId, m_fields.cardId, m_fields.text, m_fields.pinned,
                      m_fields.createdAt);
}

} // namespace qm
