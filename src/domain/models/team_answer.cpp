/*
 * Moves a team answer between JSON and memory and gives it a text form and a hash. All four work
 * on the one Fields struct, so a new field has to be added to the struct and to each of them by
 * hand, while equality picks it up by itself. Reading and writing share the same snake_case keys,
 * whereas the text form uses the member names.
 */
#include "domain/models/team_answer.h"

#include "domain/models/record_text.h"

namespace qm {

TeamAnswer TeamAnswer::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Ids and the creation time must be there; the rest fall back. The fallbacks passed here
    // repeat those in Fields and have to be kept in step with them, since an initialiser given
    // here replaces the member's own default.
    return TeamAnswer({
        .id = j::requiredText(json, "id"),
        .sessionId = j::requiredText(json, "session_id"),
        .sessionCardId = j::requiredText(json, "session_card_id"),
        .userId = j::requiredText(json, "user_id"),
        .content = j::optionalText(json, "content"),
        .contentType = j::optionalText(json, "content_type", QStringLiteral("text")),
        .isLocked = j::optionalFlag(json, "is_locked", false),
        .isRevealed = j::optionalFlag(json, "is_revealed", false),
        .createdAt = j::requiredTime(json, "created_at"),
    });
}

qm::Json TeamAnswer::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["session_id"] = toJson(m_fields.sessionId);
    json["session_card_id"] = toJson(m_fields.sessionCardId);
    json["user_id"] = toJson(m_fields.userId);
    json["content"] = toJson(m_fields.content);
    json["content_type"] = toJson(m_fields.contentType);
    // The two flags are stored directly as JSON booleans, the type that optionalFlag reads back.
    json["is_locked"] = m_fields.isLocked;
    json["is_revealed"] = m_fields.isRevealed;
    json["created_at"] = toJson(m_fields.createdAt);
    return json;
}

QString TeamAnswer::toText() const
{
    return RecordText(u"TeamAnswer")
        .field(u"id", m_fields.id)
        .field(u"sessionId", m_fields.sessionId)
        .field(u"sessionCardId", m_fields.sessionCardId)
        .field(u"userId", m_fields.userId)
        .field(u"content", m_fields.content)
        .field(u"contentType", m_fields.contentType)
        .field(u"isLocked", m_fields.isLocked)
        .field(u"isRevealed", m_fields.isRevealed)
        .field(u"createdAt", m_fields.createdAt)
        .done();
}

std::size_t TeamAnswer::hash() const
{
    // Takes in every field that equality compares, so equal answers hash alike.
    return hashValues(m_fields.id, m_fields.sessionId, m_fields.sessionCardId, m_fields.userId,
                      m_fields.content, m_fields.contentType, m_fields.isLocked, m_fields.isRevealed,
                      m_fields.createdAt);
}

} // namespace qm
