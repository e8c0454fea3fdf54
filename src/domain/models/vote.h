#pragma once
// One vote of a player. Its kind travels under "type" here; the request that
// casts a vote names it "vote_type".

#include "domain/models/vote_type.h"
#include "qm/hashing.h"
#include "qm/json.h"
#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {

class Vote {
public:
    // Every field, with the defaults of a JSON object that leaves it out.
    struct Fields {
        QString id;
        QString sessionId;
        std::optional<QString> sessionCardId;
        QString userId;
        QString targetId;
        VoteType type = VoteType{};
        qm::Instant createdAt;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    Vote() = default;
    explicit Vote(Fields fields) : m_fields(std::move(fields)) {}

    // Throws qm::TypeError naming a field that is missing or of the wrong type,
    // qm::DecodeError naming one that is malformed.
    static Vote fromJson(const qm::Json& json);
    // Every field in declared order; absent values as null.
    qm::Json toJson() const;

    const QString& id() const { return m_fields.id; }
    const QString& sessionId() const { return m_fields.sessionId; }
    const std::optional<QString>& sessionCardId() const { return m_fields.sessionCardId; }
    const QString& userId() const { return m_fields.userId; }
    const QString& targetId() const { return m_fields.targetId; }
    VoteType type() const { return m_fields.type; }
    const qm::Instant& createdAt() const { return m_fields.createdAt; }
    const Fields& fields() const { return m_fields; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const Vote&, const Vote&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::Vote)
