#pragma once
// The stored form of a growth plan: one reserved "__growth__" insight per
// session, replaced by every save.

#include "domain/models/insight.h"
#include "features/solo/summary/growth_plan.h"
#include "qm/time.h"

#include <QList>
#include <QString>

namespace qm {

// "growth_" followed by the session id.
QString growthPlanId(const QString& sessionId);

// The record of a plan saved at the given moment; pinned when the plan has pins.
Insight growthPlanInsight(const QString& sessionId, const GrowthPlan& plan, const qm::Instant& savedAt);

// The plan of the first "__growth__" insight in the given order, else the empty plan.
GrowthPlan growthPlanFrom(const QList<Insight>& insights);

} // namespace qm
