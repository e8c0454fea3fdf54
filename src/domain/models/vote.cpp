/*
 * Converts a vote to and from JSON and gives its readable text and hash. Equality is defaulted and
 * picks up a new field by itself, while JSON, text and hash list the fields by hand and have to be
 * extended.
 */
#include "domain/models/vote.h"

#include "domain/models/record_text.h"

namespace qm {

Vote Vote::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Only session_card_id may be null; each other key is required. The initializers must follow
    // the declared order of Fields.
    return Vote({
        .id = j::requiredText(json, "id"),
        .sessionId = j::requiredText(json, "session_id"),
        .sessionCardId = j::nullableText(json, "session_card_id"),
        .userId = j::requiredText(json, "user_id"),
        .targetId = j::requiredText(json, "target_id"),
        .type = j::requiredEnum(json, "type", fromWireName<VoteType>),
        .createdAt = j::requiredTime(json, "created_at"),
    });
}

qm::Json Vote::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["session_id"] = toJson(m_fields.sessionId);
    json["session_card_id"] = toJson(m_fields.sessionCardId);
    json["user_id"] = toJson(m_fields.userId);
    json["target_id"] = toJson(m_fields.targetId);
    // Written as the wire name, which fromJson turns back into the enumerator with fromWireName.
    json["type"] = toJson(wireName(m_fields.type));
    json["created_at"] = toJson(m_fields.createdAt);
    return json;
}

QString Vote::toText() const
{
    return RecordText(u"Vote")
        .field(u"id", m_fields.id)
        .field(u"sessionId", m_fields.sessionId)
        .field(u"sessionCardId", m_fields.sessionCardId)
        .field(u"userId", m_fields.userId)
        .field(u"targetId", m_fields.targetId)
        .field(u"type", m_fields.type)
        .field(u"createdAt", m_fields.createdAt)
        .done();
}

std::size_t Vote::hash() const
{
    // Covers the same seven fields that equality compares; a field compared but left out here
    // would only cause more collisions.
    return hashValues(m_fields.id, m_fields.sessionId, m_fields.sessionCardId, m_fields.userId,
                      m_fields.targetId, m_fields.type, m_fields.createdAt);
}

} // namespace qm
