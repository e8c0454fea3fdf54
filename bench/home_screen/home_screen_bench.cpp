// The home route on the heavy store, its boxes opened and read once as at
// start-up, made in a window already shown (one per width, as the app's
// window is when it navigates) 400 wide (one column) and 1280 wide (two
// columns), BM_HomeOpen/<derived|afterSave>/<width>: the screen made and
// painted at once, then until every section has rendered from its provider
// and is painted, either with the home figures already derived (a return to
// the tab) or right after invalidateSessionData, so that every figure is
// derived again (the first visit after a save). Per case it keeps
//   - first: made and painted, the page's first frame (the sections that
//     stand last in the column are built after it);
//   - rest: from there until those are built and painted too;
//   - all: the two together.
// After the run it prints the medians against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "core/widgets/view_finder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_screen.h"
#include "frame_report.h"
#include "heavy_store.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace qm {
namespace {

const qm::FakeClock& clock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

const QString& folder()
{
    static const QString path = bench::freshScreenFolder(QStringLiteral("home-screen-bench"));
    return path;
}

void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Opened {
    Opened()
    {
        bench::writeHeavyStore(folder());
        const auto shared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
        repository = std::make_shared<SessionRepositoryImpl>(folder(), shared);
        cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        bool ready = false;
        auto init = [](Opened* self, bool* done) -> QCoro::Task<> {
            co_await self->repository->init();
            co_await self->cards->init();
            // The bootstrap's first read, which decodes every stored value.
            co_await self->repository->all();
            *done = true;
        };
        auto running = init(this, &ready);
        runUntil([&] { return ready; });
        const QString prefs = QDir(folder()).filePath(QStringLiteral("prefs"));
        container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                sessionRepositoryProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository)),
                cardRepositoryProvider.overrideWithValue(cards),
                clockProvider.overrideWithValue(shared),
                preferencesProvider.overrideWith(
                    [prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, clock()); }),
            },
            &scheduler);
    }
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

// One window per width, shown and exposed once, as the app's window is when
// it navigates: a screen made in it paints at once (before the window is
// exposed a repaint paints nothing). Closed before the application ends.
std::map<int, std::unique_ptr<QWidget>> g_windows;

QWidget& windowOf(int width)
{
    std::unique_ptr<QWidget>& window = g_windows[width];
    if (!window) {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        window->show();
        runUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    }
    return *window;
}

struct Frame {
    QWidget& window;
    std::unique_ptr<HomeScreen> screen;
    explicit Frame(int width) : window(windowOf(width))
    {
        screen = std::make_unique<HomeScreen>(*opened().container, HomeScreen::SectionFactory{}, &window);
        screen->resize(window.size());
        screen->show();
    }
    // Every section has rendered its data: the sessions and the statistics.
    bool complete() const
    {
        return ViewFinder::exists(screen.get(), QStringLiteral("home_stats")) &&
               ViewFinder::findAll(screen.get(), QStringLiteral("home_recent_section")).size() == 1 &&
               !ViewFinder::exists(screen.get(), QStringLiteral("home_recent_skeleton"));
    }
};

std::map<std::string, QList<double>> g_times;

void BM_HomeOpen(benchmark::State& state, bool afterSave)
{
    const int width = int(state.range(0));
    const std::string tag = (afterSave ? "save/" : "open/") + std::to_string(width);
    for (auto _ : state) {
        state.PauseTiming();
        if (afterSave)
            invalidateSessionData(*opened().container);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            Frame frame(width);
            frame.window.repaint();
            const double first = timer.nsecsElapsed() / 1e6;
            runUntil([&] { return frame.complete(); });
            // What the page posted to itself (layout requests, views to
            // delete) runs before the next frame too.
            QCoreApplication::processEvents();
            const double built = timer.nsecsElapsed() / 1e6;
            frame.window.repaint();
            const double all = timer.nsecsElapsed() / 1e6;
            g_times["first " + tag] << first;
            g_times["rest  " + tag] << all - first;
            g_times["rest built " + tag] << built - first;
            g_times["all   " + tag] << all;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_HomeOpen, derived, false)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_HomeOpen, afterSave, true)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] { qm::opened(); }, [] {
        for (const auto& [name, times] : qm::g_times)
            qm::bench::printMedian("home " + name, times);
        qm::g_windows.clear();
    });
}
