#pragma once

#include "features/solo/closeout/close_out_step_view.h"
#include "features/solo/closeout/plan_reveal.h"

#include "qm/state.h"

#include <QPointer>
#include <QWidget>

namespace qm {

class KitButton;
class OpportunityCanvasBody;
class CloseOutFlow;

// The plan step of a BUILD or TEST close-out: the session's opportunity
// canvas with "ต่อไป" under it, on to the bridge line. While the flow asks
// for the plan reveal, the reveal plays over the canvas; when it ends (or is
// skipped) the flow drops the request and the overlay goes.
// Keys: plan_step, plan_continue, and those of OpportunityCanvasBody and
// PlanReveal.
class PlanStep : public CloseOutStepView {
    Q_OBJECT
public:
    static inline const QString kContinue = QStringLiteral("ต่อไป");

    PlanStep(qm::ProviderContainer& container, CloseOutFlow& flow, const CloseOutState& state,
             QWidget* parent = nullptr);

    void render(const CloseOutState& state) override;

    OpportunityCanvasBody* canvas() const { return m_canvas; }
    // The reveal while it plays; null before and after.
    PlanReveal* reveal() const { return m_reveal; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    OpportunityCanvasBody* m_canvas;
    QPointer<PlanReveal> m_reveal;
};

} // namespace qm
