#pragma once

#include "qm/state.h"

#include <QCoroTask>

#include <functional>

namespace qm {

// The start-up work, in its order: the settings load first; then the card
// decks and the local store start at the same time. It finishes when both
// have; if either failed, it then fails with the failure that came first.
struct BootstrapSteps {
    std::function<QCoro::Task<>()> loadSettings;
    std::function<QCoro::Task<>()> initCards;
    std::function<QCoro::Task<>()> initStore;
};
QCoro::Task<> runBootstrap(BootstrapSteps steps);

// Completes or fails; watched (and so started) by the splash alone, never
// disposed. A failure is retried by the container's policy, which runs all
// three steps again.
extern const qm::FutureProvider<void> bootstrapProvider;

} // namespace qm
