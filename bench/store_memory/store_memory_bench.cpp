// What the local store costs at start-up as it grows: the size series of
// 250, 1,000 and 4,000 sessions (the heavy store's shape), each start in a
// process of its own, interleaved round by round.
//   - start-up read: the bootstrap's opening and first read of the four
//     boxes (openStore), against its anchor from the same round, the bare
//     parse: the same box files read and every stored value parsed by the
//     JSON parser alone, its document dropped.
//   - resident memory: the process's growth (VmRSS) over the read and then
//     over home's figures derived as the start-up derives them, per stored
//     session, against the store's size on disk per session; and the growth
//     from one size to the next per session added, which is what the store
//     costs with the process's fixed part taken out.
//
//   store_memory_bench [--rounds N]   (5)
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "box_frames.h"
#include "heavy_store.h"

#include "app/bootstrap.h"
#include "bench_stats.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/home/screens/home_screen.h"
#include "features/retrieval/daily_decision.h"
#include "features/summary/summary_providers.h"
#include "qm/json.h"
#include "qm/task_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const qm::FakeClock& fakeClock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

std::shared_ptr<const qm::Clock> sharedClock() { return std::shared_ptr<const qm::Clock>(&fakeClock(), [](auto*) {}); }

const char* const kBoxes[] = {"sessions", "answers", "insights", "opportunities"};

long heapInUseKiB() { return long(mallinfo2().uordblks / 1024); }

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

template <typename T>
T settle(QCoro::Task<T> task)
{
    return qm::await(std::move(task), std::chrono::minutes(5));
}

// The bare parse: the box files read whole, their frames walked and every
// stored value parsed into a JSON document that is then dropped.
int childParse(const QString& folder)
{
    const long before = bench::residentKiB();
    const auto start = Clock::now();
    std::size_t values = 0;
    for (const char* box : kBoxes) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(box) + QStringLiteral(".box")));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        const QByteArray bytes = file.readAll();
        qm::boxframes::walkFrames({bytes.constData(), std::size_t(bytes.size())}, [&](const qm::boxframes::Frame& frame) {
            const qm::Json document = qm::parseJson(frame.value);
            values += document.size() > 0 ? 1 : 0;
        }, [](const qm::boxframes::Damage&) {});
    }
    const double ms = msSince(start);
    std::printf("%.3f %ld %ld %ld %ld %zu\n", ms, before, bench::residentKiB(), bench::residentKiB(), heapInUseKiB(), values);
    return 0;
}

// The start-up: the store opened and read as the bootstrap does, then home's
// figures derived as the start-up derives them, each settled.
int childRead(const QString& folder)
{
    auto cards = std::make_shared<CardRepositoryImpl>(
        std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
    settle(cards->init());
    const long before = bench::residentKiB();
    auto repository = std::make_shared<SessionRepositoryImpl>(folder, sharedClock());
    const auto start = Clock::now();
    settle(openStore(*repository));
    const double ms = msSince(start);
    const long afterRead = bench::residentKiB();

    qm::ProviderContainer container(std::vector<qm::Override>{sessionRepositoryProvider.overrideWithValue(repository),
                                                              cardRepositoryProvider.overrideWithValue(cards),
                                                              clockProvider.overrideWithValue(sharedClock())});
    settle(deriveFigures(container, HomeScreen::figureReads()));
    settle(container.readFuture(pendingDailyProvider));
    settle(container.readFuture(pendingSprintsProvider));
    settle(container.readFuture(dueCheckInsProvider));
    settle(container.readFuture(dueDailyReopensProvider));
    settle(container.readFuture(thinkingStatsProvider));
    settle(container.readFuture(continueSessionProvider));
    settle(container.readFuture(opportunitiesProvider));
    settle(container.readFuture(recentSessionsProvider));
    std::printf("%.3f %ld %ld %ld %ld 0\n", ms, before, afterRead, bench::residentKiB(), heapInUseKiB());
    return 0;
}

struct Sample {
    double ms = 0;
    double readKiB = 0;     // growth over the read
    double figuresKiB = 0;  // growth over the read and the figures
    double heapKiB = 0;     // heap in use at the end
};

std::optional<Sample> runChild(const QString& self, const char* mode, const QString& folder)
{
    QProcess child;
    child.start(self, {QStringLiteral("--child"), QString::fromLatin1(mode), folder});
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s child for %s failed: %s\n", mode, qPrintable(folder),
                     child.readAllStandardError().constData());
        return std::nullopt;
    }
    double ms = 0;
    long before = 0, afterRead = 0, afterFigures = 0, heap = 0, values = 0;
    const QByteArray out = child.readAllStandardOutput();
    if (std::sscanf(out.constData(), "%lf %ld %ld %ld %ld %ld", &ms, &before, &afterRead, &afterFigures, &heap, &values) != 6)
        return std::nullopt;
    return Sample{ms, double(afterRead - before), double(afterFigures - before), double(heap)};
}

double diskBytes(const QString& folder)
{
    double bytes = 0;
    for (const char* box : kBoxes)
        bytes += double(QFileInfo(QDir(folder).filePath(QString::fromLatin1(box) + QStringLiteral(".box"))).size());
    return bytes;
}

template <typename Field>
double medianOf(const std::vector<Sample>& samples, Field field)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(sample.*field);
    return qm::bench::median(values);
}

int runSeries(int rounds)
{
    QTemporaryDir temporary;
    const QByteArray chosen = qgetenv("QM_BENCH_DIR");
    const QString base = chosen.isEmpty() ? temporary.path() : QString::fromLocal8Bit(chosen);
    const std::vector<int> sizes{250, 1000, 4000};
    std::map<int, QString> folders;
    for (int size : sizes) {
        const QString folder = QDir(base).filePath(QStringLiteral("store-memory-%1").arg(size));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Every session in the past, a week before the clock, as in the home bench.
        bench::writeHeavyStore(folder, size, fakeClock().now() - bench::kSessionSpacing * size - std::chrono::hours(24 * 7));
        folders[size] = folder;
    }
    const QString self = QCoreApplication::applicationFilePath();
    std::map<int, std::vector<Sample>> reads, parses;
    for (int round = 0; round < rounds; ++round) {
        for (int size : sizes) {
            // Alternated within the round, so that both see the same machine.
            const bool parseFirst = round % 2 == 1;
            for (int pass = 0; pass < 2; ++pass) {
                const bool parse = (pass == 0) == parseFirst;
                const std::optional<Sample> sample = runChild(self, parse ? "parse" : "read", folders[size]);
                if (!sample)
                    return 1;
                (parse ? parses : reads)[size].push_back(*sample);
            }
        }
    }

    std::printf("%d rounds; medians\n\n", rounds);
    std::printf("%-8s %10s %12s %12s %8s\n", "sessions", "disk KiB", "read ms", "bare ms", "read/bare");
    for (int size : sizes) {
        const double read = medianOf(reads[size], &Sample::ms);
        const double bare = medianOf(parses[size], &Sample::ms);
        std::printf("%-8d %10.0f %12.2f %12.2f %7.2fx\n", size, diskBytes(folders[size]) / 1024, read, bare, read / bare);
    }
    std::printf("\n%-8s %14s %16s %16s %14s %14s\n", "sessions", "disk/session", "RSS read/sess", "RSS +figs/sess",
                "x disk", "heap in use");
    for (int size : sizes) {
        const double disk = diskBytes(folders[size]) / 1024 / size;
        const double read = medianOf(reads[size], &Sample::readKiB) / size;
        const double figures = medianOf(reads[size], &Sample::figuresKiB) / size;
        std::printf("%-8d %11.2f KiB %12.2f KiB %12.2f KiB %13.2fx %10.0f KiB\n", size, disk, read, figures,
                    figures / disk, medianOf(reads[size], &Sample::heapKiB));
    }
    std::printf("\n%-14s %16s %16s %10s\n", "step", "disk/added", "RSS/added", "x disk");
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        const int from = sizes[i - 1], to = sizes[i];
        const double added = to - from;
        const double disk = (diskBytes(folders[to]) - diskBytes(folders[from])) / 1024 / added;
        const double rss = (medianOf(reads[to], &Sample::figuresKiB) - medianOf(reads[from], &Sample::figuresKiB)) / added;
        std::printf("%5d -> %-5d %12.2f KiB %12.2f KiB %9.2fx\n", from, to, disk, rss, rss / disk);
    }
    return 0;
}

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return args.at(2) == QLatin1String("parse") ? qm::childParse(args.at(3)) : qm::childRead(args.at(3));
    int rounds = 5;
    if (args.size() == 3 && args.at(1) == QLatin1String("--rounds"))
        rounds = std::max(1, args.at(2).toInt());
    return qm::runSeries(rounds);
}
