#pragma once
// The team server's experiments and team close: saving a closed session's
// plan as an experiment of its opportunity, listing them, the writer's close
// draft and the members' page acknowledgements, recording outcomes and the
// look-agains of parked ideas, and the signed-in member's due check-ins.
// Nothing of it is kept on the device.

#include "data/remote/api_transport.h"
#include "domain/models/decision.h"
#include "domain/models/enum_names.h"
#include "features/closeout/next_action.h"
#include "features/closeout/outcome.h"
#include "features/multiplayer/model/team_experiment.h"

#include "qm/json.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace qm {

// Why a save to the server failed, as the screens tell it.
enum class ExperimentSaveFailure { transient, rejected, signedOut, notPermitted, unavailable };

template <>
struct EnumNames<ExperimentSaveFailure> {
    static constexpr std::string_view typeName = "ExperimentSaveFailure";
    static constexpr std::array<EnumEntry<ExperimentSaveFailure>, 5> entries{{
        {ExperimentSaveFailure::transient, "transient"},
        {ExperimentSaveFailure::rejected, "rejected"},
        {ExperimentSaveFailure::signedOut, "signedOut"},
        {ExperimentSaveFailure::notPermitted, "notPermitted"},
        {ExperimentSaveFailure::unavailable, "unavailable"},
    }};
};

struct ExperimentSaveFailureX {
    // 400 and 422 rejected, 401 signed out, 403 not permitted, 404
    // unavailable; any other status, and any other error, transient.
    static ExperimentSaveFailure fromError(const std::exception_ptr& error);
    // What the team summary says when saving the next action failed.
    static QString summaryText(ExperimentSaveFailure failure);
    // What the outcome sheet says when saving an outcome failed.
    static QString outcomeSheetText(ExperimentSaveFailure failure);
};

class ExperimentStore {
public:
    explicit ExperimentStore(std::shared_ptr<ApiTransport> transport);

    // An opportunity id that is blank names no canvas: these fail at once
    // with ApiError 404, without a request.
    QCoro::Task<> save(QString opportunityId, NextAction plan, Decision decision, std::optional<QString> ownerUserId,
                       std::optional<qm::Instant> reopenDay);
    QCoro::Task<QList<TeamExperiment>> list(QString opportunityId);

    QCoro::Task<> saveCloseDraft(QString sessionId, qm::Json draft, QString page);
    // A note goes out only with a disagreement, trimmed, and only when not blank.
    QCoro::Task<> ackClosePage(QString sessionId, QString page, bool agree, QString note);

    QCoro::Task<TeamExperiment> postOutcome(QString experimentId, TeamOutcome outcome, QString note,
                                            std::optional<PreMortemVerdict> preMortem);
    // A parked idea looked at again.
    QCoro::Task<TeamExperiment> postReopen(QString experimentId, QString note, std::optional<CounterVerdict> verdict);

    // The signed-in member's experiments whose check-in day has come.
    QCoro::Task<QList<TeamExperiment>> dueCheckIns();

    // The body of save, keys in the server's order.
    static qm::Json experimentBody(const NextAction& plan, Decision decision, const std::optional<QString>& ownerUserId,
                                   const std::optional<qm::Instant>& reopenDay);

private:
    std::shared_ptr<ApiTransport> m_transport;
};

extern const qm::Provider<std::shared_ptr<ExperimentStore>> experimentStoreProvider;
// The opportunity's experiments; any failure gives the empty list.
extern const qm::FutureProviderFamily<QList<TeamExperiment>, QString> teamExperimentsProvider;
// Empty without a request while nobody is signed in; any failure gives the empty list.
extern const qm::FutureProvider<QList<TeamExperiment>> dueTeamCheckInsProvider;

} // namespace qm
