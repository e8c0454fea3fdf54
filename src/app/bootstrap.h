#pragma once

#include "data/local/local_writes.h"
#include "domain/repositories/session_repository.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>

#include <chrono>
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

// A read of one of home's figures (HomeScreen::figureReads), which derives
// it and keeps it in the container.
using FigureRead = std::function<void(const qm::ProviderAccess&)>;

// Runs each read in a turn of the event loop of its own, in order, so that
// the splash keeps moving while home's figures (HomeScreen::figureReads) are
// derived. A read that throws is logged and the next one runs: a figure
// that failed is the screen's to report when it watches it.
QCoro::Task<> deriveFigures(qm::ProviderAccess ref, std::vector<FigureRead> reads);

// Completes or fails; watched (and so started) by the splash alone, never
// disposed. A failure is retried by the container's policy, which runs all
// three steps again.
extern const qm::FutureProvider<void> bootstrapProvider;

// Home's figures derived again after the store was written, so that the next
// visit home finds them made instead of deriving them while its screen is
// built (while another route shows, nothing watches them). Each write starts
// the wait of `settle` over and stops a pass under way, so that a burst of
// writes (a close-out's) makes one pass; then the reads run in order, one a
// turn of the event loop, on the scheduler. A read that throws is logged and
// the next one runs. Destroying it drops what is pending.
class FigureRefresh {
public:
    static constexpr std::chrono::milliseconds settle{250};

    FigureRefresh(qm::ProviderAccess access, qm::Scheduler& scheduler, std::vector<FigureRead> reads);
    // Its timers call back to it where it stands.
    FigureRefresh(const FigureRefresh&) = delete;
    FigureRefresh& operator=(const FigureRefresh&) = delete;
    void afterWrite();

private:
    void readFrom(std::size_t index);

    qm::ProviderAccess m_access;
    qm::Scheduler& m_scheduler;
    std::vector<FigureRead> m_reads;
    qm::TimerHandle m_next;
};

// What follows the local store's writes: the refresh of home's figures, and
// the subscription that feeds it (ended first, as the last member).
struct LocalWriteFollower {
    LocalWriteFollower(qm::ProviderAccess access, qm::Scheduler& scheduler, std::vector<FigureRead> reads)
        : figures(std::move(access), scheduler, std::move(reads))
    {
    }
    FigureRefresh figures;
    qm::Subscription subscription;
};

// Read once at start-up by the root view: derives home's figures again once
// the local store's writes settle (FigureRefresh over HomeScreen::figureReads),
// for as long as the container lives. The readers of the store follow its
// revisions themselves (localRevisionProvider); this only makes home's next
// visit find its figures made.
extern const qm::Provider<std::shared_ptr<const LocalWriteFollower>> localWriteRefreshProvider;

} // namespace qm
