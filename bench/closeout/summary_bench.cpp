// The summary route on the heavy store: a finished, decided session opened
// in a window until its step shows, painted once.
//   - BM_SummaryFirstFrame: the screen made and painted at once (its first
//     frame, before any box is read).
//   - BM_SummaryOpen/<kind>: made, every watched record read, the step view
//     built and painted: "stored" sessions have a stored next action and open
//     on the decision step, "draft" sessions have an open close draft and
//     resume into the stepper, "summary" sessions have a complete next
//     action, a bridge line and an open draft and resume on the summary step
//     (recap section, canvas, next action and the prompt's gate or editor).
// Each iteration opens another session, as the first visit of a run would.
// After the run it prints the figures against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/closeout/next_action_store.h"
#include "features/solo/screens/summary_screen.h"
#include "features/summary/summary_store.h"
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
#include <cstdio>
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
    static const QString path = bench::freshScreenFolder(QStringLiteral("summary-bench"));
    return path;
}

// Set-up waits as long as the heavy store takes.
template <typename T>
T settle(QCoro::Task<T> task)
{
    return qm::await(std::move(task), std::chrono::minutes(2));
}

struct Opened {
    Opened()
    {
        bench::writeHeavyStore(folder(), g_sessions);
        const auto shared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
        repository = std::make_shared<SessionRepositoryImpl>(folder(), shared);
        // The shipped decks, read before any screen asks for a card, as the
        // start-up reads them.
        cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        settle([](std::shared_ptr<SessionRepositoryImpl> r, std::shared_ptr<CardRepositoryImpl> c) -> QCoro::Task<int> {
            co_await r->init();
            co_await c->init();
            co_return 0;
        }(repository, cards));
        const QString prefs = QDir(folder()).filePath(QStringLiteral("prefs"));
        container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                sessionRepositoryProvider.overrideWithValue(repository),
                cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(cards)),
                clockProvider.overrideWithValue(shared),
                preferencesProvider.overrideWith(
                    [prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, clock()); }),
            },
            &scheduler);
    }
    // A next action that every decision accepts, and an open draft, so that
    // the session resumes on its summary step.
    void closeUpToTheSummary(const std::vector<QString>& ids)
    {
        NextAction::Fields f;
        f.experiment = QStringLiteral("ส่งอีเมลตอบกลับอัตโนมัติ 20 ฉบับ");
        f.owner = QStringLiteral("คุณ");
        f.dueDate = clock().now() + std::chrono::hours(24 * 7);
        f.metric = QStringLiteral("ตอบภายใน 2 ชั่วโมง ไม่น้อยกว่า 80%");
        f.preMortem = QStringLiteral("ลูกค้าไม่เชื่อคำตอบอัตโนมัติและโทรกลับมาถามซ้ำ");
        f.exampleIo = QStringLiteral("Input: อีเมลลูกค้าร้องเรียน → Output: ป้ายด่วนพร้อมเหตุผล");
        f.confidence = 60;
        f.basis = QStringLiteral("fact");
        f.reason = QStringLiteral("งบประมาณยังไม่พอ");
        f.killedBy = QStringLiteral("__none__");
        f.parkCounter = QStringLiteral("ทีมตอบอีเมลทันอยู่แล้วในช่วงนี้");
        f.aiRole = QStringLiteral("อ่าน → จัดกลุ่ม → แจ้งเตือน");
        const NextAction action(f);
        for (const QString& id : ids) {
            settle([](std::shared_ptr<SessionRepositoryImpl> r, QString id, NextAction a) -> QCoro::Task<int> {
                co_await saveNextAction(*r, id, a, clock());
                co_await saveCloseDraft(*r, id, CloseDraft(a, QString(), true), clock());
                co_return 0;
            }(repository, id, action));
        }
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

// The decided, non-daily sessions with a stored next action (odd ones for
// "stored", even ones for "first", so that no session is opened twice) or
// an open close draft ("draft").
const std::vector<QString>& sessionsOf(const std::string& kind)
{
    static std::map<std::string, std::vector<QString>> lists;
    std::vector<QString>& list = lists[kind];
    if (list.empty()) {
        for (int i = 0; i < g_sessions; ++i) {
            const bool daily = i % 10 < 2;
            const bool decided = i % 5 != 4;
            if (daily || !decided)
                continue;
            const bool stored = i % 3 != 0;
            if (kind == "summary" ? (!stored && i % 2 == 1)
                                  : kind == "draft" ? (!stored && i % 2 == 0)
                                                    : (stored && i % 2 == (kind == "first" ? 0 : 1)))
                list.push_back(bench::heavySessionId(i));
        }
    }
    return list;
}

struct Frame {
    bench::AppWindow window;
    SummaryScreen* screen;
    explicit Frame(const QString& sessionId)
    {
        window.resize(400, 820);
        screen = new SummaryScreen(*opened().container, sessionId, CloseOutStepViews::standard(), &window);
        screen->resize(window.size());
        window.show();
    }
};

QList<double> g_firstFrame;
std::map<std::string, QList<double>> g_open;

void BM_SummaryFirstFrame(benchmark::State& state)
{
    const std::vector<QString>& ids = sessionsOf("first");
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            Frame frame(ids[next++ % ids.size()]);
            frame.window.repaint();
            benchmark::DoNotOptimize(frame.screen);
            g_firstFrame << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
            // Let what it started finish before the next one.
            while (!frame.screen->stepView())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_SummaryOpen(benchmark::State& state, std::string kind)
{
    const std::vector<QString>& ids = sessionsOf(kind);
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            Frame frame(ids[next++ % ids.size()]);
            while (!frame.screen->stepView())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            // The queued resume, then the painted step.
            QCoreApplication::processEvents();
            frame.window.repaint();
            g_open[kind] << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
// Registered once the store's size is known: at most one iteration per
// session of its kind, so that a small store opens none of them twice.
void registerBenchmarks()
{
    const auto iterations = [](const std::string& kind) {
        return benchmark::IterationCount(std::min<std::size_t>(60, sessionsOf(kind).size()));
    };
    benchmark::RegisterBenchmark("BM_SummaryFirstFrame", BM_SummaryFirstFrame)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations("first"));
    for (const std::string kind : {"stored", "draft", "summary"})
        benchmark::RegisterBenchmark(("BM_SummaryOpen/" + kind).c_str(), BM_SummaryOpen, kind)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations(kind));
}

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    qm::g_sessions = qm::bench::takeSessionCount(argc, argv);
    qm::registerBenchmarks();
    return qm::bench::runOffscreen(argc, argv, [] { qm::opened().closeUpToTheSummary(qm::sessionsOf("summary")); }, [] {
        qm::bench::printMedian("summary first frame", qm::g_firstFrame);
        qm::bench::printMedian("summary open, stored action", qm::g_open["stored"]);
        qm::bench::printMedian("summary open, resumed draft", qm::g_open["draft"]);
        qm::bench::printMedian("summary open, summary step", qm::g_open["summary"]);
    });
}
