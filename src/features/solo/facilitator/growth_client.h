#pragma once
// Growth suggestions from the facilitator service: given the canvas, the next
// action and the player's own growth line, ways to take the idea further.
// loadGrowthPaths merges them with the six offline suggestions, so the
// opportunity canvas always has something to show. Nothing here fails
// towards its caller.

#include "domain/models/opportunity.h"
#include "features/closeout/next_action.h"
#include "features/summary/growth_plan.h"
#include "qm/json.h"
#include "qm/scheduler.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>


namespace qm {

class ServiceTransport;

class GrowthClient {
public:
    // The scheduler runs the time limit and must outlive the client.
    GrowthClient(QString baseUrl, qm::Scheduler& scheduler,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~GrowthClient();
    GrowthClient(const GrowthClient&) = delete;
    GrowthClient& operator=(const GrowthClient&) = delete;

    const QString& baseUrl() const { return m_baseUrl; }

    // The service's suggestions, each marked ai; the empty list on any
    // failure (a failure to reach the service or a time-out is logged).
    QCoro::Task<QList<GrowthSuggestion>> suggest(NextAction action, Opportunity opportunity, QString playerLine,
                                                 QString sessionId);

    void close();

private:
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::unique_ptr<ServiceTransport> m_transport;
};

// The body of a growth request: the canvas blocks and the action's
// experiment, metric and AI role that are not blank, trimmed.
qm::Json growthRequestBody(const NextAction& action, const Opportunity& opportunity, const QString& playerLine,
                           const QString& sessionId);

// The suggestions of a reply object, in its order: readable ones of at most
// 240 characters, all marked ai.
QList<GrowthSuggestion> parseGrowthSuggestions(const qm::Json& reply);

extern const qm::Provider<std::shared_ptr<GrowthClient>> growthClientProvider;

// The offline suggestions merged with the service's, when it is available:
// at most two per horizon, the service's first.
QCoro::Task<QList<GrowthSuggestion>> loadGrowthPaths(qm::ProviderAccess ref, NextAction action,
                                                     Opportunity opportunity, QString playerLine, QString sessionId);

} // namespace qm
