/*
 * Labels the idea filters, tests an idea against one and counts the matches, working from the
 * optional decision alone.
 */
#include "features/home/screens/idea_filter.h"

namespace qm {

QString IdeaFilters::label(IdeaFilter filter)
{
    switch (filter) {
    case IdeaFilter::all: return QStringLiteral("All");
    case IdeaFilter::draft: return QStringLiteral("Draft");
    case IdeaFilter::test: return QStringLiteral("Test");
    case IdeaFilter::build: return QStringLiteral("Build");
    case IdeaFilter::park: return QStringLiteral("Park");
    case IdeaFilter::kill: return QStringLiteral("Kill");
    }
    return {};
}

bool IdeaFilters::matches(IdeaFilter filter, const Opportunity& opportunity)
{
    // An empty optional equals no decision, so an undecided idea matches only all and draft.
    const std::optional<Decision>& decision = opportunity.decision();
    switch (filter) {
    case IdeaFilter::all: return true;
    case IdeaFilter::draft: return !decision;
    case IdeaFilter::test: return decision == Decision::test;
    case IdeaFilter::build: return decision == Decision::build;
    case IdeaFilter::park: return decision == Decision::park;
    case IdeaFilter::kill: return decision == Decision::kill;
    }
    return false;
}

QMap<IdeaFilter, int> IdeaFilters::counts(const QList<Opportunity>& opportunities)
{
    QMap<IdeaFilter, int> counts;
    // Every filter gets an entry, even at 0. One undecided and two parked ideas give all 3, draft
    // 1, park 2 and 0 for the rest.
    for (const auto& entry : EnumNames<IdeaFilter>::entries) {
        int n = 0;
        for (const Opportunity& opportunity : opportunities)
            n += matches(entry.value, opportunity) ? 1 : 0;
        counts.insert(entry.value, n);
    }
    return counts;
}

} // namespace qm
