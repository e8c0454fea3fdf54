#pragma once

#include "data/local/local_writes.h"
#include "domain/repositories/session_repository.h"
#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace qm {

// The start-up work, in its order: the settings load first; then the card
// decks and the local store start at the same time; once both are in, the
// first screen's figures are derived from them. If the decks or the store
// failed, it fails with the failure that came first, once both have
// finished, and derives nothing.
struct BootstrapSteps {
    std::function<QCoro::Task<>()> loadSettings;
    std::function<QCoro::Task<>()> initCards;
    std::function<QCoro::Task<>()> initStore;
    std::function<QCoro::Task<>()> deriveFigures;
};
QCoro::Task<> runBootstrap(BootstrapSteps steps);

// The store's part of the start-up: opens it, then reads each of its boxes
// once, each read in a turn of the event loop of its own (the splash keeps
// moving between them), so that the records are decoded while the splash
// shows and not when the first screen reads them. A failed read is the
// screens' to report when they read: here it is logged, and the store counts
// as open.
QCoro::Task<> openStore(SessionRepository& repository);

// Runs each read in a turn of the event loop of its own, in order, so that
// the splash keeps moving while home's figures (HomeScreen::figureReads) are
// derived. A read that throws is logged and the next one runs: a figure
// that failed is the screen's to report when it watches it.
QCoro::Task<> deriveFigures(qm::ProviderAccess ref, std::vector<std::function<void(const qm::ProviderAccess&)>> reads);

// Completes or fails; watched (and so started) by the splash alone, never
// disposed. A failure is retried by the container's policy, which runs all
// three steps again.
extern const qm::FutureProvider<void> bootstrapProvider;

// What a committed local write changed, invalidated: the session data
// (invalidateSessionData for the written session), the session's close-out
// records, and the due recall after a review or a daily decision.
void refreshAfterWrite(const qm::ProviderAccess& ref, const LocalWrite& write);

// The one follower of the local store's writes: read once at start-up by the
// root view, it applies refreshAfterWrite to every committed write for as
// long as the container lives.
extern const qm::Provider<std::shared_ptr<const qm::Subscription>> localWriteRefreshProvider;

} // namespace qm
