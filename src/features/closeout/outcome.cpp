/*
 * Verdicts sit in a flat list searched by answer id; since every insertion goes through set, an id
 * appears at most once and value can stop at its first match.
 */
#include "features/closeout/outcome.h"

namespace qm {

AssumptionVerdicts::AssumptionVerdicts(std::initializer_list<Entry> entries)
{
    // Passing through set means a repeated id keeps its first position but ends with its last
    // verdict.
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

void AssumptionVerdicts::set(const QString& answerId, AssumptionVerdict verdict)
{
    for (Entry& entry : m_entries) {
        if (entry.first == answerId) {
            entry.second = verdict;
            return;
        }
    }
    m_entries.append({answerId, verdict});
}

std::optional<AssumptionVerdict> AssumptionVerdicts::value(const QString& answerId) const
{
    for (const Entry& entry : m_entries) {
        if (entry.first == answerId)
            return entry.second;
    }
    return std::nullopt;
}

int AssumptionVerdicts::count(AssumptionVerdict verdict) const
{
    int n = 0;
    for (const Entry& entry : m_entries) {
        if (entry.second == verdict)
            ++n;
    }
    return n;
}

} // namespace qm
