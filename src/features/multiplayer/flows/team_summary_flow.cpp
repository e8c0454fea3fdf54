/*
 * Drives one member through closing a team session: filling the form, reading the summary, saving
 * the experiment and leaving the room. Each change starts from a copy of the current state and
 * goes through publish(), which lets the close writer follow the view and then copies the writer's
 * draft, form and right to write back into the state. The final button checks the draft, saves the
 * plan and then leaves, so the room is forgotten only after a successful save. Server and device
 * writes go through a set of functions looked up by session id. After a wait, finish() and leave()
 * check that the flow is still mounted and read the state again before changing it.
 */
#include "features/multiplayer/flows/team_summary_flow.h"

#include "data/providers/local_data_providers.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/flows/team_record_markdown.h"
#include "features/summary/markdown_export.h"

#include "qm/errors.h"

#include <QDebug>
#include <QStringList>

namespace qm {

TeamSummaryFlow::Writes TeamSummaryFlow::Writes::of(qm::Ref ref, const QString& sessionId)
{
    Writes writes;
    // Held by the save itself, so that the last draft save can still run
    // while the screen goes away.
    const std::shared_ptr<ExperimentStore> store = ref.read(experimentStoreProvider);
    // A coroutine lambda reads its captures through the closure object, not from the coroutine's
    // frame. Whoever calls one of these functions must therefore keep it alive until its task
    // ends, which is why the methods below first copy the function into a local.
    writes.saveDraft = [store, sessionId](qm::Json draft, QString page) -> QCoro::Task<> {
        co_await store->saveCloseDraft(sessionId, std::move(draft), std::move(page));
    };
    // The store is looked up when the save runs, not when the set of writes is built; forgetRoom
    // and saveIdea do the same.
    writes.saveExperiment = [ref](Opportunity opportunity, Decision decision, TeamCloseDraft draft) -> QCoro::Task<> {
        const std::shared_ptr<ExperimentStore> experiments = ref.read(experimentStoreProvider);
        co_await experiments->save(opportunity.id(), draft.action(), decision, draft.ownerId(), draft.reopenOn());
    };
    writes.forgetRoom = [ref]() -> QCoro::Task<> {
        const std::shared_ptr<const ActiveRoomStore> rooms = ref.read(activeRoomStoreProvider);
        co_await rooms->clear();
    };
    writes.saveIdea = [ref](Opportunity idea) -> QCoro::Task<> {
        const std::shared_ptr<SessionRepository> sessions = ref.read(sessionRepositoryProvider);
        co_await sessions->saveOpportunity(std::move(idea));
    };
    writes.ackPage = [store, sessionId](TeamCloseField page, bool agree, QString note) -> QCoro::Task<> {
        co_await store->ackClosePage(sessionId, valueName(page), agree, note);
    };
    return writes;
}

TeamSummaryFlow::TeamSummaryFlow(QString sessionId) : m_sessionId(std::move(sessionId)) {}

TeamSummaryFlow::~TeamSummaryFlow() = default;

TeamSummaryState TeamSummaryFlow::build(qm::Ref& ref)
{
    // The writer is created on the first build only, so a later build keeps the draft it holds.
    if (!m_writer) {
        m_writer = std::make_unique<TeamCloseWriter>(ref.scheduler(),
                                                     ref.read(teamSummaryWritesProvider(m_sessionId)).saveDraft);
        // Passing the unchanged state is enough: publish() itself fetches the new draft,
        // generation and page from the writer.
        m_writer->setOnNewForm([this] { publish(state()); });
        m_writer->setOnSaveFailed([this] {
            TeamSummaryState next = state();
            ++next.draftSaveFailures;
            publish(std::move(next));
        });
    }
    // There is no state to read before the first build has returned. Later builds hand back the
    // current one, so the member's step and errors survive a rebuild.
    const TeamSummaryState s = m_built ? state() : TeamSummaryState{};
    m_built = true;
    return s;
}

// Needs build() to have run, since that is where the writer is created.
TeamCloseWriter& TeamSummaryFlow::writer()
{
    return *m_writer;
}

// Order matters here: the writer follows the new view and decision first, because that can change
// its draft, generation and right to write, and only then are these copied. Copied earlier, the
// state would lag one publish behind. Whatever a caller put into these four fields is overwritten.
void TeamSummaryFlow::publish(TeamSummaryState next)
{
    const std::optional<TeamGameView> view = next.view();
    // Without a canvas the opportunity may be a default or an outdated one, so the writer is not
    // given it to follow.
    if (next.hasCanvas)
        writer().follow(view, next.viewSettled, next.opportunity, next.decision());
    next.draft = writer().draft();
    next.formGeneration = writer().formGeneration();
    next.initialPage = writer().initialPage();
    next.writes = writer().writes(view) && !TeamCloseWriter::isDone(view);
    setState(std::move(next));
}

// --- Rules -------------------------------------------------------------------------

Decision TeamSummaryFlow::decisionOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view)
{
    if (opportunity.decision())
        return *opportunity.decision();
    if (view) {
        const QList<Decision> winners = view->winningDecisions();
        // Both no winner and a tie fail this test: with two winners and no canvas decision the
        // result is park.
        if (winners.size() == 1)
            return winners.first();
    }
    return Decision::park;
}

bool TeamSummaryFlow::forcedParkOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view)
{
    // Tested before the canvas decision, so a forced runoff counts even when the canvas already
    // carries a decision. Otherwise a canvas decision means the team did settle, and without one a
    // missing view counts as unsettled.
    if (view && view->finalRunoff && view->finalRunoff->forcedPark())
        return true;
    if (opportunity.decision())
        return false;
    return !view || view->winningDecisions().size() != 1;
}

QString TeamSummaryFlow::markdown(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft,
                                  const std::optional<TeamGameView>& view, const qm::Instant& now)
{
    QStringList blocks;
    blocks << buildOpportunityMarkdown(draft.action(), opportunity, now);
    const QString close = teamCloseMarkdown(opportunity, decision, draft);
    // Empty blocks are left out before joining, since joining them would leave extra blank lines
    // in the export.
    if (!close.isEmpty())
        blocks << close;
    if (view) {
        const QString record = teamRecordMarkdown(*view);
        if (!record.isEmpty())
            blocks << record;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// --- The state -----------------------------------------------------------------------

std::optional<TeamGameView> TeamSummaryState::view() const
{
    if (const TeamGameView* value = lastView.valueOrNull())
        return *value;
    return std::nullopt;
}

Decision TeamSummaryState::decision() const
{
    return TeamSummaryFlow::decisionOf(opportunity, view());
}

bool TeamSummaryState::forcedPark() const
{
    return TeamSummaryFlow::forcedParkOf(opportunity, view());
}

std::optional<QString> TeamSummaryState::writerName() const
{
    const TeamGameView* known = lastView.valueOrNull();
    if (!known)
        return std::nullopt;
    // An updatedBy that is present but empty counts as absent, and the closer is named instead.
    if (known->close && known->close->updatedBy() && !known->close->updatedBy()->isEmpty())
        return known->nameFor(*known->close->updatedBy());
    const QString closer = known->closerId();
    if (closer.isEmpty())
        return std::nullopt;
    return known->nameFor(closer);
}

bool TeamSummaryState::mayTakeOver() const
{
    const TeamGameView* known = lastView.valueOrNull();
    // The closer's presence is what decides: while the closer is still there, a member who may
    // close gets no offer to take over.
    return known && !writes && !isClosed() && known->mayClose(known->myUserId) && !known->isPresent(known->closerId());
}

bool TeamSummaryState::startsExperiment() const
{
    // An experiment of white space only counts as not filled.
    return writes && decision() == Decision::test && !draft.action().experiment().trimmed().isEmpty();
}

// --- Following -----------------------------------------------------------------------

void TeamSummaryFlow::follow(const qm::AsyncValue<TeamGameView>& view, const std::optional<Opportunity>& opportunity)
{
    TeamSummaryState s = state();
    // The watched value's own data, so that following the same view again
    // is no change.
    if (view.hasData())
        s.lastView = view.asLoadingWithError(nullptr);
    // Once set it stays set: a first error settles the view just as data does, and a later reload
    // does not undo it.
    s.viewSettled = s.viewSettled || view.hasData() || view.hasError();
    // Falls back to false when the canvas goes missing, while the last opportunity is kept for
    // display and the writer stops following.
    s.hasCanvas = opportunity.has_value();
    if (opportunity)
        s.opportunity = *opportunity;
    publish(std::move(s));
}

// --- The close ---------------------------------------------------------------------------

void TeamSummaryFlow::edit(const TeamCloseDraft& draft)
{
    // The writer takes the edit first, and the publish then brings its draft into the state, so
    // formDone() and finish() can check the state's copy.
    writer().edit(draft);
    publish(state());
}

void TeamSummaryFlow::movePage(TeamCloseField page)
{
    // Nothing is published here; the state picks up the writer's values at the next publish.
    writer().movePage(page);
}

void TeamSummaryFlow::formDone()
{
    TeamSummaryState s = state();
    if (!teamCloseProblem(s.decision(), s.draft)) {
        s.step = Step::summary;
        s.showBlockers = false;
    } else {
        // The form goes to the first blocking page and shows its message.
        s.showBlockers = true;
    }
    publish(std::move(s));
}

void TeamSummaryFlow::takeOver()
{
    // This publish makes this member the writer, seeded afresh from the
    // server's draft and page.
    writer().takeOver();
    publish(state());
}

void TeamSummaryFlow::viewSummary()
{
    TeamSummaryState s = state();
    s.step = Step::summary;
    publish(std::move(s));
}

// --- The final button ------------------------------------------------------------------------

QCoro::Task<bool> TeamSummaryFlow::finish()
{
    // Holds this flow until the coroutine ends, so that members can still be reached after a wait.
    auto self = keepAlive(this);
    TeamSummaryState s = state();
    // A second press during a save does nothing. It returns true because false is reserved for a
    // leave that failed.
    if (s.saving)
        co_return true;
    if (!s.writes)
        co_return co_await leave();
    const Decision decided = s.decision();
    if (teamCloseProblem(decided, s.draft)) {
        // Back to the close, on a fresh form that opens on the blocking page.
        s.step = Step::nextAction;
        s.showBlockers = true;
        // Must come before the publish, which copies the new form generation and opening page from
        // the writer.
        writer().restartOn(teamCloseFirstBlocked(decided, s.draft));
        publish(std::move(s));
        co_return true;
    }
    s.saving = true;
    s.saveError.reset();
    // Published before the wait, so that another call finds saving set and stops above.
    publish(s);
    // Copies in this frame: the screen may go while the save runs.
    const auto save = ref().read(teamSummaryWritesProvider(m_sessionId)).saveExperiment;
    std::exception_ptr failure;
    try {
        co_await save(s.opportunity, decided, s.draft);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted())
        co_return true;
    // Read afresh, because views and edits may have been published during the save; writing back
    // the older copy would undo them.
    s = state();
    s.saving = false;
    if (failure) {
        // The member can try again, export, copy, or leave without saving;
        // a draft save still waiting goes out, so the others keep following.
        qDebug().noquote() << "save experiment failed:" << qm::errorText(failure);
        s.saveError = ExperimentSaveFailureX::summaryText(ExperimentSaveFailureX::fromError(failure));
        publish(std::move(s));
        co_return true;
    }
    // The plan is stored: a draft save still waiting is dropped.
    writer().dropPendingSave();
    publish(std::move(s));
    co_return co_await leave();
}

QCoro::Task<bool> TeamSummaryFlow::leave()
{
    auto self = keepAlive(this);
    TeamSummaryState s = state();
    if (s.leaving)
        co_return true;
    s.leaving = true;
    publish(std::move(s));
    const auto forget = ref().read(teamSummaryWritesProvider(m_sessionId)).forgetRoom;
    std::exception_ptr failure;
    try {
        co_await forget();
    } catch (...) {
        failure = std::current_exception();
        qDebug().noquote() << "forget team room failed:" << qm::errorText(failure);
    }
    // The state can no longer be published, but the caller still learns whether the room was
    // forgotten.
    if (!mounted())
        co_return !failure;
    s = state();
    if (failure) {
        // The room is still remembered: the member stays on the summary.
        s.leaving = false;
        publish(std::move(s));
        co_return false;
    }
    // leaving stays true along with left, so a further call returns early and does not forget the
    // room twice.
    s.left = true;
    publish(std::move(s));
    co_return true;
}

// --- The summary's other actions --------------------------------------------------------------

QCoro::Task<bool> TeamSummaryFlow::saveToIdeas()
{
    const TeamSummaryState& shown = state();
    const Opportunity& canvas = shown.opportunity;
    // Built as a separate copy before the wait, since shown and canvas refer into the state, which
    // a publish may replace. An undecided canvas with test as the single winner is stored as test;
    // with no single winner it is stored as park.
    Opportunity idea = canvas.decision() ? canvas : canvas.copyWith({.decision = shown.decision()});
    const auto save = ref().read(teamSummaryWritesProvider(m_sessionId)).saveIdea;
    try {
        co_await save(std::move(idea));
    } catch (...) {
        qDebug().noquote() << "save to ideas failed:" << qm::errorText(std::current_exception());
        co_return false;
    }
    co_return true;
}

QCoro::Task<> TeamSummaryFlow::ackPage(TeamCloseField page, bool agree, QString note)
{
    // The local copy keeps the function alive during the wait. Nothing is caught, so a failure
    // reaches the caller.
    const auto ack = ref().read(teamSummaryWritesProvider(m_sessionId)).ackPage;
    co_await ack(page, agree, std::move(note));
}

const qm::ProviderFamily<TeamSummaryFlow::Writes, QString> teamSummaryWritesProvider(
    [](qm::Ref& ref, const QString& sessionId) { return TeamSummaryFlow::Writes::of(ref, sessionId); },
    {.name = "teamSummaryWritesProvider"});

// With autoDispose the flow can go while a save or leave is still waiting, hence the mounted()
// checks after those waits.
const qm::NotifierProviderFamily<TeamSummaryFlow, QString> teamSummaryFlowProvider(
    {.name = "teamSummaryFlowProvider", .autoDispose = true});

} // namespace qm
