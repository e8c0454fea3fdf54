#pragma once
// The growth plan of one session while an opportunity canvas shows it: taken
// from the store once, then changed only by the editor's actions, each of
// which publishes the new plan before it stores it (the stored record is
// replaced by every save). The growth paths come from a loader the caller
// gives, since the growth service lives above this layer.

#include "features/summary/growth_plan.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

struct GrowthPlanEditState {
    // None until the stored plan has been read.
    std::optional<GrowthPlan> plan;
    // The message under the line field for the last line submitted.
    std::optional<QString> lineError;
    // Growth paths are being loaded.
    bool fetching = false;

    bool operator==(const GrowthPlanEditState&) const = default;

    // The plan, or the empty plan while none is held.
    GrowthPlan shown() const { return plan.value_or(GrowthPlan()); }
    // A line was stored but its paths never arrived.
    bool pathsMissing() const { return plan && plan->hasLine() && plan->suggestions().isEmpty(); }
};

// The growth paths for a line; expected never to fail.
using GrowthPathLoader = std::function<QCoro::Task<QList<GrowthSuggestion>>(QString line)>;

class GrowthPlanEditor : public qm::Notifier<GrowthPlanEditState> {
public:
    explicit GrowthPlanEditor(QString sessionId);

    GrowthPlanEditState build(qm::Ref& ref) override;

    // The line is being typed again: its error goes.
    void editLine();
    // A line that growthLineBlocker refuses only sets lineError. Otherwise
    // the trimmed line replaces the plan's (suggestions and pins kept), is
    // stored, and its paths are fetched. When that save fails the plan goes
    // back to what it was, so the line is asked for again; the failure
    // reaches the caller.
    QCoro::Task<> submitLine(QString typed, GrowthPathLoader loadPaths);
    // Loads the paths for the plan's line and stores them as its
    // suggestions; the line and the pins stay as they are when the paths
    // arrive. Once no canvas shows the plan any more the paths are dropped.
    QCoro::Task<> fetchPaths(GrowthPathLoader loadPaths);
    // Pins or unpins the suggestion and stores the plan; nothing while no
    // plan is held. A failed save keeps the change shown.
    QCoro::Task<> togglePin(GrowthSuggestion suggestion);

private:
    void change(const std::function<void(GrowthPlanEditState&)>& edit);
    QCoro::Task<> store(GrowthPlan plan);

    QString m_sessionId;
    bool m_built = false;
};

// One editor per session id while a canvas of it shows.
extern const qm::NotifierProviderFamily<GrowthPlanEditor, QString> growthPlanEditorProvider;

} // namespace qm
