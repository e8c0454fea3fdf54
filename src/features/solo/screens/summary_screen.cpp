#include "features/solo/screens/summary_screen.h"

#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/theme/app_page.h"
#include "core/widgets/buttons.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "features/canvas/canvas_controller.h"
#include "features/solo/closeout/action_stepper.h"
#include "features/solo/closeout/bridge_exit_dialog.h"
#include "features/solo/closeout/bridge_step.h"
#include "features/solo/closeout/close_exit_dialog.h"
#include "features/solo/closeout/decision_step.h"
#include "features/solo/closeout/plan_step.h"
#include "features/solo/closeout/summary_step.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

CloseOutFlow::Steps stepsOf(const CloseOutStepViews& views)
{
    CloseOutFlow::Steps steps;
    steps.plan = bool(views.plan);
    steps.bridge = bool(views.bridge);
    steps.summary = bool(views.summary);
    steps.prepareSummary = views.prepareSummary;
    steps.summaryReadyToLeave = views.summaryReadyToLeave;
    return steps;
}

// The dialogs run as coroutines of their own, not inside the closures the
// flow keeps (a capture would be read after the closure went with the flow).
QCoro::Task<std::optional<CloseOutFlow::ExitChoice>> askExitChoice(QPointer<SummaryScreen> screen)
{
    if (!screen)
        co_return std::nullopt;
    co_return co_await showCloseExitDialog(screen);
}

QCoro::Task<std::optional<CloseOutFlow::BridgeExit>> askBridgeExit(QPointer<SummaryScreen> screen, DeckId deck,
                                                                   QString line)
{
    if (!screen)
        co_return std::nullopt;
    const std::optional<BridgeExitResult> result = co_await showBridgeExitDialog(screen, deck, std::move(line));
    if (!result)
        co_return std::nullopt;
    // Named first: a braced temporary in a co_return is destroyed twice by GCC 12.
    CloseOutFlow::BridgeExit exit;
    exit.later = result->later;
    exit.line = result->line;
    co_return exit;
}

} // namespace

CloseOutStepViews CloseOutStepViews::standard()
{
    CloseOutStepViews views;
    views.plan = [](CloseOutFlow& flow) -> QWidget* { return new PlanStep(flow); };
    views.bridge = [](CloseOutFlow& flow) -> QWidget* { return new BridgeStep(flow); };
    views.summary = [](CloseOutFlow& flow) -> QWidget* { return new SummaryStep(flow); };
    return views;
}

SummaryScreen::SummaryScreen(qm::ProviderContainer& container, QString sessionId, CloseOutStepViews views,
                             QWidget* parent)
    : QWidget(parent)
    , m_views(std::move(views))
    , m_flow(new CloseOutFlow(container, std::move(sessionId), stepsOf(m_views), this))
{
    setObjectName(QStringLiteral("summary_screen"));
    markAppPage(this);

    QPointer<SummaryScreen> self(this);
    CloseOutFlow::Asks asks;
    asks.exitChoice = [self] { return askExitChoice(self); };
    asks.bridgeExit = [self](DeckId deck, QString line) { return askBridgeExit(self, deck, std::move(line)); };
    asks.reducedMotion = [self] { return self && Motion::reduced(self); };
    m_flow->setAsks(std::move(asks));
    // Connected before any step view is: the body follows first.
    connect(m_flow, &CloseOutFlow::changed, this, &SummaryScreen::refreshBody);
    connect(m_flow, &CloseOutFlow::failed, this, [this](const QString& message) { showSnackBar(this, message); });
    connect(m_flow, &CloseOutFlow::leave, this, [this] { AppNavigation::goHome(this); });

    m_scaffold = new PageScaffold(QStringLiteral("Summary"), PageScaffold::Leading::close);
    m_scaffold->setOnLeading([this] { close(); });
    if (IconButton* leading = m_scaffold->leadingButton()) {
        leading->setToolTip(QStringLiteral("Done"));
        leading->setAccessibleName(QStringLiteral("Done"));
    }
    // The route never pops by itself: every back navigation closes the way
    // the close button does.
    m_scaffold->setPopGuard([self]() -> QCoro::Task<bool> {
        if (self)
            self->close();
        co_return false;
    });
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);
    // The first frame shows the spinner; the records are read after it (the
    // first watch runs after the current event), so opening never waits on
    // the store.
    refreshBody();
}

SummaryScreen::~SummaryScreen() = default;

void SummaryScreen::close()
{
    // Nothing to keep for an id that names nothing.
    if (m_flow->isUnknown()) {
        AppNavigation::goHome(this);
        return;
    }
    m_flow->run("close", [](CloseOutFlow& flow) { return flow.close(); });
}

void SummaryScreen::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && modifiers == Qt::AltModifier;
    if (escape || altLeft) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* SummaryScreen::buildStepView(Step step)
{
    switch (step) {
    case Step::decision: {
        CloseOutFlow* flow = m_flow;
        auto* view = new DecisionStep(flow->decision(), [flow](Decision chosen) {
            flow->run("choose decision", [chosen](CloseOutFlow& f) { return f.chooseDecision(chosen); });
        });
        connect(flow, &CloseOutFlow::changed, view, [flow, view] { view->setCurrent(flow->decision()); });
        return view;
    }
    case Step::nextAction: return new ActionStepper(*m_flow);
    case Step::plan: return m_views.plan(*m_flow);
    case Step::bridge: return m_views.bridge(*m_flow);
    case Step::summary: return m_views.summary(*m_flow);
    }
    return nullptr;
}

void SummaryScreen::refreshBody()
{
    const qm::AsyncValue<Opportunity>& canvas = m_flow->canvasState();
    BodyKind kind = BodyKind::loading;
    if (m_flow->isUnknown())
        kind = BodyKind::unknown;
    else if (canvas.hasData())
        kind = BodyKind::step;
    else if (canvas.hasError() && !canvas.isLoading())
        kind = BodyKind::error;
    const Step step = m_flow->step();
    if (kind == m_bodyKind && (kind != BodyKind::step || m_viewStep == step))
        return;
    QWidget* body = nullptr;
    switch (kind) {
    case BodyKind::loading: {
        body = new QWidget();
        auto* column = new QVBoxLayout(body);
        auto* spinner = new Spinner(32, body);
        spinner->setObjectName(QStringLiteral("summary_loading"));
        column->addWidget(spinner, 0, Qt::AlignCenter);
        break;
    }
    case BodyKind::unknown:
        body = notFoundStateView(QStringLiteral("This session cannot be closed"));
        body->setObjectName(QStringLiteral("summary_not_found"));
        break;
    case BodyKind::error:
        body = new ErrorStateView(QStringLiteral("Could not load this session"), canvas.error(), [flow = m_flow] {
            flow->run("reload canvas", [](CloseOutFlow& f) -> QCoro::Task<> {
                co_await f.container().notifier(canvasControllerProvider(f.sessionId())).reload();
            });
        });
        body->setObjectName(QStringLiteral("summary_error"));
        break;
    case BodyKind::step:
    case BodyKind::none: body = buildStepView(step); break;
    }
    m_bodyKind = kind;
    m_viewStep = kind == BodyKind::step ? std::optional<Step>(step) : std::nullopt;
    m_stepView = kind == BodyKind::step ? body : nullptr;
    // The old view goes with setBody (later); it hears no more changes.
    if (QWidget* old = m_scaffold->body()) {
        disconnect(m_flow, nullptr, old, nullptr);
        old->hide();
    }
    m_scaffold->setBody(body);
}

} // namespace qm
