/*
 * Runs screen benchmarks without a display and prints their times against fixed limits.
 * runOffscreen sets up the application and fonts, then calls prepare, the selected benchmarks and
 * report in that order; the folder, font and print helpers are for the code it calls.
 */
#include "frame_report.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/theme_controller.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace qm::bench {

QString freshScreenFolder(const QString& name)
{
    // Static, so all calls share one temporary folder, which is deleted with its contents when the
    // process ends.
    static QTemporaryDir temporary;
    const QByteArray chosen = qgetenv("QM_BENCH_DIR");
    const QString base = chosen.isEmpty() ? temporary.path() : QString::fromLocal8Bit(chosen);
    const QString inside = QDir(base).filePath(name);
    // Deletes whatever an earlier run left under this name, also in a folder chosen through
    // QM_BENCH_DIR. It must come before mkpath, which then creates the missing parents along with
    // "prefs".
    QDir(inside).removeRecursively();
    QDir().mkpath(QDir(inside).filePath(QStringLiteral("prefs")));
    return inside;
}

AppWindow::AppWindow()
{
    (new ThemeController(false, this))->attach(this);
}

void printMedian(const std::string& what, const QList<double>& times)
{
    const double ms = median(times);
    // A negative median stands for an empty list.
    if (ms < 0)
        return;
    // About 16.67 ms: a median of 25 ms prints as "over" and 1.5x.
    constexpr double frame = 1000.0 / 60.0;
    std::printf("%-48s %9.2f ms  (%s one 60 Hz frame of %.2f ms, %.1fx)\n", (what + " (median):").c_str(), ms,
                ms <= frame ? "within" : "over", frame, ms / frame);
}

void printFrames(const std::string& what, QList<double> times)
{
    // max_element below would give an end iterator for an empty list, which must not be
    // dereferenced.
    if (times.isEmpty())
        return;
    const double longest = *std::max_element(times.cbegin(), times.cend());
    // The longest time is judged against two limits: 10 ms is over 8 ms yet within a frame.
    std::printf("%-34s %4lld frames  median %6.2f  p90 %6.2f  max %6.2f ms  (longest %s 8 ms, %s one 60 Hz frame)\n",
                (what + ":").c_str(), static_cast<long long>(times.size()), median(times), percentile(times, 0.9),
                longest, longest <= 8.0 ? "within" : "over", longest <= 1000.0 / 60.0 ? "within" : "over");
}

void registerFacesAsAtStartUp()
{
    QFontDatabase::removeAllApplicationFonts();
    AppFonts::load(QStringLiteral(QM_BENCH_FONTS));
}

int runOffscreen(int argc, char** argv, const std::function<void()>& prepare, const std::function<void()>& report)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppFonts::load(QStringLiteral(QM_BENCH_FONTS));
    prepare();
    // Takes the benchmark flags out of argv after QApplication has taken its own. prepare has
    // already run by now, even when the flags select no benchmark.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    report();
    return 0;
}

} // namespace qm::bench
