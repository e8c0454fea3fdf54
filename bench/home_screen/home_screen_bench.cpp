// The home route on the heavy store, its boxes opened and read once as at
// start-up, made in a window already shown (one per width, as the app's
// window is when it navigates) 400 wide (one column) and 1280 wide (two
// columns), BM_HomeOpen/<derived|afterSave>/<width>: the screen made and
// left to the event loop as the app's navigation leaves it (its polish,
// layout and paint are what that loop's next pass delivers), then until
// every section has rendered from its provider and the page is painted
// again, either with the home figures already derived (a return to the tab)
// or after a real save of one answer through the app's announcing store,
// with what the app does once the writes settle done first (the figures
// derived again while the play route still shows): the first visit after a
// save. Per case it keeps
//   - made: the screen made (its sections rendered from what their
//     providers hold);
//   - first: made and painted, the page's first frame;
//   - rest: from there until every section is built and painted too (0 when
//     the first frame already holds them all);
//   - all: the two together;
//   - paints: how many frames the page painted until it was complete.
// BM_HomeFirstVisit/<warm|cold>/<width>: home's first visit after start-up,
// on a store freshly opened as the start-up opens it (its figures derived as
// the start-up derives them while the splash shows), with the font faces
// registered anew as the start-up registers them (which drops every font
// engine made before) and, when warm, the engines made again as the splash
// makes them; cold shows what the first visit would make itself. Of the
// first visit it prints the run's first as well: what the process keeps
// once made (the cards' shadows, the painter's first pictures) is made
// there, as on the app's first visit (run the bench with
// --benchmark_filter=FirstVisit/warm for the 400 px one to be the process's
// first home).
// After the run it prints the medians against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "app/bootstrap.h"
#include "core/theme/font_warm_up.h"
#include "core/theme/palette_context.h"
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

#include "qm/errors.h"
#include "qm/prefs.h"
#include "qm/router.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>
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

// The heavy store home's first visits open, each on its own (a store is
// open in one place at a time).
const QString& firstVisitFolder()
{
    static const QString path = [] {
        const QString made = bench::freshScreenFolder(QStringLiteral("home-first-visit-bench"));
        bench::writeHeavyStore(made);
        return made;
    }();
    return path;
}

// A container over the store in the folder, as the app's root view makes it.
struct Store {
    explicit Store(const QString& folder) : prefs(QDir(folder).filePath(QStringLiteral("prefs")))
    {
        repository = std::make_shared<SessionRepositoryImpl>(folder, clockShared);
        container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                // Under the app's own announcing store, as in the running app.
                sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository)),
                cardRepositoryProvider.overrideWithValue(cards()),
                clockProvider.overrideWithValue(clockShared),
                preferencesProvider.overrideWith(
                    [path = prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(path, clock()); }),
            },
            &scheduler);
        container->read(localWriteRefreshProvider);
    }
    // The start-up's own opening of the store and derivation of home's
    // figures, run to its end.
    void openAsAtStartUp()
    {
        bool ready = false;
        auto open = [](Store* self, bool* done) -> QCoro::Task<> {
            try {
                co_await openStore(*self->repository);
                co_await deriveFigures(*self->container, HomeScreen::figureReads());
            } catch (...) {
                qFatal("opening the store failed: %s", qPrintable(qm::errorText(std::current_exception())));
            }
            *done = true;
        };
        auto running = open(this, &ready);
        runUntil([&] { return ready; });
    }
    static const std::shared_ptr<CardRepositoryImpl>& cards()
    {
        static const std::shared_ptr<CardRepositoryImpl> shared = [] {
            auto made = std::make_shared<CardRepositoryImpl>(
                std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
            bool ready = false;
            auto init = [](CardRepositoryImpl* repository, bool* done) -> QCoro::Task<> {
                co_await repository->init();
                *done = true;
            };
            auto running = init(made.get(), &ready);
            runUntil([&] { return ready; });
            return made;
        }();
        return shared;
    }
    const std::shared_ptr<const qm::Clock> clockShared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
    const QString prefs;
    qm::FakeScheduler scheduler;
    std::shared_ptr<SessionRepositoryImpl> repository;
    std::unique_ptr<qm::ProviderContainer> container;
};

// The store every case but the first visit reads, opened once.
Store& opened()
{
    static Store instance([] {
        bench::writeHeavyStore(folder());
        return folder();
    }());
    static const bool ready = (instance.openAsAtStartUp(), true);
    (void)ready;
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
        window = std::make_unique<bench::AppWindow>();
        window->resize(width, 900);
        window->show();
        runUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    }
    return *window;
}

// Counts the window's frames that painted something: each update request
// the window handles is one frame, counted once a widget of it paints.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& window) : window(window) { qApp->installEventFilter(this); }
    QWidget& window;
    int requests = 0;
    int counted = -1;
    int frames = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched == &window)
            ++requests;
        else if (event->type() == QEvent::Paint && watched->isWidgetType() &&
                 static_cast<QWidget*>(watched)->window() == &window && counted != requests) {
            counted = requests;
            ++frames;
        }
        return false;
    }
};

// The store home is made on by the router's builder.
qm::ProviderContainer* g_homeContainer = nullptr;

// One router per window, its view filling the window, as the app's: a
// screen is made by the router without a parent and put in its page stack.
std::map<int, std::unique_ptr<qm::Router>> g_routers;

qm::Router& routerOf(int width)
{
    std::unique_ptr<qm::Router>& router = g_routers[width];
    if (!router) {
        qm::RouterConfig config;
        config.initialLocation = QStringLiteral("/elsewhere");
        config.transition = std::chrono::milliseconds(0);
        config.routes.emplace_back(qm::Route{QStringLiteral("/elsewhere"), QStringLiteral("elsewhere"),
                                             [](const qm::RouteState&) { return new QWidget; }, {}});
        config.routes.emplace_back(qm::Route{QStringLiteral("/home"), QStringLiteral("home"),
                                             [](const qm::RouteState&) -> QWidget* {
                                                 return new HomeScreen(*g_homeContainer, HomeScreen::SectionFactory{});
                                             },
                                             {}});
        router = std::make_unique<qm::Router>(std::move(config));
        QWidget& window = windowOf(width);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        runUntil([&] { return router->currentPage() && router->currentPage()->isVisible(); });
    }
    return *router;
}

struct Frame {
    QWidget& window;
    qm::Router& router;
    PaintCounter painted{window};
    QPointer<QWidget> screen;
    Frame(qm::ProviderContainer& container, int width) : window(windowOf(width)), router(routerOf(width))
    {
        g_homeContainer = &container;
        router.go(QStringLiteral("/home"));
        screen = router.currentPage();
    }
    ~Frame()
    {
        router.go(QStringLiteral("/elsewhere"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every section has rendered its data: the sessions and the statistics.
    bool complete() const
    {
        return ViewFinder::exists(screen.data(), QStringLiteral("home_stats")) &&
               ViewFinder::findAll(screen.data(), QStringLiteral("home_recent_section")).size() == 1 &&
               !ViewFinder::exists(screen.data(), QStringLiteral("home_recent_skeleton"));
    }
};

void shapeOnce(const QFont& font)
{
    QTextLayout layout(QStringLiteral("Quillmere \u0E01"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

std::map<std::string, QList<double>> g_times;
std::map<std::string, QList<double>> g_frames;

// Makes home in the window of that width, times its first frame and the
// frame that completes it from the timer's start, under the tag.
void measure(qm::ProviderContainer& container, int width, const std::string& tag, const QElapsedTimer& timer)
{
    Frame frame(container, width);
    g_times["made  " + tag] << timer.nsecsElapsed() / 1e6;
    runUntil([&] { return frame.painted.frames > 0; });
    const double first = timer.nsecsElapsed() / 1e6;
    const bool whole = frame.complete();
    // The frame after the last section is in place: what the page
    // posted to itself (polish, layout requests) runs before it.
    if (!whole) {
        runUntil([&] { return frame.complete(); });
        const int before = frame.painted.frames;
        runUntil([&] { return frame.painted.frames > before; });
    }
    const double all = timer.nsecsElapsed() / 1e6;
    g_times["first " + tag] << first;
    g_times["rest  " + tag] << all - first;
    g_times["all   " + tag] << all;
    g_frames[tag] << frame.painted.frames;
}

// What playing a card leaves behind: one answer saved through the app's
// store (its text changed back and forth, so the store keeps its size), and
// what follows once the writes settle, while the play route still shows.
void saveOneAnswer(Store& store)
{
    static int round = 0;
    const std::shared_ptr<SessionRepository> repository = store.container->read(sessionRepositoryProvider);
    Answer::Fields fields = QCoro::waitFor(repository->answersFor(bench::heavySessionId(1))).first().fields();
    static const QString original = fields.content;
    fields.content = ++round % 2 ? original + QStringLiteral(" 12") : original;
    QCoro::waitFor(repository->saveAnswer(Answer(fields)));
    store.scheduler.advance(FigureRefresh::settle);
    QCoreApplication::processEvents();
}

void BM_HomeOpen(benchmark::State& state, bool afterSave)
{
    const int width = int(state.range(0));
    const std::string tag = (afterSave ? "save/" : "open/") + std::to_string(width);
    for (auto _ : state) {
        state.PauseTiming();
        if (afterSave)
            saveOneAnswer(opened());
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        measure(*opened().container, width, tag, timer);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_HomeOpen, derived, false)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_HomeOpen, afterSave, true)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(30);

// Home's first visit after start-up: a store freshly opened as the start-up
// opens it (its boxes read from disk, whatever the start-up decodes and
// derives while the splash shows), then home made on it.
void BM_HomeFirstVisit(benchmark::State& state, bool warm)
{
    const int width = int(state.range(0));
    const std::string tag = std::string(warm ? "first visit/" : "first visit, cold fonts/") + std::to_string(width);
    firstVisitFolder();
    for (auto _ : state) {
        state.PauseTiming();
        bench::registerFacesAsAtStartUp();
        if (warm) {
            bool warmed = false;
            warmUpFonts(&windowOf(width), [&warmed] { warmed = true; });
            runUntil([&] { return warmed; });
        } else {
            // The splash's own text, which is laid out in any case.
            shapeOnce(PaletteContext::theme(&windowOf(width)).textTheme.bodyMedium.font());
        }
        auto store = std::make_unique<Store>(firstVisitFolder());
        store->openAsAtStartUp();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        measure(*store->container, width, tag, timer);
        state.PauseTiming();
        QCoreApplication::processEvents();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_HomeFirstVisit, warm, true)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_HomeFirstVisit, cold, false)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] { qm::opened(); }, [] {
        for (const auto& [name, times] : qm::g_times)
            qm::bench::printMedian("home " + name, times);
        for (const auto& [name, times] : qm::g_times) {
            if (name.rfind("first first visit", 0) == 0)
                std::printf("home %s, the run's first: %.2f ms\n", name.c_str(), times.first());
        }
        for (const auto& [name, frames] : qm::g_frames)
            std::printf("home paints %s (median): %g frames until complete\n", name.c_str(), qm::bench::median(frames));
        qm::g_routers.clear();
        qm::g_windows.clear();
    });
}
