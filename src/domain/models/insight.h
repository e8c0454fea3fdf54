#pragma once
// A saved note of a solo session on one card, kept in the box "insights".
// Insights whose card id begins with "__" are reserved records of other features
// (see reserved_insight.h), not notes.

#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class Insight {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString sessionId;
        QString cardId;  // a card id or a reserved marker
        QString text;
        bool pinned = false;
        qm::Instant createdAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    Insight() = default;
    explicit Insight(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static Insight fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& sessionId() const { return m_fields.sessionId; }
    const QString& cardId() const { return m_fields.cardId; }
    const QString& text() const { return m_fields.text; }
    bool pinned() const { return m_fields.pinned; }
    const qm::Instant& createdAt() const { return m_fields.createdAt; }
    const Fields& fields() const { return m_fields; }

    // True when the text is blank.
    bool isEmpty() const { return m_fields.text.trimmed().isEmpty(); }
    // True for a reserved record, which readers of card notes skip.
    bool isReserved() const;

    // "i_<session id>_<card id>": one note per card of a session.
    static QString noteIdFor(const QString& sessionId, const QString& cardId);

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const Insight&, const Insight&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::Insight)
