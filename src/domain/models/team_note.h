#pragma once
// One note a member wrote during a team session: a devil's advocate's
// counter-argument on a card, a minority reason after the final vote, or an
// objection to the team close.

#include "domain/models/enum_names.h"
#include "qm/hashing.h"
#include "qm/json.h"

#include <QString>

#include <optional>

namespace qm {

enum class TeamNoteKind { dissent, minority, objection };

template <>
struct EnumNames<TeamNoteKind> {
    static constexpr std::string_view typeName = "TeamNoteKind";
    static constexpr std::array<EnumEntry<TeamNoteKind>, 3> entries{{
        {TeamNoteKind::dissent, "dissent"},
        {TeamNoteKind::minority, "minority"},
        {TeamNoteKind::objection, "objection"},
    }};
};

class TeamNote {
public:
    struct Fields {
        QString id;
        TeamNoteKind kind = TeamNoteKind::dissent;
        QString userId;  // the author
        QString body;
        std::optional<QString> sessionCardId;
        // A dissent's attacked answer; what an objection refers to.
        std::optional<QString> targetId;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TeamNote() = default;
    explicit TeamNote(Fields fields) : m_fields(std::move(fields)) {}

    // None unless the value is an object whose "kind" is exactly one of the
    // three kinds and whose "user_id" and "body" are texts. The "id" may be
    // any value (its text form is taken). A "session_card_id" or "target_id"
    // that is present but not text throws qm::TypeError: the whole reply is
    // then unreadable.
    static std::optional<TeamNote> tryFromJson(const qm::Json& value);

    const QString& id() const { return m_fields.id; }
    TeamNoteKind kind() const { return m_fields.kind; }
    const QString& userId() const { return m_fields.userId; }
    const QString& body() const { return m_fields.body; }
    const std::optional<QString>& sessionCardId() const { return m_fields.sessionCardId; }
    const std::optional<QString>& targetId() const { return m_fields.targetId; }
    const Fields& fields() const { return m_fields; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const TeamNote&, const TeamNote&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::TeamNote)
