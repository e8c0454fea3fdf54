// The home data and the other derived figures on two generated stores: the
// heavy one (1,000 sessions, 10,000 answers, 15,000 insights and 1,000
// opportunities in the four boxes on disk) and one ten times smaller, so that
// the growth of every figure with the store's size shows, and a size series
// of 250, 1,000 and 4,000 sessions with every date before the clock, whose
// steps show whether a figure grows faster than the store.
//   - home/recompute: invalidateSessionData, then every home provider read to
//     its value, as the home screen does after a save elsewhere: the
//     providers read the store again, and a figure whose reads did not
//     change is the one kept from those reads.
//   - home/afterWrite: the same after a real save of one answer, which
//     changes the answers box, so the figures that read it derive again.
//   - home/afterInsightWrite: every home and other derived figure after a
//     real save of one card note, which changes the insights box.
//   - home/<provider>: the same for one provider at a time.
//   - insightWrite/<provider>: one provider at a time after a save of one
//     card note.
//   - derived/<provider>: the other providers that read the whole store (due
//     recall, pending dailies, due reopens, due check-ins, ideas), each after
//     invalidating it.
//   - read/<call>: one per-session read of the repository.
//   - bootstrap/open: the bootstrap's opening of the four boxes
//     (SessionRepositoryImpl::init on the same files); bootstrap/first-read:
//     opening them and the first read of each, which decodes every value.
// After the run it prints every figure for both stores, their ratio and
// whether the heavy one fits in one 60 Hz frame. With --benchmark_repetitions
// the figures are the medians.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "heavy_store.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "features/home/data/home_providers.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/spaced_recall.h"
#include "features/summary/summary_providers.h"

#include "qm/task_wait.h"
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qm {
namespace {

using namespace std::chrono_literals;

const qm::FakeClock& clock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

// A fresh folder for one store under the bench's base folder.
QString freshFolder(const QString& name)
{
    static QTemporaryDir temporary;
    const QByteArray chosen = qgetenv("QM_BENCH_DIR");
    const QString base = chosen.isEmpty() ? temporary.path() : QString::fromLocal8Bit(chosen);
    const QString inside = QDir(base).filePath(QStringLiteral("home-bench-") + name);
    QDir(inside).removeRecursively();
    QDir().mkpath(inside);
    return inside;
}

// Set-up waits as long as the heavy store takes.
template <typename T>
T settle(QCoro::Task<T> task)
{
    return qm::await(std::move(task), std::chrono::minutes(2));
}

std::shared_ptr<const qm::Clock> sharedClock() { return std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {}); }

// One generated store, opened as the application opens it, with a provider
// container over it and the shipped card decks.
struct Store {
    Store(QString storeName, int sessionCount, qm::Instant start = bench::kStart)
        : name(std::move(storeName)), sessions(sessionCount), folder(freshFolder(name))
    {
        bench::writeHeavyStore(folder, sessions, start);
        repository = std::make_shared<SessionRepositoryImpl>(folder, sharedClock());
        settle(repository->init());
        auto cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        settle(cards->init());
        container = std::make_unique<qm::ProviderContainer>(std::vector<qm::Override>{
            sessionRepositoryProvider.overrideWithValue(repository),
            cardRepositoryProvider.overrideWithValue(cards),
            clockProvider.overrideWithValue(sharedClock())});
        // The copy that bootstrap/open opens: the boxes above stay locked.
        copy = freshFolder(name + QStringLiteral("-open"));
        for (const char* box : {"sessions", "answers", "insights", "opportunities"}) {
            const QString file = QString::fromLatin1(box) + QStringLiteral(".box");
            QFile::copy(QDir(folder).filePath(file), QDir(copy).filePath(file));
        }
    }
    QString name;
    int sessions;
    QString folder;
    QString copy;
    std::shared_ptr<SessionRepositoryImpl> repository;
    std::unique_ptr<qm::ProviderContainer> container;
};

using Reader = std::function<void(qm::ProviderContainer&)>;

// Family members are made per call, so the reader keeps its own copy.
template <typename P>
Reader readerOf(P provider)
{
    return [provider](qm::ProviderContainer& container) {
        benchmark::DoNotOptimize(settle(container.readFuture(provider)));
    };
}

// The plain provider over opportunitiesProvider, once its future settled.
void readVisibleOpportunities(qm::ProviderContainer& container)
{
    settle(container.readFuture(opportunitiesProvider));
    if (!container.read(visibleOpportunitiesProvider).hasData())
        throw std::runtime_error("visible opportunities did not settle");
}

struct Named {
    std::string name;
    Reader read;
};

// The home data providers: the dashboard, the ideas list and the profile.
const std::vector<Named>& homeReaders()
{
    static const std::vector<Named> readers = {
        {"opportunities", readerOf(opportunitiesProvider)},
        {"opportunityById", readerOf(opportunityByIdProvider(QStringLiteral("opp-50")))},
        {"visibleOpportunities", readVisibleOpportunities},
        {"recentSessions", readerOf(recentSessionsProvider)},
        {"continueSession", readerOf(continueSessionProvider)},
        {"calibrationBands", readerOf(calibrationBandsProvider)},
        {"thinkingStats", readerOf(thinkingStatsProvider)},
        {"pendingSprints", readerOf(pendingSprintsProvider)},
    };
    return readers;
}

// The other derived providers over the whole store, each after the
// invalidation that recomputes it: invalidateSessionData leaves the due
// recall and the due check-ins to their own users, who invalidate them by name.
const std::vector<std::pair<Named, std::function<void(qm::ProviderContainer&)>>>& derivedReaders()
{
    static const std::vector<std::pair<Named, std::function<void(qm::ProviderContainer&)>>> readers = {
        {{"dueRecall", readerOf(dueRecallProvider)},
         [](qm::ProviderContainer& container) { container.invalidate(dueRecallProvider); }},
        {{"dueCheckIns", readerOf(dueCheckInsProvider)},
         [](qm::ProviderContainer& container) { container.invalidate(dueCheckInsProvider); }},
        {{"pendingDaily", readerOf(pendingDailyProvider)},
         [](qm::ProviderContainer& container) { invalidateSessionData(container); }},
        {{"dueDailyReopens", readerOf(dueDailyReopensProvider)},
         [](qm::ProviderContainer& container) { invalidateSessionData(container); }},
        {{"ideas", readVisibleOpportunities}, [](qm::ProviderContainer& container) { invalidateSessionData(container); }},
    };
    return readers;
}

void readHome(qm::ProviderContainer& container)
{
    for (const Named& reader : homeReaders())
        reader.read(container);
}

void homeRecompute(benchmark::State& state, Store* store)
{
    qm::ProviderContainer& container = *store->container;
    readHome(container);
    for (auto _ : state) {
        invalidateSessionData(container);
        readHome(container);
    }
}

// A record saved again and again, its text alternating so that the store
// keeps its size, each save followed by the invalidations a write makes and
// then the read: what a real save costs the figures read, the box's own
// bookkeeping and the providers' derivations from the changed box included.
template <typename Record, typename Save>
void afterSave(benchmark::State& state, Store* store, Record record, QString Record::Fields::*text, Save save,
               const Reader& read)
{
    qm::ProviderContainer& container = *store->container;
    read(container);
    typename Record::Fields fields = record.fields();
    const QString original = fields.*text;
    int round = 0;
    for (auto _ : state) {
        fields.*text = ++round % 2 ? original + QStringLiteral(" 12") : original;
        settle(save(*store->repository, Record(fields)));
        invalidateSessionData(container);
        container.invalidate(dueRecallProvider);
        container.invalidate(dueCheckInsProvider);
        read(container);
    }
}

// One answer saved again, then every home provider read.
void homeAfterWrite(benchmark::State& state, Store* store)
{
    const Answer answer = settle(store->repository->answersFor(bench::heavySessionId(1))).first();
    afterSave(state, store, answer, &Answer::Fields::content,
              [](SessionRepository& repository, Answer saved) { return repository.saveAnswer(std::move(saved)); },
              readHome);
}

// One card note saved again, then the figures read (every figure home
// derives again after a write, or one of them), as the app reads them once
// the writes have settled: the insights box changed, so every figure that
// reads the insights derives again.
void afterInsightWrite(benchmark::State& state, Store* store, const Reader& read)
{
    std::optional<Insight> note;
    for (const Insight& insight : settle(store->repository->insightsFor(bench::heavySessionId(1)))) {
        if (!insight.isReserved())
            note = insight;
    }
    if (!note) {
        state.SkipWithError("the session has no card note");
        return;
    }
    afterSave(state, store, *note, &Insight::Fields::text,
              [](SessionRepository& repository, Insight saved) { return repository.saveInsight(std::move(saved)); },
              read);
}

// The home readers and the other derived ones, each once.
std::vector<const Named*> everyReader()
{
    std::vector<const Named*> readers;
    for (const Named& reader : homeReaders())
        readers.push_back(&reader);
    for (const auto& [reader, invalidate] : derivedReaders())
        readers.push_back(&reader);
    return readers;
}

void readEveryFigure(qm::ProviderContainer& container)
{
    for (const Named* reader : everyReader())
        reader->read(container);
}

void homeProvider(benchmark::State& state, Store* store, const Reader* read)
{
    qm::ProviderContainer& container = *store->container;
    (*read)(container);
    for (auto _ : state) {
        invalidateSessionData(container);
        (*read)(container);
    }
}

void derivedProvider(benchmark::State& state, Store* store, const Reader* read,
                     const std::function<void(qm::ProviderContainer&)>* invalidate)
{
    qm::ProviderContainer& container = *store->container;
    (*read)(container);
    for (auto _ : state) {
        (*invalidate)(container);
        (*read)(container);
    }
}

// One per-session read, walking the sessions so that no one session is warm.
template <typename Call>
void perSessionRead(benchmark::State& state, Store* store, Call call)
{
    SessionRepositoryImpl& repository = *store->repository;
    // The first read of a box after opening decodes it; that is bootstrap/first-read.
    settle(repository.all());
    call(repository, bench::heavySessionId(0), state);
    int i = 0;
    for (auto _ : state) {
        call(repository, bench::heavySessionId(i), state);
        i = (i + 7) % store->sessions;
    }
}

void answersFor(SessionRepositoryImpl& repository, const QString& sessionId, benchmark::State& state)
{
    const QList<Answer> answers = settle(repository.answersFor(sessionId));
    if (answers.size() != bench::kAnswersPerSession)
        state.SkipWithError("the session's answers are missing");
    benchmark::DoNotOptimize(answers);
}

void insightsFor(SessionRepositoryImpl& repository, const QString& sessionId, benchmark::State& state)
{
    const QList<Insight> insights = settle(repository.insightsFor(sessionId));
    if (insights.isEmpty())
        state.SkipWithError("the session's insights are missing");
    benchmark::DoNotOptimize(insights);
}

void opportunityFor(SessionRepositoryImpl& repository, const QString& sessionId, benchmark::State& state)
{
    const std::optional<Opportunity> opportunity = settle(repository.opportunityForSession(sessionId));
    if (!opportunity)
        state.SkipWithError("the session's opportunity is missing");
    benchmark::DoNotOptimize(opportunity);
}

void latestActive(SessionRepositoryImpl& repository, const QString&, benchmark::State& state)
{
    const std::optional<SoloSession> session = settle(repository.latestActive());
    if (!session)
        state.SkipWithError("no active session");
    benchmark::DoNotOptimize(session);
}

void bootstrapOpen(benchmark::State& state, Store* store, bool firstRead)
{
    for (auto _ : state) {
        SessionRepositoryImpl repository(store->copy, sharedClock());
        settle(repository.init());
        if (firstRead) {
            benchmark::DoNotOptimize(settle(repository.all()));
            benchmark::DoNotOptimize(settle(repository.answersFor(bench::heavySessionId(0))));
            benchmark::DoNotOptimize(settle(repository.allInsights()));
            benchmark::DoNotOptimize(settle(repository.allOpportunities()));
        }
        benchmark::DoNotOptimize(repository);
    }
}

// Keeps one time per benchmark, in milliseconds: the median when repetitions
// ran, else the one run.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            const double perUnit = run.time_unit == benchmark::kMillisecond ? 1.0
                : run.time_unit == benchmark::kMicrosecond                  ? 1e-3
                                                                            : 1e-6;
            figures[run.run_name.function_name] = run.GetAdjustedRealTime() * perUnit;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> figures;
};

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    using namespace qm;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    static Store heavy(QStringLiteral("heavy"), 1000);
    static Store small(QStringLiteral("small"), 100);
    // The size series: the same shape at 250, 1,000 and 4,000 sessions, each
    // ending a week before the clock, so that every date lies in the past
    // and each store holds as many due items per session as the others.
    const auto seriesStart = [](int sessionCount) {
        return qm::clock().now() - bench::kSessionSpacing * sessionCount - std::chrono::hours(24 * 7);
    };
    static Store series250(QStringLiteral("250"), 250, seriesStart(250));
    static Store series1000(QStringLiteral("1000"), 1000, seriesStart(1000));
    static Store series4000(QStringLiteral("4000"), 4000, seriesStart(4000));
    std::vector<std::string> figures;
    const auto add = [&](const std::string& figure, Store& store, auto&& body) {
        const std::string name = figure + "/" + store.name.toStdString();
        benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond);
        if (&store == &heavy)
            figures.push_back(figure);
    };
    for (Store* store : {&heavy, &small, &series250, &series1000, &series4000}) {
        add("home/recompute", *store, [store](benchmark::State& state) { homeRecompute(state, store); });
        add("home/afterWrite", *store, [store](benchmark::State& state) { homeAfterWrite(state, store); });
        add("home/afterInsightWrite", *store,
            [store](benchmark::State& state) { afterInsightWrite(state, store, readEveryFigure); });
        for (const Named& reader : homeReaders())
            add("home/" + reader.name, *store,
                [store, read = &reader.read](benchmark::State& state) { homeProvider(state, store, read); });
        for (const auto& [reader, invalidate] : derivedReaders())
            add("derived/" + reader.name, *store, [store, read = &reader.read, inv = &invalidate](benchmark::State& state) {
                derivedProvider(state, store, read, inv);
            });
        for (const Named* reader : everyReader())
            add("insightWrite/" + reader->name, *store, [store, read = &reader->read](benchmark::State& state) {
                afterInsightWrite(state, store, *read);
            });
        add("read/answersFor", *store, [store](benchmark::State& state) { perSessionRead(state, store, answersFor); });
        add("read/insightsFor", *store, [store](benchmark::State& state) { perSessionRead(state, store, insightsFor); });
        add("read/opportunityForSession", *store,
            [store](benchmark::State& state) { perSessionRead(state, store, opportunityFor); });
        add("read/latestActive", *store, [store](benchmark::State& state) { perSessionRead(state, store, latestActive); });
        add("bootstrap/open", *store, [store](benchmark::State& state) { bootstrapOpen(state, store, false); });
        add("bootstrap/first-read", *store, [store](benchmark::State& state) { bootstrapOpen(state, store, true); });
    }

    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    constexpr double frame = 1000.0 / 60.0;
    std::printf("\n%-34s %12s %12s %8s  %s\n", "figure", "heavy ms", "small ms", "ratio", "heavy against one 60 Hz frame");
    for (const std::string& figure : figures) {
        const auto heavyAt = reporter.figures.find(figure + "/heavy");
        const auto smallAt = reporter.figures.find(figure + "/small");
        if (heavyAt == reporter.figures.end())
            continue;
        const double h = heavyAt->second;
        const double s = smallAt == reporter.figures.end() ? -1 : smallAt->second;
        std::printf("%-34s %12.4f %12.4f %8.1f  %s\n", figure.c_str(), h, s, s > 0 ? h / s : 0.0,
                    h <= frame ? "within" : "over");
    }
    std::printf("(stores: heavy %d sessions, small %d; size ratio %.0f)\n", heavy.sessions, small.sessions,
                double(heavy.sessions) / small.sessions);

    // Each step of the series is a store four times larger: a figure that
    // grows linearly grows 4x, and "linear" allows 1.2 times that (4.8x).
    std::printf("\n%-34s %10s %10s %10s %9s %9s  %s\n", "size series", "250 ms", "1000 ms", "4000 ms", "x1000/250",
                "x4000/1000", "growth");
    const auto at = [&](const std::string& figure, const Store& store) {
        const auto found = reporter.figures.find(figure + "/" + store.name.toStdString());
        return found == reporter.figures.end() ? -1.0 : found->second;
    };
    for (const std::string& figure : figures) {
        const double a = at(figure, series250);
        const double b = at(figure, series1000);
        const double c = at(figure, series4000);
        if (a <= 0 || b <= 0 || c <= 0)
            continue;
        const double worst = std::max(b / a, c / b);
        std::printf("%-34s %10.4f %10.4f %10.4f %9.1f %9.1f  %s\n", figure.c_str(), a, b, c, b / a, c / b,
                    worst <= 4 * 1.2 ? "linear" : "faster than linear");
    }
    return 0;
}
