#include "app/bootstrap.h"

#include <memory>
#include <optional>

namespace qm {

namespace {

// Where the two concurrent steps leave their outcome.
struct Outcomes {
    int finished = 0;
    std::exception_ptr firstFailure;
};

QCoro::Task<> runStep(std::function<QCoro::Task<>()> step, std::shared_ptr<Outcomes> outcomes)
{
    try {
        if (step)
            co_await step();
    } catch (...) {
        if (!outcomes->firstFailure)
            outcomes->firstFailure = std::current_exception();
    }
    ++outcomes->finished;
}

} // namespace

QCoro::Task<> runBootstrap(BootstrapSteps steps)
{
    if (steps.loadSettings)
        co_await steps.loadSettings();
    auto outcomes = std::make_shared<Outcomes>();
    // Both start here (tasks run eagerly up to their first wait), so the
    // decks and the store load at the same time.
    QCoro::Task<> cards = runStep(std::move(steps.initCards), outcomes);
    QCoro::Task<> store = runStep(std::move(steps.initStore), outcomes);
    co_await std::move(cards);
    co_await std::move(store);
    if (outcomes->firstFailure)
        std::rethrow_exception(outcomes->firstFailure);
}

} // namespace qm

#include "core/services/settings_providers.h"
#include "data/providers/local_data_providers.h"

namespace qm {

const qm::FutureProvider<void> bootstrapProvider(
    [](qm::Ref& ref) -> QCoro::Task<> {
        BootstrapSteps steps;
        steps.loadSettings = [ref]() -> QCoro::Task<> { co_await ref.notifier(appSettingsProvider).load(); };
        steps.initCards = [ref]() -> QCoro::Task<> { co_await ref.read(cardRepositoryProvider)->init(); };
        steps.initStore = [ref]() -> QCoro::Task<> { co_await ref.read(sessionRepositoryProvider)->init(); };
        co_await runBootstrap(std::move(steps));
    },
    {.name = "bootstrapProvider"});

} // namespace qm
