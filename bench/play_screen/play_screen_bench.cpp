// The card play route on the heavy store (its boxes opened and read once as
// at start-up), with one more session in play: a deep session of seven cards
// on its third, answers and a pinned insight on the cards before it. In a
// window 400 wide (compact) and 1280 wide (wide layout):
//   - BM_PlayOpen/<width>: the screen made, the session loaded from the store
//     (a fresh controller, as on the first visit of a run) and its card
//     painted;
//   - BM_PlayReopen/<width>: the same with the session's controller already
//     held (a return to the route in the same run);
//   - BM_PlayFlip/<width>: FLIP THE CARD pressed until the face is painted;
//   - BM_PlayFlipFrames/<width>: the press and the real 400 ms turn after
//     it, the work of every frame painted timed (median, 90th percentile and
//     longest); the press counts in the first frame, reported apart too
//     (FLIP as painted), and so does the first turn of the run (run the
//     bench with --benchmark_filter=FlipFrames for a first turn that
//     nothing was pressed before).
// Before a press the screen, once painted, runs what it queued for after its
// first frame (readying the card's turn), as it does long before a hand can
// press; that idle work is timed apart, in all and its longest turn of the
// event loop. The frames are timed on the clock
// and in the thread's CPU time, which other work on a loaded machine does
// not inflate, and in the CPU time of all the process's threads: the
// painter spreads a frame's large fills and blends over a pool of threads,
// whose part the thread's time leaves out and which, when other work holds
// the cores, the clock waits for.
// After the run it prints the medians against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "core/widgets/buttons.h"
#include "core/widgets/idle_work.h"
#include "core/widgets/view_finder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/canvas/canvas_controller.h"
#include "features/cards/flip_card.h"
#include "features/solo/controller/solo_game_controller.h"
#include "features/solo/facilitator/facilitator_controller.h"
#include "features/solo/play/playing_card.h"
#include "features/solo/screens/card_play_screen.h"
#include "frame_report.h"
#include "heavy_store.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace qm {
namespace {

const QString kSession = QStringLiteral("bench-play");

const qm::FakeClock& clock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

const QString& folder()
{
    static const QString path = bench::freshScreenFolder(QStringLiteral("play-screen-bench"));
    return path;
}

void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The CPU time used so far, in milliseconds: by this thread, or by every
// thread of the process (the painter hands large fills and blends of a
// frame to a pool of threads).
double cpuMs(clockid_t which)
{
    timespec now{};
    clock_gettime(which, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double threadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

QCoro::Task<> seedSessionInPlay(SessionRepository& sessions)
{
    SoloSession::Fields s;
    s.id = kSession;
    s.mode = SoloMode::deepSession;
    s.problem = QStringLiteral("ทีมขายตอบลีดใหม่ช้า ลูกค้าหนีไปหาคู่แข่ง");
    s.status = SessionStatus::active;
    s.cardIds = {QStringLiteral("see_01"),     QStringLiteral("see_02"),   QStringLiteral("think_01"),
                 QStringLiteral("think_02"),   QStringLiteral("imagine_01"), QStringLiteral("build_01"),
                 QStringLiteral("prove_01")};
    s.currentIndex = 2;
    s.startedAt = clock().now();
    co_await sessions.save(SoloSession(s));
    for (const QString& card : {QStringLiteral("see_01"), QStringLiteral("see_02")}) {
        Answer::Fields a;
        a.id = Answer::idFor(kSession, card);
        a.sessionId = kSession;
        a.cardId = card;
        a.content = QStringLiteral("ลีดใหม่รอคำตอบเฉลี่ย 3 วัน");
        a.createdAt = clock().now();
        co_await sessions.saveAnswer(Answer(a));
    }
    Insight::Fields i;
    i.id = Insight::noteIdFor(kSession, QStringLiteral("see_02"));
    i.sessionId = kSession;
    i.cardId = QStringLiteral("see_02");
    i.text = QStringLiteral("คนที่เจอจริงคือเซลส์");
    i.pinned = true;
    i.createdAt = clock().now();
    co_await sessions.saveInsight(Insight(i));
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
            co_await seedSessionInPlay(*self->repository);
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
                // No service to ask: the bench measures the screen.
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

struct Frame {
    bench::AppWindow window;
    CardPlayScreen* screen;
    explicit Frame(int width)
    {
        window.resize(width, 900);
        screen = new CardPlayScreen(*opened().container, kSession, &window);
        screen->resize(window.size());
        window.show();
    }
    bool showsCard() const { return screen->playingCard() != nullptr && ViewFinder::exists(screen, "play_flip"); }
};

std::map<std::string, QList<double>> g_times;

// The screen opened and painted, then left to run what it queued for after
// its first frame, a turn of the event loop at a time until nothing waits;
// the time all of it takes is kept under `name`, and its longest turn (what
// holds the thread in one go) under `name` "longest turn/".
std::unique_ptr<Frame> openIdle(int width, const std::string& name)
{
    auto frame = std::make_unique<Frame>(width);
    runUntil([&] { return frame->showsCard(); });
    frame->window.repaint();
    QElapsedTimer timer;
    timer.start();
    double longest = 0;
    do {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    } while (idleWorkWaiting());
    const double idle = timer.nsecsElapsed() / 1e6;
    const std::string key = std::to_string(width);
    // The first of the run builds what no earlier screen has (fonts loaded once).
    if (!g_times.count(name + key)) {
        g_times[name + "first of the run/" + key] << idle;
        g_times[name + "longest turn, first of the run/" + key] << longest;
    }
    g_times[name + key] << idle;
    g_times[name + "longest turn/" + key] << longest;
    return frame;
}

void BM_PlayOpen(benchmark::State& state, bool held)
{
    const int width = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (!held) {
            opened().container->invalidate(soloGameControllerProvider(kSession));
            opened().container->invalidate(canvasControllerProvider(kSession));
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        {
            Frame frame(width);
            runUntil([&] { return frame.showsCard(); });
            frame.window.repaint();
            g_times[(held ? "reopen/" : "open/") + std::to_string(width)] << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_PlayOpen, fresh, false)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_PlayOpen, held, true)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PlayFlip(benchmark::State& state)
{
    const int width = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        opened().container->invalidate(soloGameControllerProvider(kSession));
        QCoreApplication::processEvents();
        std::unique_ptr<Frame> frame = openIdle(width, "idle after open/");
        auto* flip = ViewFinder::find<KitButton>(frame->screen, QStringLiteral("play_flip"));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        flip->click();
        runUntil([&] { return ViewFinder::exists(frame->screen, QStringLiteral("play_write")); });
        frame->window.repaint();
        g_times["flip/" + std::to_string(width)] << timer.nsecsElapsed() / 1e6;
        g_times["flip cpu/" + std::to_string(width)] << threadCpuMs() - cpu;
        state.PauseTiming();
        frame.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayFlip)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);

// The work of each frame the window paints: every event the application
// delivers from the end of one paint of the window to the end of the next
// (animation ticks, posted rebuilds and layouts, the paint itself), plus
// what the caller adds with `work` (a press made by a direct call).
class FrameTimer : public QObject {
public:
    explicit FrameTimer(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~FrameTimer() override { qApp->removeEventFilter(this); }

    void work(const std::function<void()>& action) { timed(action); }
    // Per frame: on the clock, in this thread's CPU time and in the CPU
    // time of all the process's threads.
    QList<double> times;
    QList<double> cpuTimes;
    QList<double> allCpuTimes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_inside)
            return false;
        m_inside = true;
        const bool paint = watched == m_window && event->type() == QEvent::UpdateRequest;
        // Delivered here, inside the timing; the outer delivery stops.
        timed([watched, event] { QCoreApplication::instance()->notify(watched, event); });
        m_inside = false;
        if (paint) {
            times << m_busy;
            cpuTimes << m_busyCpu;
            allCpuTimes << m_busyAllCpu;
            m_busy = m_busyCpu = m_busyAllCpu = 0;
        }
        return true;
    }

private:
    void timed(const std::function<void()>& action)
    {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        const double allCpu = processCpuMs();
        action();
        m_busy += timer.nsecsElapsed() / 1e6;
        m_busyCpu += threadCpuMs() - cpu;
        m_busyAllCpu += processCpuMs() - allCpu;
    }

    QWidget* m_window;
    bool m_inside = false;
    double m_busy = 0;
    double m_busyCpu = 0;
    double m_busyAllCpu = 0;
};

std::map<std::string, QList<double>> g_frames;
std::map<std::string, QList<double>> g_frameCpu;
std::map<std::string, QList<double>> g_frameAllCpu;
// The longest frame of the first turn of the run, and of the later ones: on
// the clock, and the most CPU time a frame took (this thread; all threads).
std::map<std::string, QList<double>> g_longest;
std::map<std::string, QList<double>> g_longestCpu;
std::map<std::string, QList<double>> g_longestAllCpu;

// FLIP THE CARD pressed and the real 400 ms turn run on the animation
// timer: each frame painted from the press until the card settles.
void BM_PlayFlipFrames(benchmark::State& state)
{
    const int width = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        opened().container->invalidate(soloGameControllerProvider(kSession));
        QCoreApplication::processEvents();
        std::unique_ptr<Frame> frame = openIdle(width, "idle after open/");
        auto* flip = ViewFinder::find<KitButton>(frame->screen, QStringLiteral("play_flip"));
        FlipCard* card = frame->screen->playingCard()->flipCard();
        state.ResumeTiming();
        {
            FrameTimer frames(&frame->window);
            bool turned = false;
            QObject::connect(card, &FlipCard::settled, card, [&turned] { turned = true; });
            frames.work([flip] { flip->click(); });
            while (!turned)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::processEvents();
            const std::string key = std::to_string(width);
            g_frames[key] << frames.times;
            g_frameCpu[key] << frames.cpuTimes;
            g_frameAllCpu[key] << frames.allCpuTimes;
            // The press and the first frame painted after it.
            g_times["flip as painted/" + key] << frames.times.first();
            g_times["flip as painted cpu/" + key] << frames.cpuTimes.first();
            const std::string turn = (g_longest.count("first/" + key) ? "later/" : "first/") + key;
            g_longest[turn] << *std::max_element(frames.times.cbegin(), frames.times.cend());
            g_longestCpu[turn] << *std::max_element(frames.cpuTimes.cbegin(), frames.cpuTimes.cend());
            g_longestAllCpu[turn] << *std::max_element(frames.allCpuTimes.cbegin(), frames.allCpuTimes.cend());
            if (turn.rfind("first/", 0) == 0) {
                g_times["flip as painted, first turn/" + key] << frames.times.first();
                g_times["flip as painted, first turn cpu/" + key] << frames.cpuTimes.first();
            }
        }
        state.PauseTiming();
        frame.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayFlipFrames)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] { qm::opened(); }, [] {
        for (const auto& [name, times] : qm::g_times)
            qm::bench::printMedian("play " + name, times);
        for (const auto& [width, times] : qm::g_frames)
            qm::bench::printFrames("play flip frames/" + width, times);
        for (const auto& [width, times] : qm::g_frameCpu)
            qm::bench::printFrames("play flip frames cpu/" + width, times);
        for (const auto& [width, times] : qm::g_frameAllCpu)
            qm::bench::printFrames("play flip frames cpu, all threads/" + width, times);
        const auto printLongest = [](const char* what, const std::map<std::string, QList<double>>& longest) {
            for (const auto& [turn, times] : longest) {
                std::printf("play flip longest frame%s, %-16s %6.2f ms (the longest of %lld turns)\n", what,
                            (turn + ":").c_str(), *std::max_element(times.cbegin(), times.cend()),
                            static_cast<long long>(times.size()));
            }
        };
        printLongest("", qm::g_longest);
        printLongest(" cpu", qm::g_longestCpu);
        printLongest(" cpu, all threads", qm::g_longestAllCpu);
    });
}
