/*
 * Shows a session's close-out by turning each state of its flow into one body widget inside a page
 * scaffold. User input goes to the flow as actions; the flow's new state comes back through the
 * watched provider into render(), which either refreshes the body or goes home. The flow asks its
 * questions through callbacks that this screen installs in the constructor. The leading button,
 * the pop guard and the keyboard all lead to close(), and a known session is left when the state
 * says so, not when the button is pressed.
 */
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
#include "core/widgets/user_action.h"
#include "features/solo/closeout/action_stepper.h"
#include "features/solo/closeout/bridge_exit_dialog.h"
#include "features/solo/closeout/bridge_step.h"
#include "features/solo/closeout/close_exit_dialog.h"
#include "features/solo/closeout/close_out_step_view.h"
#include "features/solo/closeout/decision_step.h"
#include "features/solo/closeout/plan_step.h"
#include "features/solo/closeout/summary_step.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace qm {

namespace {

// A step counts as present when its builder is set, since an empty std::function converts to
// false. With just plan set, the result is plan = true, bridge = false, summary = false.
CloseOutSteps stepsOf(const CloseOutStepViews& views)
{
    CloseOutSteps steps;
    steps.plan = bool(views.plan);
    steps.bridge = bool(views.bridge);
    steps.summary = bool(views.summary);
    return steps;
}

// The dialogs run as coroutines of their own, not inside the closures the
// flow keeps (a capture would be read after the closure went with the flow).
QCoro::Task<std::optional<CloseOutFlow::ExitChoice>> askExitChoice(QPointer<SummaryScreen> screen)
{
    // The flow can ask after the screen has been destroyed; no choice is then reported and no
    // dialog opens.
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
    // A dialog that ends without a result is passed on as no answer, which stays distinct from an
    // exit with later = false.
    if (!result)
        co_return std::nullopt;
    // Named first: a braced temporary in a co_return is destroyed twice by GCC 12.
    CloseOutFlow::BridgeExit exit;
    exit.later = result->later;
    exit.line = result->line;
    co_return exit;
}

} // namespace

// Each builder returns a new widget without a parent; the screen hands it to the scaffold as the
// body. The bridge view needs no container, so its parameter is left unnamed.
CloseOutStepViews CloseOutStepViews::standard()
{
    CloseOutStepViews views;
    views.plan = [](qm::ProviderContainer& container, CloseOutFlow& flow, const CloseOutState& state) -> QWidget* {
        return new PlanStep(container, flow, state);
    };
    views.bridge = [](qm::ProviderContainer&, CloseOutFlow& flow, const CloseOutState& state) -> QWidget* {
        return new BridgeStep(flow, state);
    };
    views.summary = [](qm::ProviderContainer& container, CloseOutFlow& flow, const CloseOutState& state) -> QWidget* {
        return new SummaryStep(container, flow, state);
    };
    return views;
}

// The member order matters here: m_views is initialised before m_key, which reads it to work out
// the steps. Reading the views parameter there instead would find it already moved from.
SummaryScreen::SummaryScreen(qm::ProviderContainer& container, QString sessionId, CloseOutStepViews views,
                             QWidget* parent)
    : QWidget(parent)
    , m_container(container)
    , m_views(std::move(views))
    , m_key{std::move(sessionId), stepsOf(m_views)}
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("summary_screen"));
    markAppPage(this);

    // The callbacks are stored in the flow, which the container hands out and this widget doesn't
    // own, so they hold a guarded pointer instead of a bare this.
    QPointer<SummaryScreen> self(this);
    CloseOutFlow::Asks asks;
    asks.exitChoice = [self] { return askExitChoice(self); };
    asks.bridgeExit = [self](DeckId deck, QString line) { return askBridgeExit(self, deck, std::move(line)); };
    // Reports false once the screen is gone, without touching the widget.
    asks.reducedMotion = [self] { return self && Motion::reduced(self); };
    flow().setAsks(std::move(asks));

    m_scaffold = new PageScaffold(QStringLiteral("Summary"), PageScaffold::Leading::close);
    m_scaffold->setOnLeading([this] { close(); });
    if (IconButton* leading = m_scaffold->leadingButton()) {
        leading->setToolTip(QStringLiteral("Done"));
        leading->setAccessibleName(QStringLiteral("Done"));
    }
    // The route never pops by itself: every back navigation closes the way
    // the close button does.
    m_scaffold->setPopGuard([self]() -> QCoro::Task<bool> {
        // close() just starts the action, so the guard answers at once and the pop is refused
        // while any dialog is still open.
        if (self)
            self->close();
        co_return false;
    });
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);
    // The first frame shows the spinner: the records are read after it (the
    // first watch runs after the current event), so opening never waits on
    // the store.
    m_ref.renderNow();
}

SummaryScreen::~SummaryScreen() = default;

// Looked up through the container on each call; the key holds both the session id and the present
// steps, so the same pair must be used for every access.
CloseOutFlow& SummaryScreen::flow() const
{
    return m_container.notifier(closeOutFlowProvider(m_key));
}

// A one-time read that sets up no subscription; updates reach the screen through the watch in
// render().
CloseOutState SummaryScreen::state() const
{
    return m_container.read(closeOutFlowProvider(m_key));
}

void SummaryScreen::render(qm::WidgetRef& ref)
{
    const CloseOutState state = ref.watch(closeOutFlowProvider(m_key));
    if (state.left) {
        // The state may be delivered again after it was left; the flag makes sure that navigation
        // starts once. The body is left as it was meanwhile.
        if (!m_leaving) {
            m_leaving = true;
            AppNavigation::goHome(this);
        }
        return;
    }
    refreshBody(state);
}

// An unknown session goes straight home, past the flow. Otherwise the flow decides, and the move
// home follows from render() when the state turns to left.
void SummaryScreen::close()
{
    // Nothing to keep for an id that names nothing.
    if (state().unknown) {
        AppNavigation::goHome(this);
        return;
    }
    startUserAction(this, QStringLiteral("close"), [this] { return closeOnce(); }, snackBarReport(this));
}

// Runs the flow's close under m_closing, which is what drops a second press. The action and the
// report are named locals, so they live in the coroutine's frame until the run has finished.
QCoro::Task<> SummaryScreen::closeOnce()
{
    CloseOutFlow* closing = &flow();
    const UserAction leave = [closing] { return closing->close(); };
    const FailureReport report = snackBarReport(this);
    co_await m_closing.run(QStringLiteral("close"), leave, report);
}

void SummaryScreen::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys can carry the keypad modifier, on macOS for instance, so it is masked out before
    // comparing. Other combinations, such as Ctrl+Escape, fall through to the base class.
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

// Builds the view for the state's step. The plan, bridge and summary builders are called without a
// check, and calling an empty std::function throws, so the flow must not reach a step that
// stepsOf() reported as absent.
QWidget* SummaryScreen::buildStepView(const CloseOutState& state)
{
    CloseOutFlow& closeOut = flow();
    switch (state.step) {
    case Step::decision: {
        // The callback outlives this call, so it captures a pointer to the flow and a guarded
        // screen by value, not the local reference.
        CloseOutFlow* chooser = &closeOut;
        QPointer<SummaryScreen> self(this);
        return new DecisionStep(state.decision(), [chooser, self](Decision chosen) {
            if (self)
                startUserAction(self, QStringLiteral("choose decision"),
                                [chooser, chosen] { return chooser->chooseDecision(chosen); }, snackBarReport(self));
        });
    }
    case Step::nextAction: return new ActionStepper(closeOut, state);
    case Step::plan: return m_views.plan(m_container, closeOut, state);
    case Step::bridge: return m_views.bridge(m_container, closeOut, state);
    case Step::summary: return m_views.summary(m_container, closeOut, state);
    }
    return nullptr;
}

// Picks the kind of body for the state, then either updates the shown view in place or replaces
// it. Updating in place keeps what the view holds, such as focus or typed text, across state
// changes within one step.
void SummaryScreen::refreshBody(const CloseOutState& state)
{
    const qm::AsyncValue<Opportunity>& canvas = state.canvas;
    BodyKind kind = BodyKind::loading;
    // The order sets the priority: unknown wins over everything, and data wins over a later error.
    // An error that is being reloaded counts as loading, so a retry swaps the error view for the
    // spinner.
    if (state.unknown)
        kind = BodyKind::unknown;
    else if (canvas.hasData())
        kind = BodyKind::step;
    else if (canvas.hasError() && !canvas.isLoading())
        kind = BodyKind::error;
    const Step step = state.step;
    // Moving from plan to bridge keeps the kind but changes the step, so it rebuilds; two states
    // of the plan step do not. The first call always builds, because m_bodyKind starts as none.
    if (kind == m_bodyKind && (kind != BodyKind::step || m_viewStep == step)) {
        // Outside a step m_stepView is null, both casts give null and the body stays untouched.
        if (auto* decision = qobject_cast<DecisionStep*>(m_stepView))
            decision->setCurrent(state.decision());
        else if (auto* view = qobject_cast<CloseOutStepView*>(m_stepView))
            view->render(state);
        return;
    }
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
        body = new ErrorStateView(QStringLiteral("Could not load this session"), canvas.error(),
                                  [this, reloading = &flow()] {
                                      startUserAction(this, QStringLiteral("reload canvas"),
                                                      [reloading] { return reloading->reloadCanvas(); },
                                                      snackBarReport(this));
                                  });
        body->setObjectName(QStringLiteral("summary_error"));
        break;
    // The kind is never none at this point, as it starts at loading; the case keeps the switch
    // complete.
    case BodyKind::step:
    case BodyKind::none: body = buildStepView(state); break;
    }
    m_bodyKind = kind;
    m_viewStep = kind == BodyKind::step ? std::optional<Step>(step) : std::nullopt;
    // Cleared for the other bodies, so that no later state is sent to a spinner or an error view.
    m_stepView = kind == BodyKind::step ? body : nullptr;
    // The old view goes with setBody (later); it is handed no more states.
    if (QWidget* old = m_scaffold->body())
        old->hide();
    m_scaffold->setBody(body);
}

} // namespace qm
