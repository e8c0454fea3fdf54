#pragma once

#include "domain/models/decision.h"
#include "features/closeout/action_field.h"
#include "features/solo/closeout/close_out_step_view.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class KitText;
class StepperPage;
class CloseOutFlow;
class StepperFrame;

// The next-action step: one field per page in the decision's order, each
// checked when the player goes on; BUILD and TEST end on a review page. All
// values live in the close-out's state; the stepper shows them and sends
// every edit to the flow.
class ActionStepper : public CloseOutStepView {
    Q_OBJECT
public:
    ActionStepper(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent = nullptr);

    void render(const CloseOutState& state) override;

    // Whether the review page is shown.
    static bool onReview(const CloseOutState& state);
    // The field whose page is shown; none on the review page.
    static std::optional<ActionField> shownField(const CloseOutState& state);

private:
    StepperPage* buildPage(const CloseOutState& state, std::optional<ActionField> field);

    CloseOutFlow& m_flow;
    KitText* m_title = nullptr;
    KitText* m_intro = nullptr;
    StepperFrame* m_frame = nullptr;
    StepperPage* m_page = nullptr;
    QString m_pageKey;
};

} // namespace qm
