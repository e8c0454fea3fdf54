/*
 * Builds 2025 dates and opportunity canvases for tests, giving a canvas without ids the defaults
 * "opp-1" and "s1", so that a test names only the fields it is about.
 */
#pragma once
// Small records made for the close-out tests (see support/records.h).

#include "domain/models/opportunity.h"
#include "qm/time.h"
#include "support/records.h"

namespace qm::test {

inline qm::Instant day(int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return qm::Instant::local(2025, month, dayOfMonth, hour, minute);
}

inline Opportunity canvas(Opportunity::Fields fields)
{
    if (fields.id.isEmpty())
        fields.id = QStringLiteral("opp-1");
    if (fields.sessionId.isEmpty())
        fields.sessionId = QStringLiteral("s1");
    return Opportunity(std::move(fields));
}

} // namespace qm::test
