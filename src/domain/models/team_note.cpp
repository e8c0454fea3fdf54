/*
 * Reads one team note and gives it a text form and a hash. The reader has two kinds of failure: it
 * returns none for a note that can be skipped, and lets an exception through for a badly typed
 * card or target reference.
 */
#include "domain/models/team_note.h"

#include "domain/models/record_text.h"

namespace qm {

std::optional<TeamNote> TeamNote::tryFromJson(const qm::Json& value)
{
    namespace j = qm::json;
    if (!value.is_object())
        return std::nullopt;
    const qm::Json* kind = j::presentValue(value, "kind");
    const qm::Json* userId = j::presentValue(value, "user_id");
    const qm::Json* body = j::presentValue(value, "body");
    if (!kind || !kind->is_string() || !userId || !userId->is_string() || !body || !body->is_string())
        return std::nullopt;
    // A text that names no known kind drops the note, as a missing kind does.
    const auto parsedKind = fromWireName<TeamNoteKind>(qm::textOf(*kind));
    if (!parsedKind)
        return std::nullopt;
    const qm::Json* id = j::presentValue(value, "id");
    // The references are read only after the checks above. A "session_card_id" of 5 therefore
    // throws on a note of kind "dissent", but a note of unknown kind is skipped before it is
    // looked at.
    return TeamNote({
        .id = id ? j::textForm(*id) : QString(),
        .kind = *parsedKind,
        .userId = qm::textOf(*userId),
        .body = qm::textOf(*body),
        .sessionCardId = j::nullableText(value, "session_card_id"),
        .targetId = j::nullableText(value, "target_id"),
    });
}

QString TeamNote::toText() const
{
    return RecordText(u"TeamNote")
        .field(u"id", m_fields.id)
        .field(u"kind", m_fields.kind)
        .field(u"userId", m_fields.userId)
        .field(u"body", m_fields.body)
        .field(u"sessionCardId", m_fields.sessionCardId)
        .field(u"targetId", m_fields.targetId)
        .done();
}

std::size_t TeamNote::hash() const
{
    return hashValues(m_fields.id, m_fields.kind, m_fields.userId, m_fields.body, m_fields.sessionCardId,
                      m_fields.targetId);
}

} // namespace qm
