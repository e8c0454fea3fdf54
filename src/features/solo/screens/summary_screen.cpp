#include "features/solo/screens/summary_screen.h"

#include "core/motion/motion.h"
#include "core/motion/reduced_motion_listener.h"
#include "core/routing/app_navigation.h"
#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/buttons.h"
#include "core/widgets/failure_texts.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/progress.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_views.h"
#include "data/providers/local_data_providers.h"
#include "features/canvas/canvas_controller.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/closeout/bridge_line_store.h"
#include "features/closeout/check_in.h"
#include "features/closeout/next_action_rules.h"
#include "features/closeout/next_action_store.h"
#include "features/solo/closeout/action_stepper.h"
#include "features/solo/closeout/bridge_exit_dialog.h"
#include "features/solo/closeout/bridge_step.h"
#include "features/solo/closeout/close_exit_dialog.h"
#include "features/solo/closeout/decision_step.h"
#include "features/solo/closeout/plan_step.h"
#include "features/solo/closeout/prompt_flow.h"
#include "features/solo/closeout/summary_step.h"
#include "features/solo/summary/summary_providers.h"
#include "features/solo/summary/summary_store.h"

#include "qm/errors.h"
#include "qm/router.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMetaObject>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {

QDate dayOf(const qm::Instant& moment)
{
    const qm::Instant local = moment.toLocal();
    return QDate(local.year(), local.month(), local.day());
}

// The nine fields typed as text, in the order the next action lists them.
constexpr ActionField kTextFields[] = {
    ActionField::experiment, ActionField::owner,     ActionField::metric,
    ActionField::notes,      ActionField::preMortem, ActionField::exampleIo,
    ActionField::reason,     ActionField::parkCounter, ActionField::aiRole,
};

} // namespace

CloseOutStepViews CloseOutStepViews::standard()
{
    CloseOutStepViews views;
    views.plan = [](SummaryScreen& screen) -> QWidget* { return new PlanStep(screen); };
    views.bridge = [](SummaryScreen& screen) -> QWidget* { return new BridgeStep(screen); };
    views.summary = [](SummaryScreen& screen) -> QWidget* { return new SummaryStep(screen); };
    views.prepareSummary = [](SummaryScreen& screen) { PromptFlow::prepareInput(screen); };
    views.summaryReadyToLeave = [](SummaryScreen& screen) { return PromptFlow::readyToLeave(screen); };
    return views;
}

QString valueName(SummaryScreen::Step step)
{
    switch (step) {
    case SummaryScreen::Step::decision: return QStringLiteral("decision");
    case SummaryScreen::Step::nextAction: return QStringLiteral("nextAction");
    case SummaryScreen::Step::plan: return QStringLiteral("plan");
    case SummaryScreen::Step::bridge: return QStringLiteral("bridge");
    case SummaryScreen::Step::summary: return QStringLiteral("summary");
    }
    return {};
}

SummaryScreen::SummaryScreen(qm::ProviderContainer& container, QString sessionId, CloseOutStepViews views,
                             QWidget* parent)
    : QWidget(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_views(std::move(views))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    setObjectName(QStringLiteral("summary_screen"));
    setProperty("appPage", true);
    setAttribute(Qt::WA_StyledBackground);

    m_scaffold = new PageScaffold(QStringLiteral("Summary"), PageScaffold::Leading::close);
    m_scaffold->setOnLeading([this] { run("close", [](SummaryScreen& s) { return s.close(); }); });
    if (IconButton* leading = m_scaffold->leadingButton()) {
        leading->setToolTip(QStringLiteral("Done"));
        leading->setAccessibleName(QStringLiteral("Done"));
    }
    // The route never pops by itself: every back navigation closes the way
    // the close button does.
    m_scaffold->setPopGuard([self = QPointer<SummaryScreen>(this)]() -> QCoro::Task<bool> {
        if (self)
            self->run("close", [](SummaryScreen& s) { return s.close(); });
        co_return false;
    });
    auto* listener = new ReducedMotionListener(container, m_scaffold, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(listener);
    // The first frame shows the spinner; the records are read after it (the
    // first render runs after the current event), so opening never waits on
    // the store.
    refreshBody();
}

SummaryScreen::~SummaryScreen() = default;

const qm::Clock& SummaryScreen::clock() const
{
    return *m_container->read(clockProvider);
}

// --- Watching ------------------------------------------------------------------

void SummaryScreen::render(qm::WidgetRef& ref)
{
    m_canvas = ref.watch(canvasControllerProvider(m_sessionId));
    m_storedAction = ref.watch(nextActionProvider(m_sessionId));
    const auto insights = ref.watch(insightsForSessionProvider(m_sessionId));
    m_insights = insights.valueOrNull() ? *insights.valueOrNull() : QList<Insight>();
    const auto session = ref.watch(sessionByIdProvider(m_sessionId));
    m_session = session.valueOrNull() ? *session.valueOrNull() : std::nullopt;
    const auto answers = ref.watch(answersForSessionProvider(m_sessionId));
    m_answers = answers.valueOrNull() ? *answers.valueOrNull() : QList<Answer>();
    m_storedBridge = ref.watch(sessionBridgeProvider(m_sessionId));
    if (m_storedBridge.hasData() && !m_bridgeSeeded) {
        m_bridgeSeeded = true;
        m_bridgeText = m_storedBridge.value();
    }
    const auto draft = ref.watch(closeDraftProvider(m_sessionId));
    // Watched only so that every insight is loaded once the stepper asks for
    // the owner named last time.
    ref.watch(allInsightsProvider);

    if (!m_resumeChecked && draft.hasData() && m_storedAction.hasData() && m_storedBridge.hasData()
        && m_canvas.hasData()) {
        m_resumeChecked = true;
        if (const std::optional<CloseDraft>& open = draft.value()) {
            // After this frame, once: the watched values are all in place.
            QMetaObject::invokeMethod(
                this,
                [this, open = *open, stored = m_storedAction.value(), bridge = m_storedBridge.value()] {
                    resume(open, stored, bridge);
                },
                Qt::QueuedConnection);
        }
    }
    if (m_canvas.hasData() && m_storedAction.hasData())
        hydrate(m_storedAction.value());
    refreshBody();
    emit changed();
}

void SummaryScreen::hydrate(const NextAction& action)
{
    if (m_actionHydrated)
        return;
    m_actionHydrated = true;
    apply(action);
}

void SummaryScreen::apply(const NextAction& action)
{
    m_texts[ActionField::experiment] = action.experiment();
    m_texts[ActionField::owner] = action.owner();
    m_texts[ActionField::metric] = action.metric();
    m_texts[ActionField::preMortem] = action.preMortem();
    m_texts[ActionField::exampleIo] = action.exampleIo();
    m_texts[ActionField::notes] = action.notes();
    m_texts[ActionField::reason] = action.reason();
    m_texts[ActionField::parkCounter] = action.parkCounter();
    m_texts[ActionField::aiRole] = action.aiRole();
    m_confidence = action.confidence();
    m_basis = action.basis();
    m_killedBy = action.killedBy();
    m_dueDate = action.dueDate();
}

void SummaryScreen::resume(const CloseDraft& draft, const NextAction& stored, const QString& storedBridge)
{
    const std::optional<Decision> decided = decision();
    if (!decided)
        return;
    const bool hasAssumptions = !assumptions().isEmpty();
    const bool complete = !stored.isEmpty() && !nextActionBlocker(decided, stored, hasAssumptions);
    Step target = Step::nextAction;
    if (complete)
        target = storedBridge.trimmed().isEmpty() ? Step::bridge : Step::summary;
    std::optional<Step> landed = target == Step::nextAction ? std::optional<Step>(target) : landing(target);
    // What is left after the next action has no view in this build: there is
    // nothing to resume here.
    if (!landed)
        return;
    m_draftOpen = true;
    apply(complete ? stored : draft.action());
    if (m_bridgeText.trimmed().isEmpty())
        m_bridgeText = draft.bridge();
    if (*landed == Step::nextAction) {
        m_step = Step::nextAction;
        enterStepper(decided);
        if (!isBuildOrTest(decided)) {
            if (const auto first = firstBlockedField(decided, currentAction(), hasAssumptions)) {
                const int at = fields(decided).indexOf(*first);
                if (at >= 0)
                    m_page = at;
            }
        }
    } else {
        if (*landed == Step::summary && m_views.prepareSummary)
            m_views.prepareSummary(*this);
        m_step = *landed;
    }
    stateChanged();
}

// --- Derived ---------------------------------------------------------------------

QString SummaryScreen::text(ActionField field) const
{
    return m_texts.value(field);
}

NextAction SummaryScreen::currentAction() const
{
    NextAction::Fields f;
    f.experiment = text(ActionField::experiment);
    f.owner = text(ActionField::owner);
    f.dueDate = m_dueDate;
    f.metric = text(ActionField::metric);
    f.notes = text(ActionField::notes);
    f.preMortem = text(ActionField::preMortem);
    f.exampleIo = text(ActionField::exampleIo);
    f.confidence = m_confidence;
    f.basis = m_basis;
    f.reason = text(ActionField::reason);
    f.killedBy = m_killedBy;
    f.parkCounter = text(ActionField::parkCounter);
    f.aiRole = text(ActionField::aiRole);
    return NextAction(std::move(f));
}

std::optional<Opportunity> SummaryScreen::opportunity() const
{
    const qm::AsyncValue<Opportunity> canvas = m_container->read(canvasControllerProvider(m_sessionId));
    if (const Opportunity* value = canvas.valueOrNull())
        return *value;
    return std::nullopt;
}

std::optional<Decision> SummaryScreen::decision() const
{
    const std::optional<Opportunity> canvas = opportunity();
    return canvas ? canvas->decision() : std::nullopt;
}

QList<Answer> SummaryScreen::assumptions() const
{
    const auto answers = m_container->read(answersForSessionProvider(m_sessionId));
    return answers.valueOrNull() ? taggedAssumptions(*answers.valueOrNull()) : QList<Answer>();
}

QList<ActionField> SummaryScreen::fields(std::optional<Decision> decision) const
{
    return actionFieldsFor(decision, !assumptions().isEmpty());
}

QList<PromptInput> SummaryScreen::missingInputs() const
{
    const std::optional<Opportunity> canvas = opportunity();
    if (!canvas || !isBuildOrTest(canvas->decision()))
        return {};
    return missingPromptInputs(*canvas);
}

QList<PromptInputSeed> SummaryScreen::promptSeeds(const Opportunity& canvas) const
{
    const auto answers = m_container->read(answersForSessionProvider(m_sessionId));
    const QString problem = m_session ? m_session->problem() : QString();
    QList<PromptInputSeed> kept;
    for (const PromptInputSeed& seed : promptInputSeeds(canvas, currentAction(),
                                                        answers.valueOrNull() ? *answers.valueOrNull()
                                                                              : QList<Answer>(),
                                                        problem)) {
        if (!promptInputBlocker(seed.input, seed.value))
            kept.push_back(seed);
    }
    return kept;
}

bool SummaryScreen::hasView(Step step) const
{
    switch (step) {
    case Step::decision:
    case Step::nextAction: return true;
    case Step::plan: return bool(m_views.plan);
    case Step::bridge: return bool(m_views.bridge);
    case Step::summary: return bool(m_views.summary);
    }
    return false;
}

std::optional<SummaryScreen::Step> SummaryScreen::landing(Step step) const
{
    for (int s = int(step); s <= int(Step::summary); ++s) {
        if (hasView(Step(s)))
            return Step(s);
    }
    return std::nullopt;
}

// --- Edits -----------------------------------------------------------------------

void SummaryScreen::setText(ActionField field, const QString& text)
{
    if (m_texts.value(field) == text)
        return;
    m_texts[field] = text;
    m_actionError.reset();
    stateChanged();
}

void SummaryScreen::setConfidence(int value)
{
    m_confidence = value;
    m_actionError.reset();
    stateChanged();
}

void SummaryScreen::setBasis(const QString& basis)
{
    m_basis = basis;
    m_actionError.reset();
    stateChanged();
}

void SummaryScreen::setKilledBy(const QString& value)
{
    m_killedBy = value;
    m_actionError.reset();
    stateChanged();
}

void SummaryScreen::setPickedDue(QDate day)
{
    m_dueDate = qm::Instant::local(day.year(), day.month(), day.day());
    m_actionError.reset();
    stateChanged();
}

void SummaryScreen::clearDueDate()
{
    m_dueDate.reset();
    stateChanged();
}

SummaryScreen::DueRange SummaryScreen::dueRange() const
{
    const QDate today = dayOf(clock().now());
    DueRange range;
    range.today = today;
    range.first = today.addDays(-1);
    range.last = today.addDays(365);
    // A stored date outside the offered days opens on the nearest one.
    const QDate wanted = m_dueDate ? dayOf(*m_dueDate) : today.addDays(7);
    range.initial = std::clamp(wanted, range.first, range.last);
    return range;
}

void SummaryScreen::reveal(ActionField field)
{
    m_revealedExamples.insert(field);
    stateChanged();
}

void SummaryScreen::edit(ActionField field)
{
    m_editing = field;
    m_actionError.reset();
    stateChanged();
}

void SummaryScreen::setShowPlanReveal(bool show)
{
    m_showPlanReveal = show;
    stateChanged();
}

void SummaryScreen::setBridgeText(const QString& text)
{
    m_bridgeText = text;
}

void SummaryScreen::setBridgeError(std::optional<QString> error)
{
    m_bridgeError = std::move(error);
    stateChanged();
}

void SummaryScreen::setFocusedPromptInput(std::optional<PromptInput> input, const QString& text)
{
    m_focusedPromptInput = input;
    m_promptInputText = text;
}

void SummaryScreen::setPromptInputText(const QString& text)
{
    m_promptInputText = text;
}

// --- The decision and the stepper ----------------------------------------------------

QCoro::Task<> SummaryScreen::chooseDecision(Decision decided)
{
    QPointer<SummaryScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const std::shared_ptr<HapticService> haptics = container->read(hapticServiceProvider);
    co_await haptics->submit();
    if (!self)
        co_return;
    co_await container->notifier(canvasControllerProvider(sessionId)).setDecision(decided);
    if (!self)
        co_return;
    m_step = Step::nextAction;
    m_actionError.reset();
    if (decided == Decision::park && !m_dueDate)
        m_dueDate = defaultReopenDate(clock().now());
    enterStepper(decided);
    stateChanged();
}

void SummaryScreen::enterStepper(std::optional<Decision> decided)
{
    m_page = 0;
    m_editing.reset();
    if (!isBuildOrTest(decided))
        return;
    const NextAction current = currentAction();
    const auto allInsights = m_container->read(allInsightsProvider);
    const QString owner =
        lastCommittedOwner(allInsights.valueOrNull() ? *allInsights.valueOrNull() : QList<Insight>(), m_sessionId);
    const NextAction proposal = prefillCloseAction(current, m_answers, opportunity(), decided, owner, clock().now());
    if (current.owner().trimmed().isEmpty()) {
        m_texts[ActionField::owner] = proposal.owner();
        (owner.isEmpty() ? m_defaulted : m_prefilled).insert(ActionField::owner);
    }
    if (!current.dueDate() && proposal.dueDate()) {
        m_dueDate = proposal.dueDate();
        m_defaulted.insert(ActionField::dueDate);
    }
    const std::pair<ActionField, QString> proposed[] = {
        {ActionField::experiment, proposal.experiment()}, {ActionField::metric, proposal.metric()},
        {ActionField::preMortem, proposal.preMortem()},   {ActionField::aiRole, proposal.aiRole()},
        {ActionField::exampleIo, proposal.exampleIo()},
    };
    for (const auto& [field, value] : proposed) {
        if (text(field).trimmed().isEmpty() && !value.trimmed().isEmpty()) {
            m_texts[field] = value;
            m_prefilled.insert(field);
        }
    }
    m_buildPages = closePages(decided, currentAction());
}

void SummaryScreen::next()
{
    const std::optional<Decision> decided = decision();
    const bool buildOrTest = isBuildOrTest(decided);
    const QList<ActionField> pages = buildOrTest ? m_buildPages : fields(decided);
    if (buildOrTest && !m_editing && m_page >= pages.size()) {
        run("save next action", [](SummaryScreen& s) { return s.saveAction(); });
        return;
    }
    if (pages.isEmpty() && !m_editing)
        return;
    const ActionField field = m_editing ? *m_editing : pages[std::clamp<int>(m_page, 0, int(pages.size()) - 1)];
    if (std::optional<QString> message = fieldBlocker(decided, field, currentAction())) {
        m_actionError = std::move(message);
        stateChanged();
        return;
    }
    if (!m_editing) {
        if (!buildOrTest && m_page >= pages.size() - 1) {
            run("save next action", [](SummaryScreen& s) { return s.saveAction(); });
            return;
        }
        m_actionError.reset();
        ++m_page;
    } else {
        m_editing.reset();
        m_actionError.reset();
        m_page = int(m_buildPages.size());
    }
    stateChanged();
}

void SummaryScreen::previous()
{
    m_actionError.reset();
    if (m_editing)
        m_editing.reset();
    else if (m_page <= 0)
        m_step = Step::decision;
    else
        --m_page;
    stateChanged();
}

QCoro::Task<> SummaryScreen::saveAction()
{
    const std::optional<Decision> decided = decision();
    const bool hasAssumptions = !assumptions().isEmpty();
    const NextAction action = currentAction();
    if (const std::optional<QString> message = nextActionBlocker(decided, action, hasAssumptions)) {
        const std::optional<ActionField> first = firstBlockedField(decided, action, hasAssumptions);
        const std::optional<QString> fieldMessage = first ? fieldBlocker(decided, *first, action) : std::nullopt;
        m_actionError = fieldMessage ? fieldMessage : message;
        if (first) {
            if (isBuildOrTest(decided))
                m_editing = *first;
            else
                m_page = std::max<int>(0, int(fields(decided).indexOf(*first)));
        }
        stateChanged();
        co_return;
    }
    QPointer<SummaryScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    m_actionError.reset();
    stateChanged();
    const std::shared_ptr<SessionRepository> repository = container->read(sessionRepositoryProvider);
    co_await saveNextAction(*repository, sessionId, action, clock());
    if (!self)
        co_return;
    if (isBuildOrTest(decided)) {
        co_await fillCanvasFromAction();
        if (!self)
            co_return;
    }
    if (m_draftOpen) {
        co_await saveDraft();
        if (!self)
            co_return;
    }
    const bool toPlan = isBuildOrTest(decided);
    m_showPlanReveal = toPlan && !Motion::reduced(this);
    goToStep(toPlan ? Step::plan : Step::bridge);
}

QCoro::Task<> SummaryScreen::fillCanvasFromAction()
{
    const std::optional<Opportunity> canvas = opportunity();
    if (!canvas)
        co_return;
    QList<PromptInputSeed> seeds = promptSeeds(*canvas);
    const QString ai = text(ActionField::aiRole);
    if (!promptInputBlocker(PromptInput::aiRole, ai) && ai.trimmed() != canvas->aiRole().trimmed()) {
        auto it = std::find_if(seeds.begin(), seeds.end(),
                               [](const PromptInputSeed& seed) { return seed.input == PromptInput::aiRole; });
        if (it != seeds.end()) {
            it->value = ai;
        } else {
            auto at = std::find_if(seeds.begin(), seeds.end(),
                                   [](const PromptInputSeed& seed) { return seed.input > PromptInput::aiRole; });
            seeds.insert(at, PromptInputSeed{PromptInput::aiRole, ai});
        }
    }
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    for (const PromptInputSeed& seed : seeds)
        co_await container->notifier(canvasControllerProvider(sessionId)).setField(valueName(seed.input), seed.value);
}

void SummaryScreen::continueFromPlan()
{
    goToStep(Step::bridge);
}

void SummaryScreen::continueFromBridge()
{
    goToStep(Step::summary);
}

void SummaryScreen::goToStep(Step step)
{
    const std::optional<Step> landed = landing(step);
    if (!landed) {
        // Nothing after this point has a view here: the close-out stays open.
        run("leave for later", [](SummaryScreen& s) { return s.leaveForLater(); });
        return;
    }
    if (*landed == Step::summary && m_views.prepareSummary)
        m_views.prepareSummary(*this);
    m_step = *landed;
    stateChanged();
}

// --- The close draft -----------------------------------------------------------------

QCoro::Task<> SummaryScreen::writeDraft(bool open)
{
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const std::shared_ptr<SessionRepository> repository = container->read(sessionRepositoryProvider);
    co_await saveCloseDraft(*repository, sessionId, CloseDraft(currentAction(), m_bridgeText, open), clock());
}

QCoro::Task<> SummaryScreen::saveDraft()
{
    m_draftOpen = true;
    co_await writeDraft(true);
}

QCoro::Task<> SummaryScreen::finishDraft()
{
    if (!m_draftOpen)
        co_return;
    m_draftOpen = false;
    co_await writeDraft(false);
}

// --- Ways out ----------------------------------------------------------------------------

QCoro::Task<> SummaryScreen::close()
{
    // One way out at a time: a second press while a dialog or a write runs
    // does nothing.
    if (m_closing)
        co_return;
    m_closing = true;
    QPointer<SummaryScreen> self(this);
    std::exception_ptr failure;
    try {
        switch (m_step) {
        case Step::summary:
            if (!missingInputs().isEmpty()) {
                co_await leaveForLater();
            } else {
                const bool ready = m_views.summaryReadyToLeave ? co_await m_views.summaryReadyToLeave(*this) : true;
                if (ready && self) {
                    co_await finishDraft();
                    if (self)
                        goHome();
                }
            }
            break;
        case Step::bridge:
        case Step::plan: co_await closeFromBridge(); break;
        case Step::nextAction: co_await leaveForLater(); break;
        case Step::decision: {
            const std::optional<ExitChoice> choice = co_await showCloseExitDialog(this);
            if (!self || !choice)
                break;
            if (*choice == ExitChoice::park)
                co_await parkFromExit();
            else
                co_await leaveForLater();
            break;
        }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self)
        m_closing = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SummaryScreen::leaveForLater()
{
    QPointer<SummaryScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    if (m_step == Step::summary && m_focusedPromptInput && !m_promptInputText.trimmed().isEmpty()) {
        co_await container->notifier(canvasControllerProvider(sessionId))
            .setField(valueName(*m_focusedPromptInput), m_promptInputText);
        if (!self)
            co_return;
    }
    co_await saveDraft();
    if (!self)
        co_return;
    goHome();
}

QCoro::Task<> SummaryScreen::parkFromExit()
{
    QPointer<SummaryScreen> self(this);
    co_await chooseDecision(Decision::park);
    if (!self)
        co_return;
    co_await saveDraft();
}

QCoro::Task<> SummaryScreen::closeFromBridge()
{
    QPointer<SummaryScreen> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const DeckId deck = mostExercisedDeck(m_answers);
    const std::optional<BridgeExitResult> result = co_await showBridgeExitDialog(this, deck, m_bridgeText);
    if (!self || !result)
        co_return;
    m_bridgeText = result->line;
    stateChanged();
    if (result->later) {
        co_await leaveForLater();
        co_return;
    }
    const std::shared_ptr<SessionRepository> repository = container->read(sessionRepositoryProvider);
    co_await saveSessionBridge(*repository, deck, sessionId, result->line, clock());
    if (!self)
        co_return;
    if (!missingInputs().isEmpty())
        co_await saveDraft();
    else
        co_await finishDraft();
    if (!self)
        co_return;
    goHome();
}

void SummaryScreen::goHome()
{
    AppNavigation::goHome(this);
}

void SummaryScreen::run(const char* what, std::function<QCoro::Task<>(SummaryScreen&)> action)
{
    [](QPointer<SummaryScreen> screen, QString what, std::function<QCoro::Task<>(SummaryScreen&)> action)
        -> QCoro::Task<> {
        if (!screen)
            co_return;
        try {
            co_await action(*screen);
        } catch (...) {
            qDebug().noquote() << what + QStringLiteral(" failed:") << qm::errorText(std::current_exception());
            if (screen)
                showSnackBar(screen, FailureTexts::saveFailed());
        }
    }(QPointer<SummaryScreen>(this), QString::fromUtf8(what), std::move(action));
}

void SummaryScreen::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool escape = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool altLeft = event->key() == Qt::Key_Left && modifiers == Qt::AltModifier;
    if (escape || altLeft) {
        event->accept();
        run("close", [](SummaryScreen& s) { return s.close(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- The body ----------------------------------------------------------------------------

void SummaryScreen::stateChanged()
{
    refreshBody();
    emit changed();
}

QWidget* SummaryScreen::buildStepView(Step step)
{
    switch (step) {
    case Step::decision: {
        auto* view = new DecisionStep(decision(), [this](Decision chosen) {
            run("choose decision", [chosen](SummaryScreen& s) { return s.chooseDecision(chosen); });
        });
        connect(this, &SummaryScreen::changed, view, [this, view] { view->setCurrent(decision()); });
        return view;
    }
    case Step::nextAction: return new ActionStepper(*this);
    case Step::plan: return m_views.plan(*this);
    case Step::bridge: return m_views.bridge(*this);
    case Step::summary: return m_views.summary(*this);
    }
    return nullptr;
}

void SummaryScreen::refreshBody()
{
    BodyKind kind = BodyKind::loading;
    if (m_canvas.hasData())
        kind = BodyKind::step;
    else if (m_canvas.hasError() && !m_canvas.isLoading())
        kind = BodyKind::error;
    if (kind == m_bodyKind && (kind != BodyKind::step || m_viewStep == m_step))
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
    case BodyKind::error:
        body = new ErrorStateView(QStringLiteral("Could not load this session"), m_canvas.error(), [this] {
            run("reload canvas", [](SummaryScreen& s) -> QCoro::Task<> {
                co_await s.container().notifier(canvasControllerProvider(s.sessionId())).reload();
            });
        });
        body->setObjectName(QStringLiteral("summary_error"));
        break;
    case BodyKind::step:
    case BodyKind::none: body = buildStepView(m_step); break;
    }
    m_bodyKind = kind;
    m_viewStep = kind == BodyKind::step ? std::optional<Step>(m_step) : std::nullopt;
    m_stepView = kind == BodyKind::step ? body : nullptr;
    // The old view goes with setBody (later); it hears no more changes.
    if (QWidget* old = m_scaffold->body()) {
        disconnect(this, nullptr, old, nullptr);
        old->hide();
    }
    m_scaffold->setBody(body);
}

} // namespace qm
