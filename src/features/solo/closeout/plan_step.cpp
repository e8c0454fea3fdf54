/*
 * Shows the opportunity canvas with its continue button and, when the state asks for it at
 * construction, lays the reveal over it. The reveal's end does not remove the overlay directly: it
 * clears the flow's request, and render() takes the overlay down once a state without that request
 * arrives.
 */
#include "features/solo/closeout/plan_step.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/buttons.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/user_action.h"
#include "features/solo/closeout/plan_reveal.h"
#include "features/solo/controller/close_out_flow.h"
#include "features/solo/widgets/opportunity_canvas_body.h"

#include <QVBoxLayout>

namespace qm {

namespace {

// Taking the shared pointer by value keeps the service alive in the coroutine frame until the
// haptic call completes.
QCoro::Task<> playFlip(std::shared_ptr<HapticService> haptics)
{
    co_await haptics->flip();
}

} // namespace

PlanStep::PlanStep(qm::ProviderContainer& container, CloseOutFlow& flow, const CloseOutState& state, QWidget* parent)
    : CloseOutStepView(parent)
{
    setObjectName(QStringLiteral("plan_step"));
    // The callbacks below hold this raw pointer, so the flow must outlive the step and its reveal.
    CloseOutFlow* owner = &flow;
    auto* next = filledButton(kContinue, [this, owner] {
        startUserAction(this, QStringLiteral("continue from plan"), [owner] { return owner->continueFromPlan(); },
                        snackBarReport(this));
    });
    next->setObjectName(QStringLiteral("plan_continue"));
    m_canvas = new OpportunityCanvasBody(container, state.sessionId, next, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);

    // Checked only here: render() can remove a reveal but never starts one, so a later request
    // needs a new step.
    if (state.showPlanReveal) {
        const NextAction action = state.currentAction();
        const std::optional<Opportunity> canvas = state.opportunity();
        PlanReveal::Content content;
        content.decks = answeredDecks(state.answers());
        // Without a canvas the problem is empty, and the title is then the experiment alone.
        content.title = ideaTitle(action, canvas ? canvas->problem() : QString());
        content.metric = action.metric();
        content.dueAndOwner = dueAndOwnerLine(action, flow.clock().now());
        const std::shared_ptr<HapticService> haptics = container.read(hapticServiceProvider);
        m_reveal = new PlanReveal(
            std::move(content), [owner] { owner->setShowPlanReveal(false); },
            [haptics] { playFlip(haptics); }, PlanRevealTimeline::kDuration, this);
        // The overlay is in no layout, so its size is set by hand here and again on each resize;
        // raise() puts it above the canvas.
        m_reveal->setGeometry(rect());
        m_reveal->raise();
    }
}

void PlanStep::render(const CloseOutState& state)
{
    if (m_reveal && !state.showPlanReveal) {
        // Hidden with the focus, the reveal hands it on as a Tab does, and
        // the canvas's list scrolls down to the control it lands on: right
        // for someone on the keyboard, but a tap uncovers the canvas at its top.
        if (!FocusRing::keyboardInUse())
            m_reveal->clearFocus();
        m_reveal->hide();
        // Deferred because this may run inside the reveal's own done callback, where deleting it
        // at once would destroy the object still executing. Clearing the pointer makes later
        // renders skip this block.
        m_reveal->deleteLater();
        m_reveal = nullptr;
    }
}

void PlanStep::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_reveal)
        m_reveal->setGeometry(rect());
}

void PlanStep::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The reveal handles Space and Enter itself, so it needs the focus for those keys to skip it.
    if (m_reveal)
        m_reveal->setFocus();
}

} // namespace qm
