#include "features/solo/closeout/plan_step.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/buttons.h"
#include "data/providers/local_data_providers.h"
#include "features/solo/closeout/plan_reveal.h"
#include "features/solo/controller/close_out_flow.h"
#include "features/solo/widgets/opportunity_canvas_body.h"

#include <QVBoxLayout>

namespace qm {

namespace {

QCoro::Task<> playFlip(std::shared_ptr<HapticService> haptics)
{
    co_await haptics->flip();
}

} // namespace

PlanStep::PlanStep(CloseOutFlow& flow, QWidget* parent) : QWidget(parent), m_flow(&flow)
{
    setObjectName(QStringLiteral("plan_step"));
    auto* next = filledButton(kContinue, [this] {
        if (m_flow)
            m_flow->continueFromPlan();
    });
    next->setObjectName(QStringLiteral("plan_continue"));
    m_canvas = new OpportunityCanvasBody(flow.container(), flow.sessionId(), next, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);

    if (flow.showPlanReveal()) {
        const NextAction action = flow.currentAction();
        const auto answers = flow.container().read(answersForSessionProvider(flow.sessionId()));
        const std::optional<Opportunity> canvas = flow.opportunity();
        PlanReveal::Content content;
        content.decks = answeredDecks(answers.valueOrNull() ? *answers.valueOrNull() : QList<Answer>());
        content.title = ideaTitle(action, canvas ? canvas->problem() : QString());
        content.metric = action.metric();
        content.dueAndOwner = dueAndOwnerLine(action, flow.clock().now());
        const std::shared_ptr<HapticService> haptics = flow.container().read(hapticServiceProvider);
        m_reveal = new PlanReveal(
            std::move(content),
            [this] {
                if (m_flow)
                    m_flow->setShowPlanReveal(false);
            },
            [haptics] { playFlip(haptics); }, PlanRevealTimeline::kDuration, this);
        m_reveal->setGeometry(rect());
        m_reveal->raise();
    }
    connect(&flow, &CloseOutFlow::changed, this, [this] { follow(); });
}

void PlanStep::follow()
{
    if (m_reveal && m_flow && !m_flow->showPlanReveal()) {
        m_reveal->hide();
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
    if (m_reveal)
        m_reveal->setFocus();
}

} // namespace qm
