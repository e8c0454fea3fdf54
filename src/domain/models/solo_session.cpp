/*
 * Moves a solo session between JSON and memory and derives changed copies, a text form and a hash
 * from it. Reading and writing use the same keys and enum wire names, so a key renamed on one side
 * must be renamed on the other. A session has no setters: progress is made by copyWith, which
 * returns a new session and leaves the old one as it was.
 */
#include "domain/models/solo_session.h"

#include "domain/models/record_text.h"

namespace qm {

SoloSession SoloSession::fromJson(const qm::Json& json)
{
    namespace j = qm::json;
    j::requireObject(json);
    // The initialisers run in declared order, so when several fields are bad the first of them is
    // the one reported.
    return SoloSession({
        .id = j::requiredText(json, "id"),
        .mode = j::requiredEnum(json, "mode", fromWireName<SoloMode>),
        .problem = j::optionalText(json, "problem"),
        .status = j::optionalEnum(json, "status", SessionStatus::idle, fromWireName<SessionStatus>),
        .cardIds = j::textList(json, "card_ids"),
        .currentIndex = j::optionalInt(json, "current_index", 0),
        .startedAt = j::requiredTime(json, "started_at"),
        .finishedAt = j::nullableTime(json, "finished_at"),
    });
}

qm::Json SoloSession::toJson() const
{
    using qm::json::toJson;
    qm::Json json = qm::Json::object();
    json["id"] = toJson(m_fields.id);
    json["mode"] = toJson(wireName(m_fields.mode));
    json["problem"] = toJson(m_fields.problem);
    json["status"] = toJson(wireName(m_fields.status));
    json["card_ids"] = toJson(m_fields.cardIds);
    json["current_index"] = m_fields.currentIndex;
    json["started_at"] = toJson(m_fields.startedAt);
    json["finished_at"] = toJson(m_fields.finishedAt);
    return json;
}

SoloSession SoloSession::copyWith(const Changes& changes) const
{
    // Starting from a full copy carries over id, mode, card ids and start, which Changes cannot
    // name. A change holding only currentIndex 3 therefore yields the same session at position 3.
    Fields fields = m_fields;
    fields.problem = changed(changes.problem, fields.problem);
    fields.status = changed(changes.status, fields.status);
    fields.currentIndex = changed(changes.currentIndex, fields.currentIndex);
    // The finish time may itself be absent, so a plain optional could not tell "leave it" from
    // "clear it"; OptionalChange keeps the two apart.
    fields.finishedAt = changes.finishedAt.applyTo(fields.finishedAt);
    return SoloSession(std::move(fields));
}

QString SoloSession::toText() const
{
    return RecordText(u"SoloSession")
        .field(u"id", m_fields.id)
        .field(u"mode", m_fields.mode)
        .field(u"problem", m_fields.problem)
        .field(u"status", m_fields.status)
        .field(u"cardIds", m_fields.cardIds)
        .field(u"currentIndex", m_fields.currentIndex)
        .field(u"startedAt", m_fields.startedAt)
        .field(u"finishedAt", m_fields.finishedAt)
        .done();
}

std::size_t SoloSession::hash() const
{
    // Covers the same fields as the defaulted equality, so a new field belongs here too.
    return hashValues(m_fields.id, m_fields.mode, m_fields.problem, m_fields.status, m_fields.cardIds,
                      m_fields.currentIndex, m_fields.startedAt, m_fields.finishedAt);
}

QList<QString> idsOfSessions(const QList<SoloSession>& sessions)
{
    // Ids are copied one for one: a session listed twice gives its id twice, and an empty list
    // gives an empty one.
    QList<QString> ids;
    ids.reserve(sessions.size());
    for (const SoloSession& session : sessions)
        ids.append(session.id());
    return ids;
}

} // namespace qm
