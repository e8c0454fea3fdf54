#pragma once
// The six offline ways to grow an idea, shown when the growth service is
// unreachable and merged with its suggestions otherwise.

#include "domain/models/opportunity.h"
#include "features/closeout/next_action.h"
#include "features/summary/growth_plan.h"

#include <QList>

namespace qm {

// Two suggestions per horizon, worded from the canvas and the next action.
QList<GrowthSuggestion> fallbackGrowthPaths(const Opportunity& canvas, const NextAction& action);

} // namespace qm
