/*
 * Carries a room member between JSON and its stored fields, and gives the shown name, log text and
 * hash. Room id, user id and joining time must be present in the JSON; the other fields fall back
 * to a default or stay absent. The shown name is worked out on request and is not part of the
 * record.
 */
#include "domain/models/room_member.h"

#include "domain/models/player_label.h"
#include "domain/models/record_text.h"

namespace qm {

RoomMember RoomMember::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // A member whose JSON says nothing of its state counts as connected but not ready, as in
    // RoomMember::Fields.
    return RoomMember({
        .roomId = j::requiredText(json, "room_id"),
        .userId = j::requiredText(json, "user_id"),
        .displayName = j::optionalText(json, "display_name"),
        .avatarUrl = j::nullableText(json, "avatar_url"),
        .role = j::optionalEnum(json, "role", RoomRole::player, fromWireName<RoomRole>),
        .isReady = j::optionalFlag(json, "is_ready", false),
        .isConnected = j::optionalFlag(json, "is_connected", true),
        .joinedAt = j::requiredTime(json, "joined_at"),
    });
}

qm::Json RoomMember::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["room_id"] = toJson(m_fields.roomId);
    json["user_id"] = toJson(m_fields.userId);
    json["display_name"] = toJson(m_fields.displayName);
    // An absent avatar goes out as null and stays distinct from an empty address.
    json["avatar_url"] = toJson(m_fields.avatarUrl);
    json["role"] = toJson(wireName(m_fields.role));
    json["is_ready"] = m_fields.isReady;
    json["is_connected"] = m_fields.isConnected;
    json["joined_at"] = toJson(m_fields.joinedAt);
    return json;
}

QString RoomMember::label() const
{
    // The stored name stays as it is, so "Player" reaches neither the JSON nor the log text.
    return playerLabel(m_fields.displayName);
}

QString RoomMember::toText() const
{
    return RecordText(u"RoomMember")
        .field(u"roomId", m_fields.roomId)
        .field(u"userId", m_fields.userId)
        .field(u"displayName", m_fields.displayName)
        .field(u"avatarUrl", m_fields.avatarUrl)
        .field(u"role", m_fields.role)
        .field(u"isReady", m_fields.isReady)
        .field(u"isConnected", m_fields.isConnected)
        .field(u"joinedAt", m_fields.joinedAt)
        .done();
}

std::size_t RoomMember::hash() const
{
    // Uses the same eight fields as ==, as equal members must have equal hashes.
    return hashValues(m_fields.roomId, m_fields.userId, m_fields.displayName, m_fields.avatarUrl,
                      m_fields.role, m_fields.isReady, m_fields.isConnected, m_fields.joinedAt);
}

} // namespace qm
