/*
 * Converts an Answer to and from JSON, builds its storage id, and renders and hashes it. These
 * functions list the fields by hand, so a new field must be added to each of them.
 */
#include "domain/models/answer.h"

#include "domain/models/record_text.h"

namespace qm {

Answer Answer::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    // Rejects a value that is not an object before a field is looked up in it.
    j::requireObject(json);
    return Answer({
        .id = j::requiredText(json, "id"),
        .sessionId = j::requiredText(json, "session_id"),
        .cardId = j::requiredText(json, "card_id"),
        .content = j::optionalText(json, "content"),
        .createdAt = j::requiredTime(json, "created_at"),
        .basis = j::optionalText(json, "basis"),
    });
}

qm::Json Answer::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["session_id"] = toJson(m_fields.sessionId);
    json["card_id"] = toJson(m_fields.cardId);
    json["content"] = toJson(m_fields.content);
    json["created_at"] = toJson(m_fields.createdAt);
    json["basis"] = toJson(m_fields.basis);
    return json;
}

QString Answer::idFor(const QString& sessionId, const QString& cardId)
{
    // For session "s1" and card "c7" this gives "a_s1_c7"; the same pair gives the same id each
    // time.
    return QStringLiteral("a_") + sessionId + u'_' + cardId;
}

QString Answer::toText() const
{
    return RecordText(u"Answer")
        .field(u"id", m_fields.id)
        .field(u"sessionId", m_fields.sessionId)
        .field(u"cardId", m_fields.cardId)
        .field(u"content", m_fields.content)
        .field(u"createdAt", m_fields.createdAt)
        .field(u"basis", m_fields.basis)
        .done();
}

std::size_t Answer::hash() const
{
    // Covers the six fields that the defaulted operator== compares, so equal answers hash alike.
    return hashValues(m_fields.id, m_fields.sessionId, m_fields.cardId, m_fields.content,
                      m_fields.createdAt, m_fields.basis);
}

} // namespace qm
