#pragma once
// The group norms a team session carries besides its cards, answers and
// votes, as GET /sessions/<id>/team-notes sends them: the explicit roles, the
// members' notes, who the server counts as present, the final vote's runoff
// and the progress of the team close.

#include "domain/models/final_runoff.h"
#include "domain/models/team_close_state.h"
#include "domain/models/team_note.h"
#include "domain/models/team_role_map.h"
#include "qm/hashing.h"
#include "qm/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qm {

class TeamNotes {
public:
    struct Fields {
        TeamRoleMap roles;
        QList<TeamNote> notes;  // in reply order
        // None: the server reported no presence, so readers go by each
        // member's connected flag. An empty set: nobody is present.
        std::optional<QSet<QString>> presentUserIds;
        std::optional<FinalRunoff> finalRunoff;
        std::optional<TeamCloseState> close;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // No roles, no notes, the rest absent: the notes of a new engine and of
    // a session the server has no notes for.
    TeamNotes() = default;
    explicit TeamNotes(Fields fields) : m_fields(std::move(fields)) {}

    // Lenient entry by entry: notes without their kind, author or body are
    // skipped, a "final_runoff" or "close" that is not an object reads as
    // absent. A value of the wrong type where the reply cannot be trusted
    // throws qm::TypeError naming the field: "notes" not a list, or what
    // FinalRunoff, TeamCloseState and TeamNote refuse.
    static TeamNotes fromJson(const qm::Json& reply);

    const TeamRoleMap& roles() const { return m_fields.roles; }
    const QList<TeamNote>& notes() const { return m_fields.notes; }
    const std::optional<QSet<QString>>& presentUserIds() const { return m_fields.presentUserIds; }
    const std::optional<FinalRunoff>& finalRunoff() const { return m_fields.finalRunoff; }
    const std::optional<TeamCloseState>& close() const { return m_fields.close; }
    const Fields& fields() const { return m_fields; }

    // The notes of one kind, in reply order.
    QList<TeamNote> objections() const { return ofKind(TeamNoteKind::objection); }
    QList<TeamNote> minority() const { return ofKind(TeamNoteKind::minority); }
    QList<TeamNote> dissents() const { return ofKind(TeamNoteKind::dissent); }
    // The first dissent on the session card, in reply order.
    std::optional<TeamNote> dissentFor(const QString& sessionCardId) const;

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const TeamNotes&, const TeamNotes&) = default;

private:
    QList<TeamNote> ofKind(TeamNoteKind kind) const;

    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::TeamNotes)
