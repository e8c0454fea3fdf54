/*
 * Converts the signed-in user to and from JSON and derives its label, log text and hash from the
 * same stored fields. Decoding builds the whole field set in one expression, so a reader that
 * throws leaves no half-filled user behind. Encoding, text and hash each list the fields by hand,
 * so a new field has to be added to each of them.
 */
#include "domain/models/auth_user.h"

#include "domain/models/player_label.h"
#include "domain/models/record_text.h"

namespace qm {

AuthUser AuthUser::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Only the id is required: an object holding nothing else decodes to a non-guest with an empty
    // display name and no email or avatar.
    return AuthUser({
        .id = j::requiredText(json, "id"),
        .email = j::nullableText(json, "email"),
        .displayName = j::optionalText(json, "display_name"),
        .avatarUrl = j::nullableText(json, "avatar_url"),
        .isGuest = j::optionalFlag(json, "is_guest", false),
    });
}

qm::Json AuthUser::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["email"] = toJson(m_fields.email);
    json["display_name"] = toJson(m_fields.displayName);
    json["avatar_url"] = toJson(m_fields.avatarUrl);
    json["is_guest"] = m_fields.isGuest;
    return json;
}

QString AuthUser::label() const
{
    return playerLabel(m_fields.displayName);
}

QString AuthUser::toText() const
{
    return RecordText(u"AuthUser")
        .field(u"id", m_fields.id)
        .field(u"email", m_fields.email)
        .field(u"displayName", m_fields.displayName)
        .field(u"avatarUrl", m_fields.avatarUrl)
        .field(u"isGuest", m_fields.isGuest)
        .done();
}

std::size_t AuthUser::hash() const
{
    // Covers the same five fields as the defaulted equality, so equal users hash alike.
    return hashValues(m_fields.id, m_fields.email, m_fields.displayName, m_fields.avatarUrl,
                      m_fields.isGuest);
}

} // namespace qm
