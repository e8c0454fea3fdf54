#pragma once
// The stored form of a growth plan: one reserved "__growth__" insight per
// session, replaced by every save.

#include "domain/models/insight.h"
#include "domain/models/reserved_insight.h"
#include "features/summary/growth_plan.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The "__growth__" records, for ReservedRecords. Every one reads: text that is
// not a JSON object as the empty plan. A plan with pins is pinned.
struct GrowthPlanCodec {
    using Value = GrowthPlan;
    using Written = GrowthPlan;
    static constexpr QLatin1String marker = ReservedInsight::growthMarker;
    static std::optional<GrowthPlan> decode(const Insight& insight) { return GrowthPlan::tryDecode(insight.text()); }
    static QString encode(const GrowthPlan& plan) { return plan.encode(); }
    static bool pinned(const GrowthPlan& plan) { return !plan.pinned().isEmpty(); }
};

// "growth_" followed by the session id.
QString growthPlanId(const QString& sessionId);

// The record of a plan saved at the given moment; pinned when the plan has pins.
Insight growthPlanInsight(const QString& sessionId, const GrowthPlan& plan, const qm::Instant& savedAt);

// The plan of the first "__growth__" insight in the given order, else the empty plan.
GrowthPlan growthPlanFrom(const QList<Insight>& insights);

} // namespace qm
