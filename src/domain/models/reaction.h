#pragma once
// One reaction of a player to a team answer.

#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class Reaction {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString answerId;
        QString userId;
        QString reaction;  // the reaction key
        qm::Instant createdAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    Reaction() = default;
    explicit Reaction(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static Reaction fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& answerId() const { return m_fields.answerId; }
    const QString& userId() const { return m_fields.userId; }
    const QString& reaction() const { return m_fields.reaction; }
    const qm::Instant& createdAt() const { return m_fields.createdAt; }
    const Fields& fields() const { return m_fields; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const Reaction&, const Reaction&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::Reaction)
