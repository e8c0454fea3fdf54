/*
 * Drives a session's close-out from the decision to the summary, holding its edits, its current
 * step and its stored records in one state. build() watches the records and actions read them
 * again through current(); both paths end in settled(), which fills in whatever stored values have
 * arrived since. Actions edit a copy of the state and publish it, and those that go on using the
 * flow after an await check mounted() first. Moves to a later step pass through landing(), which
 * skips steps the key has no view for. An open close draft marks an unfinished close-out, and
 * resumed() picks it up on the next visit.
 */
#include "features/solo/controller/close_out_flow.h"

#include "core/services/haptic_service.h"
#include "core/services/settings_providers.h"
#include "data/local/reserved_records.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/canvas/canvas_controller.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/bridge_line_rules.h"
#include "features/closeout/bridge_line_store.h"
#include "features/closeout/next_action_rules.h"
#include "features/closeout/next_action_store.h"
#include "features/closeout/prompt_record.h"
#include "features/solo/controller/close_out_prompt.h"
#include "features/summary/markdown_export.h"
#include "features/summary/summary_providers.h"
#include "features/summary/summary_store.h"

#include "qm/date_utils.h"

#include <algorithm>

namespace qm {

namespace {

// The records a close-out shows, through get (a watch in the build, a read
// in an action).
template <typename Get>
void takeRecords(CloseOutState& s, const Get& get)
{
    // One list serves both the build and the actions, so a record added here is watched and reread
    // alike. Reading canvasControllerProvider opens the canvas controller, so call this only once
    // the state is known.
    s.canvas = get(canvasControllerProvider(s.sessionId));
    s.storedAction = get(nextActionProvider(s.sessionId));
    s.insightRecords = get(insightsForSessionProvider(s.sessionId));
    s.answerRecords = get(answersForSessionProvider(s.sessionId));
    s.storedBridge = get(sessionBridgeProvider(s.sessionId));
    s.storedDraft = get(closeDraftProvider(s.sessionId));
    const auto allInsights = get(allInsightsProvider);
    s.lastOwner = lastCommittedOwner(allInsights.valueOrNull() ? *allInsights.valueOrNull() : QList<Insight>(),
                                     s.sessionId);
}

void applyAction(CloseOutState& s, const NextAction& action)
{
    // Only text specs are copied through their member pointer; the other values are taken one by
    // one below. Everything already in the state is overwritten, so this belongs to the first fill
    // and to resuming, not to ordinary publishing.
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.kind == ActionPageKind::text)
            s.texts[spec.field] = action.fields().*spec.text;
    }
    s.confidence = action.confidence();
    s.basis = action.basis();
    s.killedBy = action.killedBy();
    s.dueDate = action.dueDate();
}

} // namespace

CloseOutFlow::CloseOutFlow(CloseOutKey key) : m_key(std::move(key)) {}

const qm::Clock& CloseOutFlow::clock() const
{
    return *ref().read(clockProvider);
}

// --- Watching and publishing ----------------------------------------------------------

CloseOutState CloseOutFlow::build(qm::Ref& ref)
{
    // Rebuilds happen whenever a watched record changes, so they carry on from the published state
    // and keep unsaved edits.
    CloseOutState s = m_built ? state() : CloseOutState{.sessionId = m_key.sessionId};
    m_built = true;
    const auto session = ref.watch(sessionByIdProvider(s.sessionId));
    s.session = session.valueOrNull() ? *session.valueOrNull() : std::nullopt;
    if (!s.known) {
        // The canvas controller stores a blank canvas for any id it opens:
        // it is opened only for an id that names a session or a canvas.
        const auto stored = ref.watch(opportunityForSessionProvider(s.sessionId));
        if (session.isLoading() || stored.isLoading())
            return s;
        // Both loads must have succeeded and come back empty before the id counts as unknown. If
        // the session load fails and no canvas is found, noSession is false and the close-out
        // still opens. Once known is set, this check is not repeated.
        const bool noSession = session.hasData() && !*session.valueOrNull();
        const bool noCanvas = stored.hasData() && !*stored.valueOrNull();
        s.unknown = noSession && noCanvas;
        if (s.unknown)
            return s;
        s.known = true;
    }
    takeRecords(s, [&ref](const auto& provider) { return ref.watch(provider); });
    return settled(std::move(s));
}

CloseOutState CloseOutFlow::current() const
{
    // The records in the published state can be older than what an action has just written, so
    // they are read again here. Before the id is known nothing is read, which keeps the canvas
    // controller from being opened too early.
    CloseOutState s = state();
    if (s.known)
        takeRecords(s, [access = ref()](const auto& provider) { return access.read(provider); });
    return s;
}

void CloseOutFlow::publish(CloseOutState next)
{
    setState(settled(std::move(next)));
}

CloseOutState CloseOutFlow::settled(CloseOutState s) const
{
    // Runs on every build and publish, so each fill has a flag that lets it happen once; without
    // it a later publish would put the stored text back over the user's edits. The order matters:
    // the stored action is applied before a draft may replace it, and resuming may move to the
    // summary, which the prompt fill below then sees in the same call.
    if (s.storedBridge.hasData() && !s.bridgeSeeded) {
        s.bridgeSeeded = true;
        s.bridgeText = s.storedBridge.value();
    }
    if (!s.actionHydrated && s.canvas.hasData() && s.storedAction.hasData()) {
        s.actionHydrated = true;
        applyAction(s, s.storedAction.value());
    }
    // The answers only have to finish loading, not succeed, so a failed read does not block
    // resuming. The other four records are needed with data, since resumed() takes their values
    // directly.
    if (!s.resumeChecked && s.storedDraft.hasData() && s.storedAction.hasData() && s.storedBridge.hasData()
        && s.canvas.hasData() && !s.answerRecords.isLoading()) {
        s.resumeChecked = true;
        if (const std::optional<CloseDraft> open = s.storedDraft.value())
            s = resumed(std::move(s), *open);
    }
    // The editor is filled once, from the stored records: it waits until the
    // session's insights have been read, so a saved prompt is never hidden
    // behind the composed one.
    const std::optional<Opportunity> canvas = s.opportunity();
    // Missing inputs hold the prompt back, so it is composed only after the last one has been
    // saved.
    if (s.step == Step::summary && !s.prompt.hydrated && canvas && isBuildOrTest(canvas->decision())
        && s.missingInputs().isEmpty() && s.insightRecords.hasData()) {
        const QList<Insight> insights = s.insights();
        s = withPromptHydrated(std::move(s), *canvas, insights);
    }
    return s;
}

CloseOutState CloseOutFlow::resumed(CloseOutState s, const CloseDraft& draft) const
{
    const std::optional<Decision> decided = s.decision();
    if (!decided)
        return s;
    const NextAction stored = s.storedAction.value();
    const bool hasAssumptions = !s.assumptions().isEmpty();
    // A stored action counts as complete only if it is not empty and passes the same check as
    // saveAction(). A complete action with a blank stored bridge aims at the bridge, and one with
    // a bridge aims at the summary. An incomplete action goes back to the next action.
    const bool complete = !stored.isEmpty() && !nextActionBlocker(decided, stored, hasAssumptions);
    Step target = Step::nextAction;
    if (complete)
        target = s.storedBridge.value().trimmed().isEmpty() ? Step::bridge : Step::summary;
    const std::optional<Step> landed = target == Step::nextAction ? std::optional<Step>(target) : landing(target);
    // What is left after the next action has no view in this build: there is
    // nothing to resume here.
    if (!landed)
        return s;
    // State changes start only here, after the early returns, so a draft that cannot be resumed
    // leaves the fields as they were. For an incomplete action the draft holds the newer entries;
    // for a complete one the stored action wins.
    s.draftOpen = true;
    applyAction(s, complete ? stored : draft.action());
    // The draft's line fills a blank only, so a bridge that was stored in its own record is kept.
    if (s.bridgeText.trimmed().isEmpty())
        s.bridgeText = draft.bridge();
    s.step = *landed;
    if (*landed == Step::nextAction) {
        // withStepper() sets the page to 0, so the jump to the first blocked field has to follow
        // it. If that field is third in the list, indexOf gives 2 and the page becomes 2.
        s = withStepper(std::move(s), decided);
        if (!isBuildOrTest(decided)) {
            if (const auto first = firstBlockedField(decided, s.currentAction(), hasAssumptions)) {
                const int at = s.fields(decided).indexOf(*first);
                if (at >= 0)
                    s.page = at;
            }
        }
    } else if (*landed == Step::summary) {
        s = withInputPrepared(std::move(s));
    }
    return s;
}

// Starts the next-action pages from the beginning and, for BUILD and TEST, proposes values for
// fields still blank. What the user has entered is not replaced.
CloseOutState CloseOutFlow::withStepper(CloseOutState s, std::optional<Decision> decided) const
{
    s.page = 0;
    s.editing.reset();
    if (!isBuildOrTest(decided))
        return s;
    const NextAction current = s.currentAction();
    const NextAction proposal =
        prefillCloseAction(current, s.answers(), s.opportunity(), decided, s.lastOwner, clock().now());
    if (current.owner().trimmed().isEmpty()) {
        // An owner is recorded as prefilled when an earlier one was found in the insights, and as
        // defaulted when there was none to draw on.
        s.texts[ActionField::owner] = proposal.owner();
        (s.lastOwner.isEmpty() ? s.defaulted : s.prefilled).insert(ActionField::owner);
    }
    if (!current.dueDate() && proposal.dueDate()) {
        s.dueDate = proposal.dueDate();
        s.defaulted.insert(ActionField::dueDate);
    }
    const std::pair<ActionField, QString> proposed[] = {
        {ActionField::experiment, proposal.experiment()}, {ActionField::metric, proposal.metric()},
        {ActionField::preMortem, proposal.preMortem()},   {ActionField::aiRole, proposal.aiRole()},
        {ActionField::exampleIo, proposal.exampleIo()},
    };
    for (const auto& [field, value] : proposed) {
        // A proposal that is itself blank is skipped, so prefilled names only fields that really
        // received a value.
        if (s.text(field).trimmed().isEmpty() && !value.trimmed().isEmpty()) {
            s.texts[field] = value;
            s.prefilled.insert(field);
        }
    }
    // Computed last, from the action with the proposals already in it. The list is then kept in
    // the state and is not worked out again as the user types.
    s.buildPages = closePages(decided, s.currentAction());
    return s;
}

bool CloseOutFlow::hasStep(Step step) const
{
    switch (step) {
    case Step::decision:
    case Step::nextAction: return true;
    case Step::plan: return m_key.steps.plan;
    case Step::bridge: return m_key.steps.bridge;
    case Step::summary: return m_key.steps.summary;
    }
    return false;
}

std::optional<CloseOutFlow::Step> CloseOutFlow::landing(Step step) const
{
    // Searches forward only and relies on the enum values following the order of the steps, with
    // summary last. If bridge has no view but summary does, asking for bridge lands on summary; if
    // neither has one, the result is empty and the caller decides what to do.
    for (int s = int(step); s <= int(Step::summary); ++s) {
        if (hasStep(Step(s)))
            return Step(s);
    }
    return std::nullopt;
}

// --- Derived -----------------------------------------------------------------------

CloseOutFlow::DueRange CloseOutFlow::dueRange() const
{
    const QDate today = localDate(clock().now());
    DueRange range;
    range.today = today;
    // The offered days run from yesterday to 365 days ahead, and without a stored date the start
    // is a week from today. A date stored ten days ago is clamped to yesterday. The clamp keeps
    // the initial day within first and last.
    range.first = today.addDays(-1);
    range.last = today.addDays(365);
    // A stored date outside the offered days opens on the nearest one.
    const std::optional<qm::Instant> due = state().dueDate;
    const QDate wanted = due ? localDate(*due) : today.addDays(7);
    range.initial = std::clamp(wanted, range.first, range.last);
    return range;
}

QString CloseOutFlow::markdown() const
{
    const CloseOutState s = current();
    OpportunityMarkdownOptions options;
    options.insights = s.insights();
    options.session = s.session;
    return buildOpportunityMarkdown(s.currentAction(), s.opportunity().value_or(Opportunity()), clock().now(), options);
}

// --- Edits -----------------------------------------------------------------------

void CloseOutFlow::setText(ActionField field, const QString& text)
{
    CloseOutState s = state();
    // Setting the same text again publishes nothing and leaves a shown actionError in place; only
    // a real change clears it.
    if (s.text(field) == text)
        return;
    s.texts[field] = text;
    s.actionError.reset();
    publish(std::move(s));
}

void CloseOutFlow::setConfidence(int value)
{
    CloseOutState s = state();
    s.confidence = value;
    s.actionError.reset();
    publish(std::move(s));
}

void CloseOutFlow::setBasis(const QString& basis)
{
    CloseOutState s = state();
    s.basis = basis;
    s.actionError.reset();
    publish(std::move(s));
}

void CloseOutFlow::setKilledBy(const QString& value)
{
    CloseOutState s = state();
    s.killedBy = value;
    s.actionError.reset();
    publish(std::move(s));
}

void CloseOutFlow::setPickedDue(QDate day)
{
    CloseOutState s = state();
    // Built from the local calendar day, because dueRange() turns it back into a day with
    // localDate().
    s.dueDate = qm::Instant::local(day.year(), day.month(), day.day());
    s.actionError.reset();
    publish(std::move(s));
}

void CloseOutFlow::clearDueDate()
{
    CloseOutState s = state();
    s.dueDate.reset();
    publish(std::move(s));
}

void CloseOutFlow::reveal(ActionField field)
{
    CloseOutState s = state();
    s.revealedExamples.insert(field);
    publish(std::move(s));
}

void CloseOutFlow::edit(ActionField field)
{
    CloseOutState s = state();
    // The page is left alone: next() and previous() look at editing before they look at the page.
    s.editing = field;
    s.actionError.reset();
    publish(std::move(s));
}

void CloseOutFlow::setShowPlanReveal(bool show)
{
    CloseOutState s = state();
    s.showPlanReveal = show;
    publish(std::move(s));
}

void CloseOutFlow::setBridgeText(const QString& text)
{
    CloseOutState s = state();
    s.bridgeText = text;
    s.bridgeError.reset();
    publish(std::move(s));
}

// --- The decision and the stepper ----------------------------------------------------

QCoro::Task<> CloseOutFlow::chooseDecision(Decision decided)
{
    auto self = keepAlive(this);
    const QString sessionId = m_key.sessionId;
    const std::shared_ptr<HapticService> haptics = ref().read(hapticServiceProvider);
    co_await haptics->submit();
    if (!mounted())
        co_return;
    // The decision is written to the canvas before the state is reread, so the step opens on
    // records that already include it.
    CanvasController& canvas = ref().notifier(canvasControllerProvider(sessionId));
    co_await canvas.setDecision(decided);
    if (!mounted())
        co_return;
    CloseOutState s = current();
    s.step = Step::nextAction;
    s.actionError.reset();
    // Parking gets a reopening date only if none is set, so choosing park again keeps a date the
    // user picked.
    if (decided == Decision::park && !s.dueDate)
        s.dueDate = defaultReopenDate(clock().now());
    publish(withStepper(std::move(s), decided));
}

QCoro::Task<> CloseOutFlow::next()
{
    CloseOutState s = current();
    const std::optional<Decision> decided = s.decision();
    const bool buildOrTest = isBuildOrTest(decided);
    const QList<ActionField> pages = s.pages();
    // BUILD and TEST have one more page after the last field, and saving happens there; other
    // decisions save from the last field itself. With 4 fields, BUILD saves at page 4 and a park
    // at page 3.
    if (buildOrTest && !s.editing && s.page >= pages.size()) {
        co_await saveAction();
        co_return;
    }
    if (pages.isEmpty() && !s.editing)
        co_return;
    // The clamp needs a non-empty list, which the return above ensures. A field opened for editing
    // takes precedence over the page.
    const ActionField field = s.editing ? *s.editing : pages[std::clamp<int>(s.page, 0, int(pages.size()) - 1)];
    if (std::optional<QString> message = fieldBlocker(decided, field, s.currentAction())) {
        s.actionError = std::move(message);
        publish(std::move(s));
        co_return;
    }
    if (!s.editing) {
        if (!buildOrTest && s.page >= pages.size() - 1) {
            co_await saveAction();
            co_return;
        }
        s.actionError.reset();
        ++s.page;
    } else {
        s.editing.reset();
        s.actionError.reset();
        // A field corrected through editing returns to the page after the last field, where the
        // next call saves, instead of walking through the remaining pages.
        s.page = int(s.buildPages.size());
    }
    publish(std::move(s));
}

void CloseOutFlow::previous()
{
    CloseOutState s = state();
    s.actionError.reset();
    // Goes back one level at a time: first an open edit is closed, then the page steps back, and
    // only from the first page does the close-out return to the decision.
    if (s.editing)
        s.editing.reset();
    else if (s.page <= 0)
        s.step = Step::decision;
    else
        --s.page;
    publish(std::move(s));
}

QCoro::Task<> CloseOutFlow::saveAction()
{
    auto self = keepAlive(this);
    CloseOutState s = current();
    const std::optional<Decision> decided = s.decision();
    const bool hasAssumptions = !s.assumptions().isEmpty();
    const NextAction action = s.currentAction();
    // The whole action is checked again even though next() checked single fields, because a field
    // can be blocked without having been visited.
    if (const std::optional<QString> message = nextActionBlocker(decided, action, hasAssumptions)) {
        const std::optional<ActionField> first = firstBlockedField(decided, action, hasAssumptions);
        const std::optional<QString> fieldMessage = first ? fieldBlocker(decided, *first, action) : std::nullopt;
        // The message of the first blocked field is preferred, since that is the field opened
        // below; the general one is the fallback.
        s.actionError = fieldMessage ? fieldMessage : message;
        if (first) {
            // BUILD and TEST open the field for editing, the others turn to its page. If the field
            // is not in the list, indexOf gives -1 and the maximum makes that page 0.
            if (isBuildOrTest(decided))
                s.editing = *first;
            else
                s.page = std::max<int>(0, int(s.fields(decided).indexOf(*first)));
        }
        publish(std::move(s));
        co_return;
    }
    s.actionError.reset();
    publish(std::move(s));
    const std::shared_ptr<SessionRepository> repository = ref().read(sessionRepositoryProvider);
    // Stores the action captured before the publish, so edits made while the write runs are not
    // part of what is saved.
    co_await saveNextAction(*repository, m_key.sessionId, action, clock());
    if (!mounted())
        co_return;
    if (isBuildOrTest(decided)) {
        co_await fillCanvasFromAction();
        if (!mounted())
            co_return;
    }
    // An open draft is rewritten after the save so that it does not keep an older copy of the
    // action.
    if (state().draftOpen) {
        co_await saveDraft();
        if (!mounted())
            co_return;
    }
    const bool toPlan = isBuildOrTest(decided);
    // The reveal is requested only on the way to the plan, and not when reducedMotion is set and
    // answers true. Without that callback it is shown.
    const bool reveal = toPlan && !(m_asks.reducedMotion && m_asks.reducedMotion());
    co_await goToStep(toPlan ? Step::plan : Step::bridge, reveal);
}

QCoro::Task<> CloseOutFlow::setCanvasField(QString key, QString value)
{
    CanvasController& canvas = ref().notifier(canvasControllerProvider(m_key.sessionId));
    co_await canvas.setField(std::move(key), std::move(value));
}

QCoro::Task<> CloseOutFlow::fillCanvasFromAction()
{
    auto self = keepAlive(this);
    const CloseOutState s = current();
    const std::optional<Opportunity> canvas = s.opportunity();
    if (!canvas)
        co_return;
    QList<PromptInputSeed> seeds = s.promptSeeds(*canvas);
    const QString ai = s.text(ActionField::aiRole);
    // The role entered in the next action takes precedence over the canvas, provided it passes the
    // prompt-input check and differs by more than surrounding whitespace.
    if (!promptInputBlocker(PromptInput::aiRole, ai) && ai.trimmed() != canvas->aiRole().trimmed()) {
        auto it = std::find_if(seeds.begin(), seeds.end(),
                               [](const PromptInputSeed& seed) { return seed.input == PromptInput::aiRole; });
        if (it != seeds.end()) {
            it->value = ai;
        } else {
            // Inserts before the first seed with a higher enum value, which keeps the seeds in
            // PromptInput order; if there is none, it goes at the end.
            auto at = std::find_if(seeds.begin(), seeds.end(),
                                   [](const PromptInputSeed& seed) { return seed.input > PromptInput::aiRole; });
            seeds.insert(at, PromptInputSeed{PromptInput::aiRole, ai});
        }
    }
    // The fields are written one after another, and the loop stops if the flow is disposed of
    // between two writes.
    for (const PromptInputSeed& seed : seeds) {
        co_await setCanvasField(valueName(seed.input), seed.value);
        if (!mounted())
            co_return;
    }
}

QCoro::Task<> CloseOutFlow::continueFromPlan()
{
    co_await goToStep(Step::bridge);
}

QCoro::Task<> CloseOutFlow::goToStep(Step step, std::optional<bool> showPlanReveal)
{
    const std::optional<Step> landed = landing(step);
    if (!landed) {
        // Nothing after this point has a view here: the close-out stays open.
        co_await leaveForLater();
        co_return;
    }
    // Reread because callers come here after awaited writes. An absent showPlanReveal leaves the
    // current setting as it is.
    CloseOutState s = current();
    s.step = *landed;
    if (showPlanReveal)
        s.showPlanReveal = *showPlanReveal;
    // The prompt inputs are prepared before publishing; publish() then fills the prompt itself if
    // no input is missing.
    if (*landed == Step::summary)
        s = withInputPrepared(std::move(s));
    publish(std::move(s));
}

QCoro::Task<> CloseOutFlow::reloadCanvas()
{
    CanvasController& canvas = ref().notifier(canvasControllerProvider(m_key.sessionId));
    co_await canvas.reload();
}

// --- The close draft -----------------------------------------------------------------

QCoro::Task<> CloseOutFlow::writeDraft(bool open)
{
    // Takes the action and the bridge line from the published state, so callers publish their
    // changes before calling this.
    const CloseOutState s = state();
    const std::shared_ptr<SessionRepository> repository = ref().read(sessionRepositoryProvider);
    co_await saveCloseDraft(*repository, m_key.sessionId, CloseDraft(s.currentAction(), s.bridgeText, open), clock());
}

QCoro::Task<> CloseOutFlow::saveDraft()
{
    auto self = keepAlive(this);
    CloseOutState s = state();
    s.draftOpen = true;
    publish(std::move(s));
    co_await writeDraft(true);
}

QCoro::Task<> CloseOutFlow::finishDraft()
{
    auto self = keepAlive(this);
    CloseOutState s = state();
    // Without an open draft nothing is written. Otherwise the record is stored again with open set
    // to false, not removed.
    if (!s.draftOpen)
        co_return;
    s.draftOpen = false;
    publish(std::move(s));
    co_await writeDraft(false);
}

// --- Ways out ----------------------------------------------------------------------------

void CloseOutFlow::leave()
{
    CloseOutState s = state();
    s.left = true;
    publish(std::move(s));
}

QCoro::Task<> CloseOutFlow::close()
{
    co_await closeFromStep();
}

QCoro::Task<> CloseOutFlow::closeFromStep()
{
    auto self = keepAlive(this);
    const CloseOutState s = current();
    switch (s.step) {
    case Step::summary:
        // With inputs missing, closing the summary means leaving the draft open for later.
        // Otherwise the prompt has to be stored before the draft is finished, so that a finished
        // close-out does not lack it.
        if (!s.missingInputs().isEmpty()) {
            co_await leaveForLater();
        } else {
            const bool ready = co_await summaryReadyToLeave();
            if (ready && mounted()) {
                co_await finishDraft();
                if (mounted())
                    leave();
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
        // A dismissed question, or no exitChoice callback, leaves the close-out open on the
        // decision.
        if (!mounted() || !choice)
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
    auto self = keepAlive(this);
    const CloseOutState s = state();
    // The typed text is stored as it stands, without promptInputBlocker(), so that a half-written
    // input is not lost on leaving.
    if (s.step == Step::summary && s.prompt.focusedInput && !s.prompt.inputText.trimmed().isEmpty()) {
        // What is typed into the asked input is kept in the canvas.
        co_await setCanvasField(valueName(*s.prompt.focusedInput), s.prompt.inputText);
        if (!mounted())
            co_return;
    }
    co_await saveDraft();
    if (!mounted())
        co_return;
    leave();
}

QCoro::Task<> CloseOutFlow::parkFromExit()
{
    auto self = keepAlive(this);
    // Parking does not leave the close-out: it moves on to the next action for the park. The draft
    // is saved open afterwards so that this point can be resumed.
    co_await chooseDecision(Decision::park);
    if (!mounted())
        co_return;
    co_await saveDraft();
}

QCoro::Task<> CloseOutFlow::closeFromBridge()
{
    auto self = keepAlive(this);
    CloseOutState s = current();
    const DeckId deck = mostExercisedDeck(s.answers());
    std::optional<BridgeExit> result;
    if (m_asks.bridgeExit)
        result = co_await m_asks.bridgeExit(deck, s.bridgeText);
    if (!mounted() || !result)
        co_return;
    // The state is taken afresh because it may have changed while the question was open. The line
    // goes in before the branch below, so a draft written for later contains it.
    s = state();
    s.bridgeText = result->line;
    publish(std::move(s));
    if (result->later) {
        co_await leaveForLater();
        co_return;
    }
    const std::shared_ptr<SessionRepository> repository = ref().read(sessionRepositoryProvider);
    co_await saveSessionBridge(*repository, deck, m_key.sessionId, result->line, clock());
    if (!mounted())
        co_return;
    // Inputs still missing keep the draft open even though the bridge is stored, so the next visit
    // can return to them.
    if (!current().missingInputs().isEmpty())
        co_await saveDraft();
    else
        co_await finishDraft();
    if (!mounted())
        co_return;
    leave();
}

// --- The bridge line -----------------------------------------------------------------------

QCoro::Task<> CloseOutFlow::saveBridge(DeckId deck)
{
    auto self = keepAlive(this);
    CloseOutState s = state();
    // The line is captured once, so the text that was checked is the text that is stored, whatever
    // is typed during the writes.
    const QString line = s.bridgeText;
    if (std::optional<QString> message = bridgeBlocker(line)) {
        s.bridgeError = std::move(message);
        publish(std::move(s));
        co_return;
    }
    const std::shared_ptr<SessionRepository> repository = ref().read(sessionRepositoryProvider);
    co_await saveSessionBridge(*repository, deck, m_key.sessionId, line, clock());
    if (!mounted())
        co_return;
    // With prompt inputs still missing the draft stays open until the last
    // one is saved on the summary.
    if (current().missingInputs().isEmpty()) {
        co_await finishDraft();
        if (!mounted())
            co_return;
    }
    const std::shared_ptr<HapticService> haptics = ref().read(hapticServiceProvider);
    co_await haptics->finalReveal();
    if (!mounted())
        co_return;
    // Uses the state as it is after the awaits; publishing the earlier copy would undo changes
    // made in the meantime.
    s = state();
    s.bridgeError.reset();
    publish(std::move(s));
    co_await goToStep(Step::summary);
}

// --- The summary's prompt ------------------------------------------------------------------------

void CloseOutFlow::setPromptInput(const QString& text)
{
    CloseOutState s = state();
    s.prompt.inputText = text;
    s.prompt.inputError.reset();
    publish(std::move(s));
}

QCoro::Task<> CloseOutFlow::savePromptInput(PromptInput input)
{
    auto self = keepAlive(this);
    CloseOutState s = state();
    const QString typed = s.prompt.inputText;
    if (std::optional<QString> message = promptInputBlocker(input, typed)) {
        s.prompt.inputError = std::move(message);
        publish(std::move(s));
        co_return;
    }
    co_await setCanvasField(valueName(input), typed);
    if (!mounted())
        co_return;
    // Checked through current(), because the published state may not yet show the canvas field
    // just written. Saving the last missing input finishes the draft.
    if (current().missingInputs().isEmpty()) {
        co_await finishDraft();
        if (!mounted())
            co_return;
    }
    s = current();
    // The saved input is let go before withInputPrepared() runs on the fresh records, so the state
    // no longer points at it.
    s.prompt.focusedInput.reset();
    s = withInputPrepared(std::move(s));
    s.prompt.inputError.reset();
    publish(std::move(s));
}

void CloseOutFlow::setPromptText(const QString& text)
{
    CloseOutState s = state();
    s.prompt.text = text;
    publish(std::move(s));
}

void CloseOutFlow::hydratePrompt(const Opportunity& canvas, const QList<Insight>& insights)
{
    publish(withPromptHydrated(state(), canvas, insights));
}

QCoro::Task<> CloseOutFlow::storePrompt(QString text)
{
    const QString sessionId = m_key.sessionId;
    // The record's id is made from the session id alone, so repeated saves for a session address
    // the same record.
    const Insight record =
        ReservedRecords::record<PromptCodec>(ReservedInsight::promptId(sessionId), sessionId, text, clock().now());
    const std::shared_ptr<SessionRepository> repository = ref().read(sessionRepositoryProvider);
    co_await repository->saveInsight(record);
}

QCoro::Task<QString> CloseOutFlow::savePrompt()
{
    auto self = keepAlive(this);
    const QString text = state().prompt.text;
    co_await storePrompt(text);
    // The text is already stored at this point, so it is returned even if the flow is gone; only
    // the state update is skipped.
    if (!mounted())
        co_return text;
    publish(withPromptSaved(current(), text));
    co_return text;
}

QCoro::Task<bool> CloseOutFlow::summaryReadyToLeave()
{
    auto self = keepAlive(this);
    const CloseOutState s = current();
    const std::optional<Opportunity> canvas = s.opportunity();
    // Only BUILD and TEST need a prompt, so other decisions, or no canvas at all, may leave at
    // once.
    if (!canvas || !isBuildOrTest(canvas->decision()))
        co_return true;
    if (!missingPromptInputs(*canvas).isEmpty())
        co_return false;
    if (!savedPromptOf(s.insights()).isEmpty())
        co_return true;
    // No prompt has been saved yet, so the state's prompt is filled and stored on the way out. The
    // stored text is taken from the filled copy, which is also what gets published.
    const CloseOutState filled = withPromptHydrated(s, *canvas, s.insights());
    publish(filled);
    co_await storePrompt(filled.prompt.text);
    co_return true;
}

const qm::NotifierProviderFamily<CloseOutFlow, CloseOutKey> closeOutFlowProvider(
    {.name = "closeOutFlowProvider", .autoDispose = true});

} // namespace qm
