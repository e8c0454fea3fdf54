/*
 * Moves a reaction between its JSON object and its stored fields, and derives its log text and
 * hash. Reading and writing use the same five snake_case keys, so a key renamed in one must be
 * renamed in the other.
 */
#include "domain/models/reaction.h"

#include "domain/models/record_text.h"

namespace qm {

Reaction Reaction::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Only the reaction key may be left out; a missing id or time throws before a Reaction exists.
    return Reaction({
        .id = j::requiredText(json, "id"),
        .answerId = j::requiredText(json, "answer_id"),
        .userId = j::requiredText(json, "user_id"),
        .reaction = j::optionalText(json, "reaction"),
        .createdAt = j::requiredTime(json, "created_at"),
    });
}

qm::Json Reaction::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["answer_id"] = toJson(m_fields.answerId);
    json["user_id"] = toJson(m_fields.userId);
    json["reaction"] = toJson(m_fields.reaction);
    json["created_at"] = toJson(m_fields.createdAt);
    return json;
}

QString Reaction::toText() const
{
    return RecordText(u"Reaction")
        .field(u"id", m_fields.id)
        .field(u"answerId", m_fields.answerId)
        .field(u"userId", m_fields.userId)
        .field(u"reaction", m_fields.reaction)
        .field(u"createdAt", m_fields.createdAt)
        .done();
}

std::size_t Reaction::hash() const
{
    // Covers the same five fields as ==, so equal reactions hash alike.
    return hashValues(m_fields.id, m_fields.answerId, m_fields.userId, m_fields.reaction,
                      m_fields.createdAt);
}

} // namespace qm
