#pragma once
// One vote tally: the counts above zero in the order the tally listed them,
// the leaders (the targets holding the highest count, ascending by text; two
// or more mean a tie) and the total.

#include "qm/hashing.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace qm {

class VoteOutcome {
public:
    using Counts = std::vector<std::pair<QString, int>>;

    // No counts, no leaders, a total of 0.
    static const VoteOutcome& empty();

    // Counts of zero or below are dropped; a tally with nothing left gives the
    // empty outcome.
    static VoteOutcome fromTally(const Counts& tally);
    static VoteOutcome fromTally(const std::map<QString, int>& tally);
    // A round still open, whose counts the server keeps to itself: only the
    // number of ballots cast, as the total.
    static VoteOutcome sealed(int ballots);

    VoteOutcome() = default;

    const Counts& counts() const { return m_counts; }
    // 0 for a target without votes.
    int countOf(const QString& targetId) const;
    const QStringList& leaders() const { return m_leaders; }
    int total() const { return m_total; }
    bool isTie() const { return m_leaders.size() > 1; }

    QString toText() const;
    std::size_t hash() const;
    // Counts compare as maps: their order does not count.
    friend bool operator==(const VoteOutcome& a, const VoteOutcome& b);

private:
    Counts m_counts;
    QStringList m_leaders;
    int m_total = 0;
};

} // namespace qm

QUILL_STD_HASH(qm::VoteOutcome)
