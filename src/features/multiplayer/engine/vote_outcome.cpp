/*
 * Condenses a tally into counts, leaders and a total, which the factories fill in and the other
 * methods only read. An outcome from sealed carries the total alone, so a total above zero can
 * come without counts or leaders. Equality and hash both disregard the order of the counts and
 * must change together.
 */
#include "features/multiplayer/engine/vote_outcome.h"

#include <algorithm>

namespace qm {

const VoteOutcome& VoteOutcome::empty()
{
    static const VoteOutcome outcome;
    return outcome;
}

VoteOutcome VoteOutcome::fromTally(const Counts& tally)
{
    VoteOutcome outcome;
    int highest = 0;
    for (const auto& [target, count] : tally) {
        if (count <= 0)
            continue;
        outcome.m_counts.emplace_back(target, count);
        outcome.m_total += count;
        highest = std::max(highest, count);
    }
    // Needs a second pass, as the highest count is known only after the first: a:2, b:0, c:2 gives
    // leaders a and c and a total of 4.
    for (const auto& [target, count] : outcome.m_counts) {
        if (count == highest)
            outcome.m_leaders.append(target);
    }
    // Equality compares the leaders in order, so a tie listed differently must end up the same
    // here.
    std::sort(outcome.m_leaders.begin(), outcome.m_leaders.end());
    return outcome;
}

VoteOutcome VoteOutcome::fromTally(const std::map<QString, int>& tally)
{
    return fromTally(Counts(tally.begin(), tally.end()));
}

VoteOutcome VoteOutcome::sealed(int ballots)
{
    VoteOutcome outcome;
    outcome.m_total = std::max(0, ballots);
    return outcome;
}

int VoteOutcome::countOf(const QString& targetId) const
{
    for (const auto& [target, count] : m_counts) {
        if (target == targetId)
            return count;
    }
    return 0;
}

QString VoteOutcome::toText() const
{
    QStringList counts;
    for (const auto& [target, count] : m_counts)
        counts.append(target + QStringLiteral(": ") + QString::number(count));
    return QStringLiteral("VoteOutcome(counts: {%1}, leaders: [%2], total: %3)")
        .arg(counts.join(QStringLiteral(", ")), m_leaders.join(QStringLiteral(", ")))
        .arg(m_total);
}

std::size_t VoteOutcome::hash() const
{
    // The counts as a sum, so that their order does not count.
    std::size_t counts = m_counts.size();
    for (const auto& [target, count] : m_counts)
        counts += hashValues(target, count);
    return hashValues(counts, m_leaders, m_total);
}

bool operator==(const VoteOutcome& a, const VoteOutcome& b)
{
    if (a.m_total != b.m_total || a.m_leaders != b.m_leaders || a.m_counts.size() != b.m_counts.size())
        return false;
    // With equal sizes and each target listed once, one direction suffices: a target missing from
    // b counts 0, which no stored count equals.
    return std::all_of(a.m_counts.begin(), a.m_counts.end(),
                       [&](const auto& entry) { return b.countOf(entry.first) == entry.second; });
}

} // namespace qm
