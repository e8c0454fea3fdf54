#pragma once
// One member's view of a team session's shared canvas: the opportunity as
// last known and, per canvas field, who edited it last.

#include "domain/models/opportunity.h"

#include <QString>

#include <cstddef>
#include <map>
#include <optional>

namespace qm {

class TeamCanvas {
public:
    // Canvas field key ("successMetric") to the user id of its last editor.
    using Attribution = std::map<QString, QString>;

    TeamCanvas(Opportunity opportunity, Attribution attribution)
        : m_opportunity(std::move(opportunity)), m_attribution(std::move(attribution))
    {
    }

    const Opportunity& opportunity() const { return m_opportunity; }
    const Attribution& attribution() const { return m_attribution; }

    // The attribution is always given anew; the opportunity only when it changes.
    TeamCanvas copyWith(Attribution attribution, std::optional<Opportunity> opportunity = std::nullopt) const;

    // The opportunity's hash with one of the attribution entries that does
    // not depend on their order.
    std::size_t hash() const;

    friend bool operator==(const TeamCanvas&, const TeamCanvas&) = default;

private:
    Opportunity m_opportunity;
    Attribution m_attribution;
};

} // namespace qm
