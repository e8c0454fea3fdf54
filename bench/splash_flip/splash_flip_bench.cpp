// The splash's card flip, offscreen:
//   - BM_SplashShadowBlur: one blur of a shadow the size of the splash's
//     card, what each frame cost when the flip blurred its shadow afresh.
//   - BM_SplashFlipFrame: one frame in the middle of the flip (the tick and
//     its paint), which scales and fades the shadow blurred at the first paint.
// After the run it prints the figures against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "app/bootstrap.h"
#include "app/quillmere_app.h"
#include "app/splash_screen.h"
#include "core/theme/app_shadows.h"
#include "data/providers/preferences_provider.h"
#include "frame_report.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"
#include "qm/time.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;

QList<double> g_blurs;
QList<double> g_frames;

// The app on its splash, with a bootstrap that outlasts the flip.
struct Splash {
    Splash()
    {
        const QString prefs = QDir(bench::freshScreenFolder(QStringLiteral("splash-flip-bench"))).filePath(QStringLiteral("prefs"));
        const qm::FakeClock* fixed = &clock;
        app = std::make_unique<QuillmereApp>(
            std::vector<qm::Override>{
                bootstrapProvider.overrideWith([](qm::Ref& ref) -> QCoro::Task<> {
                    co_await qm::sleepFor(ref.scheduler(), 60s);
                }),
                preferencesProvider.overrideWith(
                    [prefs, fixed](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, *fixed); }),
            },
            &scheduler);
        app->router().setTransitionDuration(0ms);
        app->resize(420, 760);
        app->show();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        screen = app->findChild<SplashScreen*>();
    }

    qm::FakeClock clock{qm::Instant::local(2025, 6, 1, 9, 0)};
    qm::FakeScheduler scheduler;
    std::unique_ptr<QuillmereApp> app;
    SplashScreen* screen = nullptr;
};

void BM_SplashShadowBlur(benchmark::State& state)
{
    const qreal sigma = 32 * 0.57735 + 0.5;
    const qreal dpr = qApp->devicePixelRatio();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(blurredRoundedRect(QSize(260, 340), 28, sigma, dpr));
        g_blurs << timer.nsecsElapsed() / 1e6;
    }
}
BENCHMARK(BM_SplashShadowBlur)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SplashFlipFrame(benchmark::State& state)
{
    auto splash = std::make_unique<Splash>();
    for (auto _ : state) {
        // The middle of the flip, where the card turns; a new start once it ends.
        qreal p = SplashScreen::flipAt(splash->screen->value());
        while (p < 0.05 || p > 0.95) {
            state.PauseTiming();
            if (splash->scheduler.now() >= SplashScreen::kDuration - SplashScreen::kFrame)
                splash = std::make_unique<Splash>();
            else
                splash->scheduler.advance(SplashScreen::kFrame);
            p = SplashScreen::flipAt(splash->screen->value());
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        splash->scheduler.advance(SplashScreen::kFrame);
        splash->screen->repaint();
        g_frames << timer.nsecsElapsed() / 1e6;
    }
}
BENCHMARK(BM_SplashFlipFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] {}, [] {
        qm::bench::printMedian("splash shadow blur", qm::g_blurs);
        qm::bench::printFrames("splash flip frame", qm::g_frames);
    });
}
