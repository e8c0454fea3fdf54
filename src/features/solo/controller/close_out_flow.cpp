#include "features/solo/controller/close_out_flow.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "core/widgets/failure_texts.h"
#include "data/providers/local_data_providers.h"
#include "features/canvas/canvas_controller.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/closeout/bridge_line_store.h"
#include "features/closeout/check_in.h"
#include "features/closeout/next_action_rules.h"
#include "features/closeout/next_action_store.h"
#include "features/summary/markdown_export.h"
#include "features/summary/summary_providers.h"
#include "features/summary/summary_store.h"

#include "qm/date_utils.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace qm {

QString valueName(CloseOutFlow::Step step)
{
    switch (step) {
    case CloseOutFlow::Step::decision: return QStringLiteral("decision");
    case CloseOutFlow::Step::nextAction: return QStringLiteral("nextAction");
    case CloseOutFlow::Step::plan: return QStringLiteral("plan");
    case CloseOutFlow::Step::bridge: return QStringLiteral("bridge");
    case CloseOutFlow::Step::summary: return QStringLiteral("summary");
    }
    return {};
}

CloseOutFlow::CloseOutFlow(qm::ProviderContainer& container, QString sessionId, Steps steps, QObject* parent)
    : QObject(parent)
    , m_container(&container)
    , m_sessionId(std::move(sessionId))
    , m_steps(std::move(steps))
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
}

CloseOutFlow::~CloseOutFlow() = default;

const qm::Clock& CloseOutFlow::clock() const
{
    return *m_container->read(clockProvider);
}

// --- Watching ------------------------------------------------------------------

void CloseOutFlow::render(qm::WidgetRef& ref)
{
    const auto session = ref.watch(sessionByIdProvider(m_sessionId));
    m_session = session.valueOrNull() ? *session.valueOrNull() : std::nullopt;
    if (!m_known) {
        // The canvas controller stores a blank canvas for any id it opens.
        const std::optional<bool> known = watchCanvasOwner(ref, m_sessionId);
        m_unknown = known == false;
        if (!known || !*known) {
            emit changed();
            return;
        }
        m_known = true;
    }
    m_canvas = ref.watch(canvasControllerProvider(m_sessionId));
    m_storedAction = ref.watch(nextActionProvider(m_sessionId));
    const auto insights = ref.watch(insightsForSessionProvider(m_sessionId));
    m_insights = insights.valueOrNull() ? *insights.valueOrNull() : QList<Insight>();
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
            // After this pass, once: the watched values are all in place.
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
    emit changed();
}
void CloseOutFlow::hydrate(const NextAction& action)
{
    if (m_actionHydrated)
        return;
    m_actionHydrated = true;
    apply(action);
}

void CloseOutFlow::apply(const NextAction& action)
{
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.kind == ActionPageKind::text)
            m_texts[spec.field] = action.fields().*spec.text;
    }
    m_confidence = action.confidence();
    m_basis = action.basis();
    m_killedBy = action.killedBy();
    m_dueDate = action.dueDate();
}

void CloseOutFlow::resume(const CloseDraft& draft, const NextAction& stored, const QString& storedBridge)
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
        if (*landed == Step::summary)
            prepareSummary();
        m_step = *landed;
    }
    emit changed();
}

// --- Derived ---------------------------------------------------------------------

QString CloseOutFlow::text(ActionField field) const
{
    return m_texts.value(field);
}

NextAction CloseOutFlow::currentAction() const
{
    NextAction::Fields f;
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.kind == ActionPageKind::text)
            f.*spec.text = text(spec.field);
    }
    f.dueDate = m_dueDate;
    f.confidence = m_confidence;
    f.basis = m_basis;
    f.killedBy = m_killedBy;
    return NextAction(std::move(f));
}

std::optional<Opportunity> CloseOutFlow::opportunity() const
{
    const qm::AsyncValue<Opportunity> canvas = m_container->read(canvasControllerProvider(m_sessionId));
    if (const Opportunity* value = canvas.valueOrNull())
        return *value;
    return std::nullopt;
}

std::optional<Decision> CloseOutFlow::decision() const
{
    const std::optional<Opportunity> canvas = opportunity();
    return canvas ? canvas->decision() : std::nullopt;
}

QList<Answer> CloseOutFlow::assumptions() const
{
    const auto answers = m_container->read(answersForSessionProvider(m_sessionId));
    return answers.valueOrNull() ? taggedAssumptions(*answers.valueOrNull()) : QList<Answer>();
}

QList<ActionField> CloseOutFlow::fields(std::optional<Decision> decision) const
{
    return actionFieldsFor(decision, !assumptions().isEmpty());
}

QList<PromptInput> CloseOutFlow::missingInputs() const
{
    const std::optional<Opportunity> canvas = opportunity();
    if (!canvas || !isBuildOrTest(canvas->decision()))
        return {};
    return missingPromptInputs(*canvas);
}

QList<PromptInputSeed> CloseOutFlow::promptSeeds(const Opportunity& canvas) const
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

bool CloseOutFlow::hasStep(Step step) const
{
    switch (step) {
    case Step::decision:
    case Step::nextAction: return true;
    case Step::plan: return m_steps.plan;
    case Step::bridge: return m_steps.bridge;
    case Step::summary: return m_steps.summary;
    }
    return false;
}

std::optional<CloseOutFlow::Step> CloseOutFlow::landing(Step step) const
{
    for (int s = int(step); s <= int(Step::summary); ++s) {
        if (hasStep(Step(s)))
            return Step(s);
    }
    return std::nullopt;
}

// --- Edits -----------------------------------------------------------------------

void CloseOutFlow::setText(ActionField field, const QString& text)
{
    if (m_texts.value(field) == text)
        return;
    m_texts[field] = text;
    m_actionError.reset();
    emit changed();
}

void CloseOutFlow::setConfidence(int value)
{
    m_confidence = value;
    m_actionError.reset();
    emit changed();
}

void CloseOutFlow::setBasis(const QString& basis)
{
    m_basis = basis;
    m_actionError.reset();
    emit changed();
}

void CloseOutFlow::setKilledBy(const QString& value)
{
    m_killedBy = value;
    m_actionError.reset();
    emit changed();
}

void CloseOutFlow::setPickedDue(QDate day)
{
    m_dueDate = qm::Instant::local(day.year(), day.month(), day.day());
    m_actionError.reset();
    emit changed();
}

void CloseOutFlow::clearDueDate()
{
    m_dueDate.reset();
    emit changed();
}

CloseOutFlow::DueRange CloseOutFlow::dueRange() const
{
    const QDate today = localDate(clock().now());
    DueRange range;
    range.today = today;
    range.first = today.addDays(-1);
    range.last = today.addDays(365);
    // A stored date outside the offered days opens on the nearest one.
    const QDate wanted = m_dueDate ? localDate(*m_dueDate) : today.addDays(7);
    range.initial = std::clamp(wanted, range.first, range.last);
    return range;
}

void CloseOutFlow::reveal(ActionField field)
{
    m_revealedExamples.insert(field);
    emit changed();
}

void CloseOutFlow::edit(ActionField field)
{
    m_editing = field;
    m_actionError.reset();
    emit changed();
}

void CloseOutFlow::setShowPlanReveal(bool show)
{
    m_showPlanReveal = show;
    emit changed();
}

void CloseOutFlow::setBridgeText(const QString& text)
{
    m_bridgeText = text;
}

void CloseOutFlow::setBridgeError(std::optional<QString> error)
{
    m_bridgeError = std::move(error);
    emit changed();
}

// --- The decision and the stepper ----------------------------------------------------

QCoro::Task<> CloseOutFlow::chooseDecision(Decision decided)
{
    QPointer<CloseOutFlow> self(this);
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
    emit changed();
}

void CloseOutFlow::enterStepper(std::optional<Decision> decided)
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

void CloseOutFlow::next()
{
    const std::optional<Decision> decided = decision();
    const bool buildOrTest = isBuildOrTest(decided);
    const QList<ActionField> pages = buildOrTest ? m_buildPages : fields(decided);
    if (buildOrTest && !m_editing && m_page >= pages.size()) {
        run("save next action", [](CloseOutFlow& s) { return s.saveAction(); });
        return;
    }
    if (pages.isEmpty() && !m_editing)
        return;
    const ActionField field = m_editing ? *m_editing : pages[std::clamp<int>(m_page, 0, int(pages.size()) - 1)];
    if (std::optional<QString> message = fieldBlocker(decided, field, currentAction())) {
        m_actionError = std::move(message);
        emit changed();
        return;
    }
    if (!m_editing) {
        if (!buildOrTest && m_page >= pages.size() - 1) {
            run("save next action", [](CloseOutFlow& s) { return s.saveAction(); });
            return;
        }
        m_actionError.reset();
        ++m_page;
    } else {
        m_editing.reset();
        m_actionError.reset();
        m_page = int(m_buildPages.size());
    }
    emit changed();
}

void CloseOutFlow::previous()
{
    m_actionError.reset();
    if (m_editing)
        m_editing.reset();
    else if (m_page <= 0)
        m_step = Step::decision;
    else
        --m_page;
    emit changed();
}

QCoro::Task<> CloseOutFlow::saveAction()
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
        emit changed();
        co_return;
    }
    QPointer<CloseOutFlow> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    m_actionError.reset();
    emit changed();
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
    m_showPlanReveal = toPlan && !(m_asks.reducedMotion && m_asks.reducedMotion());
    goToStep(toPlan ? Step::plan : Step::bridge);
}

QCoro::Task<> CloseOutFlow::fillCanvasFromAction()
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

void CloseOutFlow::continueFromPlan()
{
    goToStep(Step::bridge);
}

void CloseOutFlow::goToStep(Step step)
{
    const std::optional<Step> landed = landing(step);
    if (!landed) {
        // Nothing after this point has a view here: the close-out stays open.
        run("leave for later", [](CloseOutFlow& s) { return s.leaveForLater(); });
        return;
    }
    if (*landed == Step::summary)
        prepareSummary();
    m_step = *landed;
    emit changed();
}

// --- The close draft -----------------------------------------------------------------

QCoro::Task<> CloseOutFlow::writeDraft(bool open)
{
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const std::shared_ptr<SessionRepository> repository = container->read(sessionRepositoryProvider);
    co_await saveCloseDraft(*repository, sessionId, CloseDraft(currentAction(), m_bridgeText, open), clock());
}

QCoro::Task<> CloseOutFlow::saveDraft()
{
    m_draftOpen = true;
    co_await writeDraft(true);
}

QCoro::Task<> CloseOutFlow::finishDraft()
{
    if (!m_draftOpen)
        co_return;
    m_draftOpen = false;
    co_await writeDraft(false);
}

// --- Ways out ----------------------------------------------------------------------------

QCoro::Task<> CloseOutFlow::close()
{
    // One way out at a time: a second press while a dialog or a write runs
    // does nothing.
    const UserAction leave = [this] { return closeFromStep(); };
    co_await m_closing.run(QStringLiteral("close"), leave, failureReport());
}

QCoro::Task<> CloseOutFlow::closeFromStep()
{
    QPointer<CloseOutFlow> self(this);
    switch (m_step) {
    case Step::summary:
        if (!missingInputs().isEmpty()) {
            co_await leaveForLater();
        } else {
            const bool ready = co_await summaryReadyToLeave();
            if (ready && self) {
                co_await finishDraft();
                if (self)
                    emit leave();
            }
        }
        break;
    case Step::bridge:
    case Step::plan: co_await closeFromBridge(); break;
    case Step::nextAction: co_await leaveForLater(); break;
    case Step::decision: {
        // Not asked in a conditional expression: GCC 12 destroys the
        // temporaries of a co_await there twice.
        std::optional<ExitChoice> choice;
        if (m_asks.exitChoice)
            choice = co_await m_asks.exitChoice();
        if (!self || !choice)
            break;
        if (*choice == ExitChoice::park)
            co_await parkFromExit();
        else
            co_await leaveForLater();
        break;
    }
    }
}

QCoro::Task<> CloseOutFlow::leaveForLater()
{
    QPointer<CloseOutFlow> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    if (m_step == Step::summary && m_prompt.focusedInput() && !m_prompt.inputText().trimmed().isEmpty()) {
        // What is typed into the asked input is kept in the canvas.
        const QString field = valueName(*m_prompt.focusedInput());
        const QString typed = m_prompt.inputText();
        co_await container->notifier(canvasControllerProvider(sessionId)).setField(field, typed);
        if (!self)
            co_return;
    }
    co_await saveDraft();
    if (!self)
        co_return;
    emit leave();
}

QCoro::Task<> CloseOutFlow::parkFromExit()
{
    QPointer<CloseOutFlow> self(this);
    co_await chooseDecision(Decision::park);
    if (!self)
        co_return;
    co_await saveDraft();
}

QCoro::Task<> CloseOutFlow::closeFromBridge()
{
    QPointer<CloseOutFlow> self(this);
    qm::ProviderContainer* container = m_container;
    const QString sessionId = m_sessionId;
    const DeckId deck = mostExercisedDeck(m_answers);
    std::optional<BridgeExit> result;
    if (m_asks.bridgeExit)
        result = co_await m_asks.bridgeExit(deck, m_bridgeText);
    if (!self || !result)
        co_return;
    m_bridgeText = result->line;
    emit changed();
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
    emit leave();
}


// --- The bridge line -----------------------------------------------------------------------

QCoro::Task<> CloseOutFlow::saveBridge(DeckId deck)
{
    const QString line = m_bridgeText;
    if (std::optional<QString> message = bridgeBlocker(line)) {
        setBridgeError(std::move(message));
        co_return;
    }
    QPointer<CloseOutFlow> self(this);
    qm::ProviderContainer* container = m_container;
    const std::shared_ptr<SessionRepository> repository = container->read(sessionRepositoryProvider);
    co_await saveSessionBridge(*repository, deck, m_sessionId, line, clock());
    if (!self)
        co_return;
    // With prompt inputs still missing the draft stays open until the last
    // one is saved on the summary.
    if (missingInputs().isEmpty()) {
        co_await finishDraft();
        if (!self)
            co_return;
    }
    const std::shared_ptr<HapticService> haptics = container->read(hapticServiceProvider);
    co_await haptics->finalReveal();
    if (!self)
        co_return;
    m_bridgeError.reset();
    goToStep(Step::summary);
}

// --- The summary ------------------------------------------------------------------------------

void CloseOutFlow::prepareSummary()
{
    if (m_steps.prepareSummary)
        m_steps.prepareSummary(*this);
    else
        m_prompt.prepareInput();
}

QCoro::Task<bool> CloseOutFlow::summaryReadyToLeave()
{
    if (m_steps.summaryReadyToLeave)
        co_return co_await m_steps.summaryReadyToLeave(*this);
    co_return co_await m_prompt.readyToLeave();
}

QString CloseOutFlow::markdown(const Opportunity& canvas, const QList<Insight>& insights) const
{
    OpportunityMarkdownOptions options;
    options.insights = insights;
    options.session = m_session;
    return buildOpportunityMarkdown(currentAction(), canvas, clock().now(), options);
}

// --- Running actions -------------------------------------------------------------------------------

FailureReport CloseOutFlow::failureReport()
{
    return [this](const std::exception_ptr&) { emit failed(FailureTexts::saveFailed()); };
}

void CloseOutFlow::run(const char* what, std::function<QCoro::Task<>(CloseOutFlow&)> action)
{
    startUserAction<CloseOutFlow>(this, QString::fromUtf8(what), std::move(action), failureReport());
}

} // namespace qm
