// The plan step on the heavy store: a decided BUILD or TEST session whose
// close-out screen has loaded, then its plan step made as the saved action
// makes it and painted.
//   - BM_PlanStepOpen/<reveal>: the step made (with the reveal over it, or
//     without as under reduced motion), its canvas read and shown, painted.
//   - BM_PlanRevealFrame: one frame of the reveal painted, at moments across
//     its run (mini cards, gather, flip, front at rest, fade).
// Each iteration opens another session, as the first visit of a run would.
// After the run it prints the figures against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/solo/closeout/plan_reveal.h"
#include "features/solo/closeout/plan_step.h"
#include "features/solo/screens/summary_screen.h"
#include "features/solo/widgets/opportunity_canvas_body.h"
#include "frame_report.h"
#include "heavy_store.h"
#include "store_size.h"

#include "qm/task_wait.h"
#include "qm/prefs.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace qm {
namespace {

// The heavy store's size; every session id picked is one of its own.
int g_sessions = bench::kSessions;

const qm::FakeClock& clock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

const QString& folder()
{
    static const QString path = bench::freshScreenFolder(QStringLiteral("plan-bench"));
    return path;
}

// Set-up waits as long as the heavy store takes.
void settle(QCoro::Task<> task)
{
    qm::await(std::move(task), std::chrono::minutes(2));
}

struct Opened {
    Opened()
    {
        bench::writeHeavyStore(folder(), g_sessions);
        const auto shared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
        repository = std::make_shared<SessionRepositoryImpl>(folder(), shared);
        settle(repository->init());
        const QString prefs = QDir(folder()).filePath(QStringLiteral("prefs"));
        container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                sessionRepositoryProvider.overrideWithValue(repository),
                clockProvider.overrideWithValue(shared),
                preferencesProvider.overrideWith(
                    [prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, clock()); }),
            },
            &scheduler);
    }
    qm::FakeScheduler scheduler;
    std::shared_ptr<SessionRepositoryImpl> repository;
    std::unique_ptr<qm::ProviderContainer> container;
};

Opened& opened()
{
    static Opened instance;
    return instance;
}

// The non-daily BUILD and TEST sessions of the heavy store.
const std::vector<QString>& planSessions()
{
    static const std::vector<QString> list = [] {
        std::vector<QString> ids;
        for (int i = 0; i < g_sessions; ++i) {
            if (i % 10 == 5 || i % 10 == 6)
                ids.push_back(bench::heavySessionId(i));
        }
        return ids;
    }();
    return list;
}

QList<double> g_frames;
std::map<std::string, QList<double>> g_open;

void BM_PlanStepOpen(benchmark::State& state, bool reveal)
{
    const std::string kind = reveal ? "reveal" : "still";
    const std::vector<QString>& ids = planSessions();
    std::size_t next = reveal ? 0 : ids.size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        {
            bench::AppWindow window;
            window.resize(400, 820);
            // The close-out screen as the stepper leaves it: every record read.
            auto* screen = new SummaryScreen(*opened().container, ids[next++ % ids.size()],
                                             CloseOutStepViews::standard(), &window);
            screen->resize(window.size());
            window.show();
            while (!screen->stepView())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::processEvents();
            screen->flow().setShowPlanReveal(reveal);
            state.ResumeTiming();
            QElapsedTimer timer;
            timer.start();
            auto* step = new PlanStep(*opened().container, screen->flow(), screen->state(), &window);
            step->setGeometry(window.rect());
            step->show();
            while (!step->canvas()->canvasArea())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            window.repaint();
            g_open[kind] << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_PlanRevealFrame(benchmark::State& state)
{
    bench::AppWindow window;
    window.resize(400, 820);
    PlanReveal::Content content;
    for (int i = 0; i < PlanRevealTimeline::kMaxDecks; ++i)
        content.decks << DeckId(i % 5);
    content.title = QStringLiteral("Score 200 leads by hand and compare with the sales team");
    content.metric = QStringLiteral("Reply time under 1 day for 80% of new leads");
    content.dueAndOwner = QStringLiteral("8 Jun · Nok");
    auto* reveal = new PlanReveal(content, [] {}, [] {}, PlanRevealTimeline::kDuration, &window);
    reveal->setGeometry(window.rect());
    window.show();
    QCoreApplication::processEvents();
    const qreal moments[] = {0.1, 0.3, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95};
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        reveal->holdAt(moments[next++ % std::size(moments)]);
        window.repaint();
        g_frames << timer.nsecsElapsed() / 1e6;
    }
}
// Registered once the store's size is known: each open takes its own half of
// the sessions, at most one iteration per session, so that a small store
// opens none of them twice.
void registerBenchmarks()
{
    const auto opens = benchmark::IterationCount(std::min<std::size_t>(40, planSessions().size() / 2));
    benchmark::RegisterBenchmark("BM_PlanStepOpen/reveal", BM_PlanStepOpen, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(opens);
    benchmark::RegisterBenchmark("BM_PlanStepOpen/still", BM_PlanStepOpen, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(opens);
    benchmark::RegisterBenchmark("BM_PlanRevealFrame", BM_PlanRevealFrame)->Unit(benchmark::kMillisecond)->Iterations(90);
}

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    qm::g_sessions = qm::bench::takeSessionCount(argc, argv);
    qm::registerBenchmarks();
    return qm::bench::runOffscreen(argc, argv, [] { qm::opened(); }, [] {
        qm::bench::printMedian("plan step open with its reveal", qm::g_open["reveal"]);
        qm::bench::printMedian("plan step open, reduced motion", qm::g_open["still"]);
        qm::bench::printMedian("plan reveal frame", qm::g_frames);
    });
}
