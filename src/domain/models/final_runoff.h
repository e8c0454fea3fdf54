#pragma once
// The second round of a team's final vote, held when the first round ended
// in a tie: the decisions still in the running, the first round's counts,
// and whether a tied runoff forced PARK (and who then owns it).

#include "domain/models/decision.h"
#include "qm/hashing.h"
#include "qm/json.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>

namespace qm {

class FinalRunoff {
public:
    struct Fields {
        QList<Decision> options;  // in reply order; duplicates kept
        std::map<QString, int> firstRound;  // decision name to votes
        bool forcedPark = false;
        std::optional<QString> parkOwnerId;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    FinalRunoff() = default;
    explicit FinalRunoff(Fields fields) : m_fields(std::move(fields)) {}

    // None unless the value is an object. Option names other than the four
    // decisions are dropped and a null count reads as 0; an "options" that is
    // not a list, a "first_round" that is not an object or holds a count that
    // is not a number, or a "park_owner_id" that is not text throws
    // qm::TypeError.
    static std::optional<FinalRunoff> tryFromJson(const qm::Json& value);

    const QList<Decision>& options() const { return m_fields.options; }
    const std::map<QString, int>& firstRound() const { return m_fields.firstRound; }
    bool forcedPark() const { return m_fields.forcedPark; }
    const std::optional<QString>& parkOwnerId() const { return m_fields.parkOwnerId; }
    const Fields& fields() const { return m_fields; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const FinalRunoff&, const FinalRunoff&) = default;

private:
    Fields m_fields;
};

} // namespace qm

QUILL_STD_HASH(qm::FinalRunoff)
