/*
 * Moves a team session between its JSON form and the in-memory record, and derives log text and a
 * hash from it. The record is filled in one expression after the value is known to be an object,
 * so a failing field throws before a session exists. JSON, text and hash each name the fields
 * separately and have to be kept in step when one is added.
 */
#include "domain/models/game_session.h"

#include "domain/models/record_text.h"

namespace qm {

GameSession GameSession::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // The three ids and the start time are required. A session that leaves out the rest decodes as
    // one in the lobby at round 0, with an empty problem, no cards, no current card and no finish
    // time.
    return GameSession({
        .id = j::requiredText(json, "id"),
        .roomId = j::requiredText(json, "room_id"),
        .hostId = j::requiredText(json, "host_id"),
        .problem = j::optionalText(json, "problem"),
        .phase = j::optionalEnum(json, "phase", SessionPhase::lobby, fromWireName<SessionPhase>),
        .currentSessionCardId = j::nullableText(json, "current_session_card_id"),
        .currentRound = j::optionalInt(json, "current_round", 0),
        .cardIds = j::textList(json, "card_ids"),
        .startedAt = j::requiredTime(json, "started_at"),
        .finishedAt = j::nullableTime(json, "finished_at"),
    });
}

qm::Json GameSession::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["room_id"] = toJson(m_fields.roomId);
    json["host_id"] = toJson(m_fields.hostId);
    json["problem"] = toJson(m_fields.problem);
    // Written as the wire name because fromJson parses the phase with fromWireName; the own name
    // may differ from it.
    json["phase"] = toJson(wireName(m_fields.phase));
    json["current_session_card_id"] = toJson(m_fields.currentSessionCardId);
    json["current_round"] = m_fields.currentRound;
    json["card_ids"] = toJson(m_fields.cardIds);
    json["started_at"] = toJson(m_fields.startedAt);
    json["finished_at"] = toJson(m_fields.finishedAt);
    return json;
}

QString GameSession::toText() const
{
    return RecordText(u"GameSession")
        .field(u"id", m_fields.id)
        .field(u"roomId", m_fields.roomId)
        .field(u"hostId", m_fields.hostId)
        .field(u"problem", m_fields.problem)
        .field(u"phase", m_fields.phase)
        .field(u"currentSessionCardId", m_fields.currentSessionCardId)
        .field(u"currentRound", m_fields.currentRound)
        .field(u"cardIds", m_fields.cardIds)
        .field(u"startedAt", m_fields.startedAt)
        .field(u"finishedAt", m_fields.finishedAt)
        .done();
}

std::size_t GameSession::hash() const
{
    // Uses the same ten fields as the defaulted equality; leaving one out would only add
    // collisions, but adding one that equality ignores would break look-ups.
    return hashValues(m_fields.id, m_fields.roomId, m_fields.hostId, m_fields.problem, m_fields.phase,
                      m_fields.currentSessionCardId, m_fields.currentRound, m_fields.cardIds,
                      m_fields.startedAt, m_fields.finishedAt);
}

} // namespace qm
