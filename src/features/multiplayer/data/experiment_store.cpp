/*
 * Turns plans, close drafts, page acknowledgements and outcomes into JSON requests over one shared
 * transport, and the replies into TeamExperiment values. The store's methods let errors through to
 * the caller, who can sort them with fromError and show the matching text. The two list providers
 * instead log a failure and give an empty list. They run again when the remote revision they watch
 * changes, since the store itself caches nothing.
 */
#include "features/multiplayer/data/experiment_store.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "data/remote/remote_path.h"
#include "features/multiplayer/model/team_close_model.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

namespace {

// Throws the same status a server would send for an unknown canvas, so fromError maps both to
// unavailable. The trim serves only the blank test: the id goes into the path as given.
QString opportunityExperimentsPath(const QString& opportunityId)
{
    if (opportunityId.trimmed().isEmpty())
        throw ApiError(404, QStringLiteral("no canvas to attach the experiment to"));
    return QStringLiteral("/opportunities/") + pathSegment(opportunityId) + QStringLiteral("/experiments");
}

QString outcomePath(const QString& experimentId)
{
    return QStringLiteral("/experiments/") + pathSegment(experimentId) + QStringLiteral("/outcome");
}

// The tail is appended as it stands and must bring its own leading slash, as "/close-draft" does;
// only the id goes through pathSegment.
QString sessionPath(const QString& sessionId, const char* tail)
{
    return QStringLiteral("/sessions/") + pathSegment(sessionId) + QLatin1String(tail);
}

// Leaves the key out for blank text instead of sending an empty string: "  late " is sent as
// "late", while "   " adds nothing.
void putIfNotBlank(qm::Json& body, const char* key, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        body[key] = qm::json::toJson(trimmed);
}

QList<TeamExperiment> experimentsOf(const qm::Json& list)
{
    QList<TeamExperiment> experiments;
    // Elements that are not objects are skipped, so the result can be shorter than the list;
    // anything fromJson throws fails the whole conversion.
    for (const qm::Json& element : list) {
        if (element.is_object())
            experiments.append(TeamExperiment::fromJson(element));
    }
    return experiments;
}

} // namespace

ExperimentSaveFailure ExperimentSaveFailureX::fromError(const std::exception_ptr& error)
{
    // An exception_ptr can't be inspected directly, so it is rethrown to sort it by type. The
    // pointer must not be null, as std::rethrow_exception requires.
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& apiError) {
        switch (apiError.statusCode()) {
        case 400:
        case 422:
            return ExperimentSaveFailure::rejected;
        case 401:
            return ExperimentSaveFailure::signedOut;
        case 403:
            return ExperimentSaveFailure::notPermitted;
        case 404:
            return ExperimentSaveFailure::unavailable;
        default:
            return ExperimentSaveFailure::transient;
        }
    } catch (...) {
        return ExperimentSaveFailure::transient;
    }
}

QString ExperimentSaveFailureX::summaryText(ExperimentSaveFailure failure)
{
    // Has no default, so that compilers which check enum switches can point out a new failure kind
    // left without a text.
    switch (failure) {
    case ExperimentSaveFailure::transient:
        return QStringLiteral("Could not save the next action. Your answers are still here — try again, or export the summary.");
    case ExperimentSaveFailure::rejected:
        return QStringLiteral("The server would not accept this next action. Check the due date, or export the summary so the plan is not lost.");
    case ExperimentSaveFailure::signedOut:
        return QStringLiteral("Your session expired, so this could not be saved. Export or copy the summary before you leave.");
    case ExperimentSaveFailure::notPermitted:
        return QStringLiteral("You do not have permission to save this. Ask the host, or export the summary.");
    case ExperimentSaveFailure::unavailable:
        return QStringLiteral("This session has no canvas to attach the experiment to. Export or copy the summary so the plan is not lost.");
    }
    // Reached only by a value outside the five enumerators.
    return {};
}

QString ExperimentSaveFailureX::outcomeSheetText(ExperimentSaveFailure failure)
{
    switch (failure) {
    case ExperimentSaveFailure::signedOut:
        return QStringLiteral("เซสชันหมดอายุ — ลงชื่อเข้าใช้อีกครั้งแล้วลองใหม่");
    case ExperimentSaveFailure::notPermitted:
        return QStringLiteral("มีแค่เจ้าของการทดลองที่บันทึกผลได้");
    // These three share the plain retry text. summaryText tells them apart because it also advises
    // on the due date and on exporting the plan.
    case ExperimentSaveFailure::transient:
    case ExperimentSaveFailure::rejected:
    case ExperimentSaveFailure::unavailable:
        return QStringLiteral("บันทึกไม่สำเร็จ — ลองอีกครั้ง");
    }
    return {};
}

ExperimentStore::ExperimentStore(std::shared_ptr<ApiTransport> transport) : m_transport(std::move(transport)) {}

qm::Json ExperimentStore::experimentBody(const NextAction& plan, Decision decision,
                                         const std::optional<QString>& ownerUserId,
                                         const std::optional<qm::Instant>& reopenDay)
{
    namespace j = qm::json;
    qm::Json body = qm::Json::object();
    // The callback slots the keys that are not part of the plan in among the plan's own: decision
    // at the notes field, reopen_on and owner_id at the reason field. Adding them after this call
    // would put them last and lose the order the body is meant to keep.
    putTeamPlan(body, plan, TeamPlanTexts::trimmed, [&](ActionField field) {
        if (field == ActionField::notes)
            body["decision"] = j::toJson(wireName(decision));
        if (field != ActionField::reason)
            return;
        // An absent day or owner leaves its key out rather than sending null; an empty owner id
        // counts as absent. The reopen day travels as a day, without a time.
        if (reopenDay)
            body["reopen_on"] = j::toJson(isoDay(*reopenDay));
        if (ownerUserId && !ownerUserId->isEmpty())
            body["owner_id"] = j::toJson(*ownerUserId);
    });
    return body;
}

// The parameters are taken by value because the coroutine outlives the call expression: its own
// copies stay valid across the await. The reply is dropped, so the caller learns only of success
// or an exception.
QCoro::Task<> ExperimentStore::save(QString opportunityId, NextAction plan, Decision decision,
                                    std::optional<QString> ownerUserId, std::optional<qm::Instant> reopenDay)
{
    // Built first, so a blank id throws before there is a body or a request.
    const QString path = opportunityExperimentsPath(opportunityId);
    qm::Json body = experimentBody(plan, decision, ownerUserId, reopenDay);
    co_await m_transport->post(path, std::move(body));
}

QCoro::Task<QList<TeamExperiment>> ExperimentStore::list(QString opportunityId)
{
    const QString path = opportunityExperimentsPath(opportunityId);
    const qm::Json reply = co_await m_transport->getJsonList(path);
    co_return experimentsOf(reply);
}

QCoro::Task<> ExperimentStore::saveCloseDraft(QString sessionId, qm::Json draft, QString page)
{
    qm::Json body = qm::Json::object();
    body["draft"] = std::move(draft);
    body["page"] = qm::json::toJson(page);
    co_await m_transport->patch(sessionPath(sessionId, "/close-draft"), std::move(body));
}

QCoro::Task<> ExperimentStore::ackClosePage(QString sessionId, QString page, bool agree, QString note)
{
    qm::Json body = qm::Json::object();
    body["page"] = qm::json::toJson(page);
    body["agree"] = agree;
    // A note given with an agreement is dropped without an error. Disagreeing with the note "  "
    // sends just page and agree.
    if (!agree)
        putIfNotBlank(body, "note", note);
    co_await m_transport->post(sessionPath(sessionId, "/close-acks"), std::move(body));
}

QCoro::Task<TeamExperiment> ExperimentStore::postOutcome(QString experimentId, TeamOutcome outcome, QString note,
                                                         std::optional<PreMortemVerdict> preMortem)
{
    qm::Json body = qm::Json::object();
    body["outcome"] = qm::json::toJson(TeamOutcomeX::wireKey(outcome));
    // Unlike the note of ackClosePage, this key is sent even when the trimmed text is empty.
    body["note"] = qm::json::toJson(note.trimmed());
    // Without a verdict the key is left out. The last branch takes every value other than happened
    // and partly, so a new verdict needs a branch of its own here.
    if (preMortem) {
        // The server's key for "did not" is shorter than ours.
        const char* verdict = *preMortem == PreMortemVerdict::happened ? "happened"
                              : *preMortem == PreMortemVerdict::partly ? "partly"
                                                                       : "didnt";
        body["pre_mortem_verdict"] = verdict;
    }
    const qm::Json reply = co_await m_transport->post(outcomePath(experimentId), std::move(body));
    co_return TeamExperiment::fromJson(reply);
}

// Posts to the same outcome path as postOutcome. The body differs: it has no outcome key, and the
// optional verdict goes under counter_verdict.
QCoro::Task<TeamExperiment> ExperimentStore::postReopen(QString experimentId, QString note,
                                                        std::optional<CounterVerdict> verdict)
{
    qm::Json body = oneFieldBody("note", qm::json::toJson(note.trimmed()));
    if (verdict)
        body["counter_verdict"] = qm::json::toJson(CounterVerdictX::wireKey(*verdict));
    const qm::Json reply = co_await m_transport->post(outcomePath(experimentId), std::move(body));
    co_return TeamExperiment::fromJson(reply);
}

QCoro::Task<QList<TeamExperiment>> ExperimentStore::dueCheckIns()
{
    const qm::Json reply = co_await m_transport->getJson(QStringLiteral("/me/team-check-ins"));
    const qm::Json* checkIns = qm::json::presentValue(reply, "check_ins");
    // A reply without the list, or with something else in its place, counts as nothing due rather
    // than as an error.
    if (!checkIns || !checkIns->is_array())
        co_return QList<TeamExperiment>();
    co_return experimentsOf(*checkIns);
}

// Watches the transport, so a replaced transport yields a new store, and the providers watching
// the store follow.
const qm::Provider<std::shared_ptr<ExperimentStore>> experimentStoreProvider(
    [](qm::Ref& ref) { return std::make_shared<ExperimentStore>(ref.watch(apiTransportProvider)); },
    {.name = "experimentStoreProvider"});

const qm::FutureProviderFamily<QList<TeamExperiment>, QString> teamExperimentsProvider(
    [](qm::Ref& ref, const QString& opportunityId) -> QCoro::Task<QList<TeamExperiment>> {
        // Watched only for the dependency: its value is unused, but a change makes the list load
        // again.
        ref.watch(remoteRevisionProvider(RemoteWriteKind::experiments));
        const std::shared_ptr<ExperimentStore> store = ref.watch(experimentStoreProvider);
        try {
            // Awaited inside the try, so the catch sees a failed request as well as the 404 thrown
            // for a blank opportunity id.
            co_return co_await store->list(opportunityId);
        } catch (...) {
            // The log is the only place where a failed load differs from an opportunity without
            // experiments.
            qDebug().noquote() << "load team experiments failed:" << qm::errorText(std::current_exception());
            co_return QList<TeamExperiment>();
        }
    },
    {.name = "teamExperimentsProvider", .autoDispose = true});

const qm::FutureProvider<QList<TeamExperiment>> dueTeamCheckInsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<TeamExperiment>> {
        ref.watch(remoteRevisionProvider(RemoteWriteKind::checkIns));
        const std::shared_ptr<TokenStore> tokens = ref.watch(tokenStoreProvider);
        const std::shared_ptr<ExperimentStore> store = ref.watch(experimentStoreProvider);
        try {
            // Inside the try as well, so a token that cannot be read gives the empty list too.
            const std::optional<QString> token = co_await tokens->read();
            // An empty token counts as signed out, like a missing one.
            if (!token || token->isEmpty())
                co_return QList<TeamExperiment>();
            co_return co_await store->dueCheckIns();
        } catch (...) {
            qDebug().noquote() << "load team check-ins failed:" << qm::errorText(std::current_exception());
            co_return QList<TeamExperiment>();
        }
    },
    {.name = "dueTeamCheckInsProvider", .autoDispose = true});

} // namespace qm
