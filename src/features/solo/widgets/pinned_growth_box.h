#pragma once

#include "features/summary/growth_plan.h"

class QWidget;

namespace qm {

// The line and the pinned paths inside the canvas area, so that they travel
// with the shared image. Key: canvas_growth_pinned.
QWidget* pinnedGrowthBox(const GrowthPlan& plan);

} // namespace qm
