/*
 * Carries a team room between JSON and its stored fields, gives its log text and hash, and tells
 * whether its time is up. fromJson fills a whole Fields value before the Room is built, so a
 * failing read leaves no partly filled room. After that the methods here only read those fields.
 */
#include "domain/models/room.h"

#include "domain/models/record_text.h"

namespace qm {

Room Room::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // Fields are read in the order written, so with several bad ones the exception names the
    // first. The fallbacks lobby, 6 and false repeat the defaults in Room::Fields; change both
    // together.
    return Room({
        .id = j::requiredText(json, "id"),
        .code = j::requiredText(json, "code"),
        .hostId = j::requiredText(json, "host_id"),
        .problem = j::optionalText(json, "problem"),
        .status = j::optionalEnum(json, "status", RoomStatus::lobby, fromWireName<RoomStatus>),
        .maxPlayers = j::optionalInt(json, "max_players", 6),
        .isLocked = j::optionalFlag(json, "is_locked", false),
        .createdAt = j::requiredTime(json, "created_at"),
        .expiresAt = j::nullableTime(json, "expires_at"),
        .sessionType = j::optionalText(json, "session_type"),
    });
}

qm::Json Room::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["code"] = toJson(m_fields.code);
    json["host_id"] = toJson(m_fields.hostId);
    json["problem"] = toJson(m_fields.problem);
    // Written as the wire name because fromJson looks the status up with fromWireName.
    json["status"] = toJson(wireName(m_fields.status));
    json["max_players"] = m_fields.maxPlayers;
    json["is_locked"] = m_fields.isLocked;
    json["created_at"] = toJson(m_fields.createdAt);
    json["expires_at"] = toJson(m_fields.expiresAt);
    json["session_type"] = toJson(m_fields.sessionType);
    return json;
}

bool Room::isExpired(const qm::Clock& clock) const
{
    // A room without expiresAt never expires; testing that first also keeps the empty optional
    // from being dereferenced.
    return m_fields.expiresAt && clock.nowUtc().isAfter(*m_fields.expiresAt);
}

QString Room::toText() const
{
    return RecordText(u"Room")
        .field(u"id", m_fields.id)
        .field(u"code", m_fields.code)
        .field(u"hostId", m_fields.hostId)
        .field(u"problem", m_fields.problem)
        .field(u"status", m_fields.status)
        .field(u"maxPlayers", m_fields.maxPlayers)
        .field(u"isLocked", m_fields.isLocked)
        .field(u"createdAt", m_fields.createdAt)
        .field(u"expiresAt", m_fields.expiresAt)
        .field(u"sessionType", m_fields.sessionType)
        .done();
}

std::size_t Room::hash() const
{
    // Takes in all ten fields that == compares, so a field added to Fields belongs here as well.
    return hashValues(m_fields.id, m_fields.code, m_fields.hostId, m_fields.problem, m_fields.status,
                      m_fields.maxPlayers, m_fields.isLocked, m_fields.createdAt, m_fields.expiresAt,
                      m_fields.sessionType);
}

} // namespace qm
