#pragma once
// The answer of a solo session to one card, kept in the box "answers".

#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class Answer {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString sessionId;
        QString cardId;
        QString content;
        qm::Instant createdAt;
        QString basis;  // "fact", "assumption" or empty: what the player says the answer rests on
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    Answer() = default;
    explicit Answer(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static Answer fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& sessionId() const { return m_fields.sessionId; }
    const QString& cardId() const { return m_fields.cardId; }
    const QString& content() const { return m_fields.content; }
    const qm::Instant& createdAt() const { return m_fields.createdAt; }
    const QString& basis() const { return m_fields.basis; }
    const Fields& fields() const { return m_fields; }

    // "a_<session id>_<card id>": one answer per card of a session, a later one
    // replacing the earlier.
    static QString idFor(const QString& sessionId, const QString& cardId);

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const Answer&, const Answer&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::Answer)
