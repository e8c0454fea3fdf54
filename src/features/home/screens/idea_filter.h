#pragma once
// The decision filter of the ideas list.

#include "domain/models/enum_names.h"
#include "domain/models/opportunity.h"

#include <QList>
#include <QMap>
#include <QString>

namespace qm {

enum class IdeaFilter { all, draft, test, build, park, kill };

template <>
struct EnumNames<IdeaFilter> {
    static constexpr std::string_view typeName = "IdeaFilter";
    static constexpr std::array<EnumEntry<IdeaFilter>, 6> entries{{
        {IdeaFilter::all, "all"},
        {IdeaFilter::draft, "draft"},
        {IdeaFilter::test, "test"},
        {IdeaFilter::build, "build"},
        {IdeaFilter::park, "park"},
        {IdeaFilter::kill, "kill"},
    }};
};

struct IdeaFilters {
    // "All", "Draft", "Test", "Build", "Park", "Kill".
    static QString label(IdeaFilter filter);
    // All matches every idea, draft the undecided ones, the others the
    // ideas decided that way.
    static bool matches(IdeaFilter filter, const Opportunity& opportunity);
    // For each filter, how many of the ideas it matches.
    static QMap<IdeaFilter, int> counts(const QList<Opportunity>& opportunities);
};

} // namespace qm
