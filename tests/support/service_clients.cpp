/*
 * Overrides the three service client providers so that their limits run on Qt timers of their own,
 * apart from the application's scheduler. Each client is built beside its scheduler in one shared
 * block, handed out as a pointer to the client, and closed when its provider is disposed.
 */
#include "support/service_clients.h"

#include "data/providers/remote_data_providers.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/facilitator/growth_client.h"
#include "features/solo/facilitator/recap_client.h"

#include "qm/scheduler.h"
#include "qm/task_wait.h"

#include <memory>

namespace qm::test {

namespace {

// A client with the Qt timers that run its limits, which outlive it.
template <typename Client>
struct OnRealTime {
    template <typename Limits>
    OnRealTime(const QString& baseUrl, Limits limits) : client(baseUrl, scheduler, limits)
    {
    }
    // Must stay declared before the client, so that it is built first and destroyed last.
    qm::QtScheduler scheduler;
    Client client;
};

template <typename Client, typename Limits>
std::shared_ptr<Client> onRealTime(qm::Ref& ref, Limits limits)
{
    auto owned = std::make_shared<OnRealTime<Client>>(ref.watch(apiConfigProvider).baseUrl(), limits);
    // Points at the client but shares ownership of the whole block, so the timers live as long as
    // anyone holds the client.
    std::shared_ptr<Client> client(owned, &owned->client);
    ref.onDispose([client] { client->close(); });
    return client;
}

} // namespace

FacilitatorTimeouts hangOnlyFacilitatorLimits()
{
    return {.health = qm::kHangBound, .head = qm::kHangBound, .lineGap = qm::kHangBound};
}

std::vector<qm::Override> serviceClientsOnRealTime()
{
    return {
        facilitatorClientProvider.overrideWith([](qm::Ref& ref) {
            return onRealTime<FacilitatorClient>(ref, hangOnlyFacilitatorLimits());
        }),
        growthClientProvider.overrideWith([](qm::Ref& ref) { return onRealTime<GrowthClient>(ref, qm::kHangBound); }),
        recapClientProvider.overrideWith([](qm::Ref& ref) { return onRealTime<RecapClient>(ref, qm::kHangBound); }),
    };
}

} // namespace qm::test
