#pragma once
// The shared progress of a team close as the server mirrors it into the team
// notes: the one writer's draft and page, and the others' answers page by page.

#include "qm/hashing.h"
#include "qm/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// One member's answer to one page of the close.
class TeamCloseAck {
public:
    struct Fields {
        QString userId;
        QString page;  // a close-field name
        bool agree = false;
        QString note;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TeamCloseAck() = default;
    explicit TeamCloseAck(Fields fields) : m_fields(std::move(fields)) {}

    // None unless the value is an object whose "user_id" and "page" are texts.
    // "agree" counts only as the literal true; "note" may be any value.
    static std::optional<TeamCloseAck> tryFromJson(const qm::Json& value);

    const QString& userId() const { return m_fields.userId; }
    const QString& page() const { return m_fields.page; }
    bool agree() const { return m_fields.agree; }
    const QString& note() const { return m_fields.note; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const TeamCloseAck&, const TeamCloseAck&) = default;

private:
    Fields m_fields;
};

class TeamCloseState {
public:
    struct Fields {
        qm::Json draft = qm::Json::object();  // always an object
        QString page;
        std::optional<QString> updatedBy;
        bool closed = false;
        QList<TeamCloseAck> acks;  // in reply order
    };

    TeamCloseState() = default;
    explicit TeamCloseState(Fields fields);

    // None unless the value is an object. A "draft" that is not an object
    // reads as empty; "closed_at" present and not null (even false) means
    // closed; an "acks" that is present but not a list throws qm::TypeError.
    static std::optional<TeamCloseState> tryFromJson(const qm::Json& value);

    const qm::Json& draft() const { return m_fields.draft; }
    const QString& page() const { return m_fields.page; }
    const std::optional<QString>& updatedBy() const { return m_fields.updatedBy; }
    bool closed() const { return m_fields.closed; }
    const QList<TeamCloseAck>& acks() const { return m_fields.acks; }

    bool hasDraft() const { return !m_fields.draft.empty(); }

    QString toText() const;
    std::size_t hash() const;
    // The draft compares by keys and values whatever the key order.
    friend bool operator==(const TeamCloseState& a, const TeamCloseState& b);

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::TeamCloseAck)
QUILL_STD_HASH(qm::TeamCloseState)
