// The two canvas routes on the heavy store, each opened in a window until
// its page shows, painted once:
//   - BM_CanvasOpen: "/canvas/<id>", the twelve fields and the progress.
//   - BM_OpportunityCanvasOpen: "/opportunity-canvas/<id>", the nine
//     blocks, the strip and the growth section.
// Each iteration opens another decided session, as the first visit of a run
// would (its canvas read from the store). The facilitator service counts as
// unavailable, so no growth request leaves the machine. After the run it
// prints the figures against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "core/widgets/view_finder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/canvas/screens/canvas_screen.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/screens/opportunity_canvas_screen.h"
#include "frame_report.h"
#include "heavy_store.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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
    static const QString path = bench::freshScreenFolder(QStringLiteral("canvas-bench"));
    return path;
}

struct Opened {
    Opened()
    {
        bench::writeHeavyStore(folder());
        const auto shared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
        repository = std::make_shared<SessionRepositoryImpl>(folder(), shared);
        // The shipped decks, read before any screen asks for a card, as the
        // start-up reads them.
        cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        bool done = false;
        auto init = [](std::shared_ptr<SessionRepositoryImpl> r, std::shared_ptr<CardRepositoryImpl> c,
                       bool* done) -> QCoro::Task<> {
            co_await r->init();
            co_await c->init();
            *done = true;
        }(repository, cards, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const QString prefs = QDir(folder()).filePath(QStringLiteral("prefs"));
        container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                sessionRepositoryProvider.overrideWithValue(repository),
                cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(cards)),
                clockProvider.overrideWithValue(shared),
                preferencesProvider.overrideWith(
                    [prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, clock()); }),
                facilitatorAvailableProvider.overrideWith([](qm::Ref&) -> QCoro::Task<bool> { co_return false; }),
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

// Decided, non-daily sessions: even ones for one route, odd ones for the
// other, so that no canvas is opened twice.
std::vector<QString> decidedSessions(int parity)
{
    std::vector<QString> list;
    for (int i = 0; i < bench::kSessions; ++i) {
        const bool daily = i % 10 < 2;
        const bool decided = i % 5 != 4;
        if (!daily && decided && i % 2 == parity)
            list.push_back(bench::heavySessionId(i));
    }
    return list;
}

using Make = std::function<QWidget*(const QString& sessionId, QWidget* window)>;

QList<double> g_canvas;
QList<double> g_opportunity;

void open(benchmark::State& state, const std::vector<QString>& ids, const Make& make, const QString& pageKey,
          QList<double>& figures)
{
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            bench::AppWindow window;
            window.resize(400, 820);
            QWidget* screen = make(ids[next++ % ids.size()], &window);
            screen->resize(window.size());
            window.show();
            while (!ViewFinder::exists(&window, pageKey))
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            window.repaint();
            figures << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_CanvasOpen(benchmark::State& state)
{
    static const std::vector<QString> ids = decidedSessions(0);
    open(
        state, ids,
        [](const QString& id, QWidget* window) -> QWidget* { return new CanvasScreen(*opened().container, id, window); },
        QStringLiteral("canvas_list"), g_canvas);
}
BENCHMARK(BM_CanvasOpen)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_OpportunityCanvasOpen(benchmark::State& state)
{
    static const std::vector<QString> ids = decidedSessions(1);
    open(
        state, ids,
        [](const QString& id, QWidget* window) -> QWidget* {
            return new OpportunityCanvasScreen(*opened().container, id, window);
        },
        QStringLiteral("opportunity_canvas"), g_opportunity);
}
BENCHMARK(BM_OpportunityCanvasOpen)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] { qm::opened(); }, [] {
        qm::bench::printMedian("canvas open", qm::g_canvas);
        qm::bench::printMedian("opportunity canvas open", qm::g_opportunity);
    });
}
