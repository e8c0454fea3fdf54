#include "features/multiplayer/flows/team_summary_flow.h"

#include "core/widgets/failure_texts.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/data/experiment_store.h"
#include "features/multiplayer/flows/team_record_markdown.h"
#include "features/summary/markdown_export.h"

#include "qm/errors.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>

namespace qm {

TeamSummaryFlow::Writes TeamSummaryFlow::Writes::of(qm::ProviderContainer& container, const QString& sessionId)
{
    Writes writes;
    // Held by the save itself, so that the last draft save can still run
    // while the screen goes away.
    const std::shared_ptr<ExperimentStore> store = container.read(experimentStoreProvider);
    writes.saveDraft = [store, sessionId](qm::Json draft, QString page) -> QCoro::Task<> {
        co_await store->saveCloseDraft(sessionId, std::move(draft), std::move(page));
    };
    qm::ProviderContainer* held = &container;
    writes.saveExperiment = [held](Opportunity opportunity, Decision decision, TeamCloseDraft draft) -> QCoro::Task<> {
        const std::shared_ptr<ExperimentStore> experiments = held->read(experimentStoreProvider);
        co_await experiments->save(opportunity.id(), draft.action(), decision, draft.ownerId(), draft.reopenOn());
        // The server's list changed; nothing on the device announces it.
        held->invalidate(teamExperimentsProvider(opportunity.id()));
    };
    writes.forgetRoom = [held]() -> QCoro::Task<> {
        const std::shared_ptr<const ActiveRoomStore> rooms = held->read(activeRoomStoreProvider);
        co_await rooms->clear();
    };
    return writes;
}

TeamSummaryFlow::TeamSummaryFlow(qm::Scheduler& scheduler, Writes writes, QObject* parent)
    : QObject(parent)
    , m_writes(std::move(writes))
    , m_writer(std::make_unique<TeamCloseWriter>(scheduler, m_writes.saveDraft))
{
    m_writer->setOnNewForm([this] { update(); });
}

TeamSummaryFlow::~TeamSummaryFlow() = default;

// --- Rules -------------------------------------------------------------------------

Decision TeamSummaryFlow::decisionOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view)
{
    if (opportunity.decision())
        return *opportunity.decision();
    if (view) {
        const QList<Decision> winners = view->winningDecisions();
        if (winners.size() == 1)
            return winners.first();
    }
    return Decision::park;
}

bool TeamSummaryFlow::forcedParkOf(const Opportunity& opportunity, const std::optional<TeamGameView>& view)
{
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
    if (!close.isEmpty())
        blocks << close;
    if (view) {
        const QString record = teamRecordMarkdown(*view);
        if (!record.isEmpty())
            blocks << record;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// --- Following -----------------------------------------------------------------------

void TeamSummaryFlow::follow(const qm::AsyncValue<TeamGameView>& view, const std::optional<Opportunity>& opportunity)
{
    if (const TeamGameView* value = view.valueOrNull())
        m_view = *value;
    m_viewSettled = m_viewSettled || view.hasData() || view.hasError();
    m_hasCanvas = opportunity.has_value();
    if (opportunity)
        m_opportunity = *opportunity;
    sync();
}

void TeamSummaryFlow::sync()
{
    if (m_hasCanvas)
        m_writer->follow(m_view, m_viewSettled, m_opportunity, decision());
}

void TeamSummaryFlow::update()
{
    sync();
    emit changed();
}

// --- Derived -------------------------------------------------------------------------

bool TeamSummaryFlow::writes() const
{
    return m_writer->writes(m_view) && !isClosed();
}

std::optional<QString> TeamSummaryFlow::writerName() const
{
    if (!m_view)
        return std::nullopt;
    if (m_view->close && m_view->close->updatedBy() && !m_view->close->updatedBy()->isEmpty())
        return m_view->nameFor(*m_view->close->updatedBy());
    const QString closer = m_view->closerId();
    if (closer.isEmpty())
        return std::nullopt;
    return m_view->nameFor(closer);
}

bool TeamSummaryFlow::mayTakeOver() const
{
    return m_view && !writes() && !isClosed() && m_view->mayClose(m_view->myUserId)
           && !m_view->isPresent(m_view->closerId());
}

bool TeamSummaryFlow::startsExperiment() const
{
    return writes() && decision() == Decision::test && !draft().action().experiment().trimmed().isEmpty();
}

// --- The close ---------------------------------------------------------------------------

void TeamSummaryFlow::edit(const TeamCloseDraft& draft)
{
    m_writer->edit(draft);
    update();
}

void TeamSummaryFlow::movePage(TeamCloseField page)
{
    m_writer->movePage(page);
}

void TeamSummaryFlow::formDone()
{
    if (!teamCloseProblem(decision(), draft())) {
        m_step = Step::summary;
        m_showBlockers = false;
    } else {
        // The form goes to the first blocking page and shows its message.
        m_showBlockers = true;
    }
    update();
}

void TeamSummaryFlow::takeOver()
{
    // The next follow makes this member the writer, seeded afresh from the
    // server's draft and page.
    m_writer->takeOver();
    update();
}

void TeamSummaryFlow::viewSummary()
{
    m_step = Step::summary;
    update();
}

// --- The final button ------------------------------------------------------------------------

void TeamSummaryFlow::finish()
{
    if (m_saving)
        return;
    if (!writes()) {
        leave();
        return;
    }
    const Decision decided = decision();
    if (teamCloseProblem(decided, draft())) {
        // Back to the close, on a fresh form that opens on the blocking page.
        m_step = Step::nextAction;
        m_showBlockers = true;
        m_writer->restartOn(teamCloseFirstBlocked(decided, draft()));
        update();
        return;
    }
    m_saving = true;
    m_saveError.reset();
    update();
    saveExperiment();
}

QCoro::Task<> TeamSummaryFlow::saveExperiment()
{
    QPointer<TeamSummaryFlow> self(this);
    // Copies in this frame: the flow may go while the save runs.
    const auto save = m_writes.saveExperiment;
    const Opportunity opportunity = m_opportunity;
    const Decision decided = decision();
    const TeamCloseDraft plan = draft();
    std::exception_ptr failure;
    try {
        co_await save(opportunity, decided, plan);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        // The member can try again, export, copy, or leave without saving;
        // a draft save still waiting goes out, so the others keep following.
        qDebug().noquote() << "save experiment failed:" << qm::errorText(failure);
        m_saveError = ExperimentSaveFailureX::summaryText(ExperimentSaveFailureX::fromError(failure));
        update();
        co_return;
    }
    // The plan is stored: a draft save still waiting is dropped.
    m_writer->dropPendingSave();
    update();
    leave();
}

void TeamSummaryFlow::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    update();
    forgetRoom();
}

QCoro::Task<> TeamSummaryFlow::forgetRoom()
{
    QPointer<TeamSummaryFlow> self(this);
    const auto forget = m_writes.forgetRoom;
    std::exception_ptr failure;
    try {
        co_await forget();
    } catch (...) {
        failure = std::current_exception();
        qDebug().noquote() << "forget team room failed:" << qm::errorText(failure);
    }
    if (!self)
        co_return;
    if (failure) {
        // The room is still remembered: the member stays on the summary.
        m_leaving = false;
        update();
        emit failed(FailureTexts::saveFailed());
        co_return;
    }
    emit left();
}

} // namespace qm
