/*
 * Builds the team notes from one server reply and answers queries on them. Reading goes part by
 * part, handing notes, roles, runoff and close to their own readers; a part that is missing keeps
 * its default. The queries scan the notes in reply order and return copies. Text and hash take
 * care that the unordered set of present members does not affect the result.
 */
#include "domain/models/team_notes.h"

#include "domain/models/record_text.h"

#include <QStringList>

namespace qm {

TeamNotes TeamNotes::fromJson(const qm::Json& reply)
{
    namespace j = qm::json;
    j::requireObject(reply);
    Fields fields;
    // A note that gives none is skipped, but an exception from its reader ends the whole read.
    for (const qm::Json& element : j::optionalList(reply, "notes")) {
        if (auto note = TeamNote::tryFromJson(element))
            fields.notes.append(std::move(*note));
    }
    // A value that is not a list leaves presence unreported instead of throwing, while an empty
    // list gives an empty set.
    if (const qm::Json* present = j::presentValue(reply, "present_user_ids"); present && present->is_array()) {
        QSet<QString> ids;
        // Ids are compared by text form, and repeated ones collapse into one.
        for (const qm::Json& id : *present)
            ids.insert(j::textForm(id));
        fields.presentUserIds = std::move(ids);
    }
    if (const qm::Json* roles = j::presentValue(reply, "roles"))
        fields.roles = rolesFromJson(*roles);
    if (const qm::Json* runoff = j::presentValue(reply, "final_runoff"))
        fields.finalRunoff = FinalRunoff::tryFromJson(*runoff);
    if (const qm::Json* close = j::presentValue(reply, "close"))
        fields.close = TeamCloseState::tryFromJson(*close);
    return TeamNotes(std::move(fields));
}

std::optional<TeamNote> TeamNotes::dissentFor(const QString& sessionCardId) const
{
    for (const TeamNote& note : m_fields.notes) {
        // A dissent without a card id matches no card, not even an empty id, since an empty
        // optional never equals a value.
        if (note.kind() == TeamNoteKind::dissent && note.sessionCardId() == sessionCardId)
            return note;
    }
    return std::nullopt;
}

QList<TeamNote> TeamNotes::ofKind(TeamNoteKind kind) const
{
    QList<TeamNote> found;
    for (const TeamNote& note : m_fields.notes) {
        if (note.kind() == kind)
            found.append(note);
    }
    return found;
}

QString TeamNotes::toText() const
{
    QStringList notes;
    for (const TeamNote& note : m_fields.notes)
        notes.append(note.toText());
    std::optional<QStringList> present;
    if (m_fields.presentUserIds) {
        present = QStringList(m_fields.presentUserIds->cbegin(), m_fields.presentUserIds->cend());
        // A set has no fixed order; sorting gives equal notes the same text.
        present->sort();
    }
    return RecordText(u"TeamNotes")
        .field(u"roles", m_fields.roles.toText())
        .field(u"notes", notes)
        .field(u"presentUserIds", present)
        .field(u"finalRunoff", m_fields.finalRunoff ? m_fields.finalRunoff->toText() : QStringLiteral("null"))
        .field(u"close", m_fields.close ? m_fields.close->toText() : QStringLiteral("null"))
        .done();
}

std::size_t TeamNotes::hash() const
{
    std::size_t seed = hashValues(m_fields.roles, m_fields.finalRunoff, m_fields.close);
    for (const TeamNote& note : m_fields.notes)
        seed = hashCombine(seed, note.hash());
    // Two ids a and b give 3 + hash(a) + hash(b) in either order. An empty set still mixes in 1,
    // whereas an absent one mixes in nothing, which helps to keep the two apart.
    if (m_fields.presentUserIds) {
        // A sum, so that the set's order does not count.
        std::size_t sum = 1 + static_cast<std::size_t>(m_fields.presentUserIds->size());
        for (const QString& id : *m_fields.presentUserIds)
            sum += hashOf(id);
        seed = hashCombine(seed, sum);
    }
    return seed;
}

} // namespace qm
