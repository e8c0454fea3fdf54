#pragma once
// One player's answer to a session card.

#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class TeamAnswer {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString sessionId;
        QString sessionCardId;
        QString userId;
        QString content;
        QString contentType = QStringLiteral("text");
        bool isLocked = false;
        bool isRevealed = false;
        qm::Instant createdAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TeamAnswer() = default;
    explicit TeamAnswer(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static TeamAnswer fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& sessionId() const { return m_fields.sessionId; }
    const QString& sessionCardId() const { return m_fields.sessionCardId; }
    const QString& userId() const { return m_fields.userId; }
    const QString& content() const { return m_fields.content; }
    const QString& contentType() const { return m_fields.contentType; }
    bool isLocked() const { return m_fields.isLocked; }
    bool isRevealed() const { return m_fields.isRevealed; }
    const qm::Instant& createdAt() const { return m_fields.createdAt; }
    const Fields& fields() const { return m_fields; }

    // True when the content is blank.
    bool isEmpty() const { return m_fields.content.trimmed().isEmpty(); }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const TeamAnswer&, const TeamAnswer&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::TeamAnswer)
