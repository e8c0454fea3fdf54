// The daily card ("/daily") and the recall ("/recall/<id>") on the heavy
// store, in a compact window:
//   - BM_DailyFirstFrame, BM_RecallFirstFrame: the screen made and painted at
//     once (its first frame, before any box is read).
//   - BM_DailyOpen/<cold|warm>: made, today's card, the due recall and the
//     unfinished daily read (cold: every provider computed afresh, as on the
//     first visit of a run; warm: as on a later visit), the step shown and
//     painted.
//   - BM_RecallOpen: made, the due item computed afresh over the whole store,
//     the recall step built and painted.
// After the run it prints the figures against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/home/data/home_providers.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/screens/recall_screen.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/screens/daily_screen.h"
#include "frame_report.h"
#include "heavy_store.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace qm {
namespace {

// Opens screen after screen against one store, one provider container and one clock fixed at 9:00
// on 1 June 2025, so that what depends on today does not change with the day of the run. The timed
// loops drop the provider values they want recomputed while timing is paused, then either build a
// screen in a new window or read a provider directly, driving the event loop by hand until the
// result is there. Their samples gather in global lists, in milliseconds, which main prints at the
// end.
const qm::FakeClock& clock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

// The folder is made on the first call and then kept, as the store's files, the repository and the
// preferences must all use the same path.
const QString& folder()
{
    static const QString path = bench::freshScreenFolder(QStringLiteral("daily-bench"));
    return path;
}

// Runs a task to its end from code that is not a coroutine. The task must complete normally, since
// done is set only after the co_await returns.
void wait(QCoro::Task<> task)
{
    bool done = false;
    // The lambda needs a name: its captures live in the closure object, not in the coroutine, so a
    // temporary one would be gone when the coroutine resumes.
    auto run = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    };
    auto running = run();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Opened {
    Opened()
    {
        // The files must be on disk before the repository's init() below reads the folder.
        bench::writeHeavyStore(folder());
        // The deleter does nothing because the clock is a static object that no shared_ptr may
        // delete.
        const auto shared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
        repository = std::make_shared<SessionRepositoryImpl>(folder(), shared);
        cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        wait(repository->init());
        wait(cards->init());
        const QString prefs = QDir(folder()).filePath(QStringLiteral("prefs"));
        container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                sessionRepositoryProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository)),
                cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(cards)),
                clockProvider.overrideWithValue(shared),
                preferencesProvider.overrideWith(
                    [prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, clock()); }),
            },
            &scheduler);
    }
    // Declared before the container, which holds its address: members are destroyed in reverse
    // order, so the container goes first.
    qm::FakeScheduler scheduler;
    std::shared_ptr<SessionRepositoryImpl> repository;
    std::shared_ptr<CardRepositoryImpl> cards;
    std::unique_ptr<qm::ProviderContainer> container;
};

Opened& opened()
{
    static Opened instance;
    return instance;
}

// Everything a first visit computes.
void forgetEverything()
{
    // Only provider values are dropped. The repository and the decks stay the objects that Opened
    // initialised, so a cold visit does not repeat their init().
    qm::ProviderContainer& c = *opened().container;
    invalidateSessionData(c);
    c.invalidate(dailyCardProvider);
    c.invalidate(dueRecallProvider);
    c.invalidate(pendingDailyProvider);
}

template <typename Screen>
struct Frame {
    bench::AppWindow window;
    Screen* screen;
    template <typename... Args>
    explicit Frame(Args&&... args)
    {
        window.resize(400, 820);
        // The arguments go between the container and the parent window: none for the daily, the
        // session id for the recall. The screen is not deleted here, as it goes with its parent.
        screen = new Screen(*opened().container, std::forward<Args>(args)..., &window);
        screen->resize(window.size());
        window.show();
    }
};

// The daily is open once its step shows and the look for an unfinished daily is over.
bool dailyOpen(const DailyCardScreen& screen)
{
    // Data alone is not enough, since a value can be present while a newer read is still loading.
    return screen.stepView() && opened().container->read(pendingDailyProvider).hasData() &&
           !opened().container->read(pendingDailyProvider).isLoading();
}

bool recallOpen(const RecallScreen& screen)
{
    // Having left counts too: a recall that leaves without showing a step would otherwise keep the
    // callers' loops turning for good.
    return screen.step() || screen.hasLeft();
}

QList<double> g_dailyFirst;
QList<double> g_recallFirst;
// Keyed by the names the benchmarks pass or write, which main must repeat exactly: an unknown key
// gives an empty list, not an error.
std::map<std::string, QList<double>> g_open;

void BM_DailyFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        forgetEverything();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            Frame<DailyCardScreen> frame;
            // repaint() paints before it returns, where update() would only queue the work and
            // leave it out of the sample.
            frame.window.repaint();
            // Nanoseconds to milliseconds: 8,300,000 ns is stored as 8.3.
            g_dailyFirst << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
            // The sample is already taken. Waiting here keeps this screen's loading from running
            // on into the next iteration's time.
            while (!dailyOpen(*frame.screen))
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
// A fixed count also keeps the library from calling the function repeatedly to find one, which
// would add its trial samples to the list.
BENCHMARK(BM_DailyFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_DailyOpen(benchmark::State& state, std::string kind)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A warm visit uses whatever earlier visits left in the container. If warm is run by
        // itself, its first sample may be a cold one, but one in 30 hardly moves the median.
        if (kind == "cold")
            forgetEverything();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            Frame<DailyCardScreen> frame;
            while (!dailyOpen(*frame.screen))
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            // The queued resume, then the painted step.
            QCoreApplication::processEvents();
            frame.window.repaint();
            g_open[kind] << timer.nsecsElapsed() / 1e6;
            // Paused inside the block, so that destroying the window and screen is not counted.
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_DailyOpen, cold, std::string("cold"))->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_DailyOpen, warm, std::string("warm"))->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RecallFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Narrower than forgetEverything(): the session data is not invalidated here.
        opened().container->invalidate(dueRecallProvider);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            Frame<RecallScreen> frame(QStringLiteral("bench-new"));
            frame.window.repaint();
            g_recallFirst << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
            while (!recallOpen(*frame.screen))
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecallFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RecallOpen(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        opened().container->invalidate(dueRecallProvider);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            Frame<RecallScreen> frame(QStringLiteral("bench-new"));
            while (!recallOpen(*frame.screen))
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            frame.window.repaint();
            g_open["recall"] << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecallOpen)->Unit(benchmark::kMillisecond)->Iterations(30);

// What the two screens wait for, computed afresh without a screen.
template <typename P>
void computeAfresh(benchmark::State& state, const P& provider, const char* name)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Everything is dropped, not just this provider, so a sample includes any session data it
        // has to read again. The two figures may therefore share work and should not be added up.
        forgetEverything();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await opened().container->readFuture(provider);
            done = true;
        };
        // The task is kept in a variable so that it lives until the loop below has seen done.
        auto running = run();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        g_open[name] << timer.nsecsElapsed() / 1e6;
    }
}
void BM_DueRecall(benchmark::State& state) { computeAfresh(state, dueRecallProvider, "dueRecall"); }
void BM_PendingDaily(benchmark::State& state) { computeAfresh(state, pendingDailyProvider, "pendingDaily"); }
BENCHMARK(BM_DueRecall)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PendingDaily)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] { qm::opened(); }, [] {
        qm::bench::printMedian("daily first frame", qm::g_dailyFirst);
        qm::bench::printMedian("daily open, first visit", qm::g_open["cold"]);
        qm::bench::printMedian("daily open, later visit", qm::g_open["warm"]);
        qm::bench::printMedian("recall first frame", qm::g_recallFirst);
        qm::bench::printMedian("recall open, due item afresh", qm::g_open["recall"]);
        qm::bench::printMedian("  the due recall alone", qm::g_open["dueRecall"]);
        qm::bench::printMedian("  the unfinished daily alone", qm::g_open["pendingDaily"]);
    });
}
