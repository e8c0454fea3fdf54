// The application's resident memory after a round of route visits on the
// heavy store, beside its anchor: a bare Qt window of the same size that
// makes the same visits, each a plain page with one line of text put in a
// page stack in place of the one before. Each start runs in a process of its
// own on the offscreen platform with the application's font faces loaded;
// the two alternate round by round, so that both see the same machine. It
// prints the medians of the resident memory (VmRSS) after the visits and
// their ratio.
//
//   route_memory_bench [--rounds N]   (5)
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "bench_stats.h"
#include "frame_report.h"
#include "heavy_store.h"

#include "app/bootstrap.h"
#include "app/quillmere_app.h"
#include "core/theme/app_text_styles.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "qm/prefs.h"
#include "qm/task_wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qm {
namespace {

const qm::FakeClock& fakeClock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

// The visits, in order: every tab, the mode picker, the daily card, and a
// decided session's canvases and summary.
QStringList visits()
{
    const QString decided = bench::heavySessionId(10);
    return {QStringLiteral("/"),
            QStringLiteral("/ideas"),
            QStringLiteral("/profile"),
            QStringLiteral("/modes"),
            QStringLiteral("/daily"),
            QStringLiteral("/canvas/") + decided,
            QStringLiteral("/opportunity-canvas/") + decided,
            QStringLiteral("/summary/") + decided,
            QStringLiteral("/")};
}

constexpr QSize kWindow{1280, 820};

// A few turns of the event loop, then the window painted: what a visit
// shows once its page has settled.
void settle(QWidget& window)
{
    for (int turn = 0; turn < 20; ++turn)
        QApplication::processEvents(QEventLoop::AllEvents);
    window.repaint();
}

int childApp(const QString& folder)
{
    auto repository = std::make_shared<SessionRepositoryImpl>(
        folder, std::shared_ptr<const qm::Clock>(&fakeClock(), [](auto*) {}));
    qm::await(openStore(*repository), std::chrono::minutes(2));
    auto cards = std::make_shared<CardRepositoryImpl>(
        std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
    qm::await(cards->init(), std::chrono::minutes(1));
    const QString prefs = QDir(folder).filePath(QStringLiteral("prefs"));
    QuillmereApp app({
        clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(&fakeClock(), [](auto*) {})),
        sessionStoreProvider.overrideWithValue(std::shared_ptr<SessionRepository>(repository)),
        cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(cards)),
        preferencesProvider.overrideWith([prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, fakeClock()); }),
    });
    app.router().setTransitionDuration(std::chrono::milliseconds(0));
    app.resize(kWindow);
    app.show();
    settle(app);
    for (const QString& route : visits()) {
        app.router().go(route);
        settle(app);
        // A visit that did not arrive, or found no page, measures nothing.
        if (app.router().location() != route || !app.router().currentPage()) {
            std::fprintf(stderr, "the visit to %s ended at %s\n", qPrintable(route), qPrintable(app.router().location()));
            return 3;
        }
    }
    std::printf("%ld\n", bench::residentKiB());
    return 0;
}

int childBare()
{
    QWidget window;
    window.resize(kWindow);
    auto* pages = new QStackedWidget;
    (new QVBoxLayout(&window))->addWidget(pages);
    window.show();
    settle(window);
    for (const QString& route : visits()) {
        QWidget* before = pages->currentWidget();
        auto* page = new QWidget;
        (new QVBoxLayout(page))->addWidget(new QLabel(route));
        pages->addWidget(page);
        pages->setCurrentWidget(page);
        if (before) {
            pages->removeWidget(before);
            before->deleteLater();
        }
        settle(window);
    }
    std::printf("%ld\n", bench::residentKiB());
    return 0;
}

std::optional<long> runChild(const QString& self, const char* mode, const QString& folder)
{
    QProcess child;
    child.start(self, {QStringLiteral("--child"), QString::fromLatin1(mode), folder});
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s child failed: %s\n", mode, child.readAllStandardError().constData());
        return std::nullopt;
    }
    bool ok = false;
    const long kib = child.readAllStandardOutput().trimmed().toLong(&ok);
    return ok ? std::optional<long>(kib) : std::nullopt;
}

int runRounds(int rounds)
{
    QTemporaryDir temporary;
    const QByteArray chosen = qgetenv("QM_BENCH_DIR");
    const QString base = chosen.isEmpty() ? temporary.path() : QString::fromLocal8Bit(chosen);
    const QString folder = QDir(base).filePath(QStringLiteral("route-memory"));
    QDir(folder).removeRecursively();
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("prefs")));
    bench::writeHeavyStore(folder);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> app, bare;
    for (int round = 0; round < rounds; ++round) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool bareFirst = round % 2 == 1;
            const bool isBare = (pass == 0) == bareFirst;
            const std::optional<long> kib = runChild(self, isBare ? "bare" : "app", folder);
            if (!kib)
                return 1;
            (isBare ? bare : app).push_back(double(*kib));
        }
    }
    const double a = qm::bench::median(app);
    const double b = qm::bench::median(bare);
    std::printf("%d rounds of %lld visits, window %d x %d; medians\n", rounds, qlonglong(visits().size()),
                kWindow.width(), kWindow.height());
    std::printf("RSS after the visits: application (heavy store) %.0f KiB, bare window %.0f KiB, app/bare %.2fx, "
                "app - bare %.0f KiB\n",
                a, b, a / b, a - b);
    return 0;
}

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--child")) {
        qm::AppFonts::load(QStringLiteral(QM_ROUTE_FONTS));
        return args.at(2) == QLatin1String("bare") ? qm::childBare() : qm::childApp(args.value(3));
    }
    int rounds = 5;
    if (args.size() == 3 && args.at(1) == QLatin1String("--rounds"))
        rounds = std::max(1, args.at(2).toInt());
    return qm::runRounds(rounds);
}
