// The home data and the other derived figures on two generated stores: the
// heavy one (1,000 sessions, 10,000 answers, 15,000 insights and 1,000
// opportunities in the four boxes on disk) and one ten times smaller, so that
// the growth of every figure with the store's size shows.
//   - home/recompute: invalidateSessionData, then every home provider read to
//     its value, as the home screen does after a save. Nothing derived is kept
//     between computations, so each run derives everything again.
//   - home/<provider>: the same for one provider at a time.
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

#include "box_frames.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action_record.h"
#include "features/home/data/home_providers.h"
#include "features/retrieval/daily_decision.h"
#include "features/retrieval/spaced_recall.h"
#include "features/solo/summary/summary_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace qm {
namespace {

using namespace std::chrono_literals;

constexpr int kAnswersPerSession = 10;
constexpr int kInsightsPerSession = 15;

const qm::Instant kStart = qm::Instant::local(2024, 1, 1, 9, 0);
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

class BoxWriter {
public:
    void put(const QString& key, const qm::Json& record)
    {
        const QByteArray k = key.toUtf8();
        const QByteArray v = qm::toJsonText(record).toUtf8();
        qm::boxframes::appendFrame(m_bytes, qm::boxframes::textKey({k.constData(), std::size_t(k.size())}),
                                   {v.constData(), std::size_t(v.size())});
        ++m_count;
    }
    void write(const QString& folder, const QString& name) const
    {
        QFile file(QDir(folder).filePath(name + QStringLiteral(".box")));
        if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes.data(), qint64(m_bytes.size())) != qint64(m_bytes.size()))
            throw std::runtime_error("cannot write the box fixture");
    }
    int count() const { return m_count; }

private:
    std::string m_bytes;
    int m_count = 0;
};

const char* const kDecks[] = {"see", "think", "imagine", "build", "prove"};

SoloMode modeOf(int i)
{
    switch (i % 10) {
    case 0:
    case 1:
        return SoloMode::dailyThinking;
    case 2:
    case 3:
        return SoloMode::quickFlip;
    case 4:
        return SoloMode::deepSession;
    default:
        return SoloMode::guidedSprint;
    }
}

std::optional<Decision> decisionOf(int i)
{
    switch (i % 5) {
    case 0:
        return Decision::build;
    case 1:
        return Decision::test;
    case 2:
        return Decision::park;
    case 3:
        return Decision::kill;
    default:
        return std::nullopt;
    }
}

// A store shaped like years of one person's play: most sessions finished,
// half of them decided with a plan, check-ins, recalls, bridges and prompts.
void writeStore(const QString& folder, int sessionCount)
{
    BoxWriter sessions, answers, insights, opportunities;
    for (int i = 0; i < sessionCount; ++i) {
        const QString sid = QStringLiteral("5f0c%1-7a2b-4c1d-9e3f-%2").arg(i % 97, 4, 10, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
        const qm::Instant started = kStart + std::chrono::hours(9 * i);
        const SoloMode mode = modeOf(i);
        const bool active = i % 13 == 0;
        QStringList cards;
        for (int c = 0; c < kAnswersPerSession; ++c)
            cards.append(QStringLiteral("%1_%2").arg(QLatin1String(kDecks[c % 5])).arg(c + 1 + i % 20, 2, 10, QLatin1Char('0')));
        const SoloSession session({.id = sid,
                                   .mode = mode,
                                   .problem = i % 17 == 0 ? QString() : QStringLiteral("ทีมตอบอีเมลลูกค้าช้า วันละ %1 ฉบับ").arg(40 + i % 60),
                                   .status = active ? SessionStatus::active : SessionStatus::completed,
                                   .cardIds = cards,
                                   .currentIndex = active ? 3 : kAnswersPerSession - 1,
                                   .startedAt = started,
                                   .finishedAt = active ? std::nullopt : std::optional(started + 40min)});
        sessions.put(sid, session.toJson());

        for (int c = 0; c < kAnswersPerSession; ++c) {
            const Answer answer({.id = Answer::idFor(sid, cards[c]),
                                 .sessionId = sid,
                                 .cardId = cards[c],
                                 .content = c % 3 == 0 ? QStringLiteral("ลูกค้ารอเฉลี่ย %1 ชั่วโมงก่อนได้คำตอบแรก").arg(c + 2)
                                                       : QStringLiteral("คนตอบมีคนเดียว และต้องเปิดระบบสามหน้าจอ"),
                                 .createdAt = started + std::chrono::minutes(3 * c),
                                 .basis = c == 4 ? QStringLiteral("assumption") : QString()});
            answers.put(answer.id(), answer.toJson());
        }

        const std::optional<Decision> decision = mode == SoloMode::dailyThinking ? std::nullopt : decisionOf(i);
        opportunities.put(QStringLiteral("opp-%1").arg(i),
                          Opportunity({.id = QStringLiteral("opp-%1").arg(i),
                                       .sessionId = sid,
                                       .problem = session.problem(),
                                       .currentWorkflow = i % 4 == 0 ? QString() : QStringLiteral("เปิดอ่านทีละฉบับ"),
                                       .solution = QStringLiteral("คัดอีเมลด่วนขึ้นก่อน"),
                                       .aiRole = QStringLiteral("อ่าน → จัดกลุ่ม → แจ้งเตือน"),
                                       .successMetric = QStringLiteral("ตอบฉบับแรกภายใน 2 ชั่วโมง"),
                                       .decision = decision,
                                       .createdAt = started,
                                       .updatedAt = started + 45min})
                              .toJson());

        int slot = 0;
        const auto insight = [&](const QString& id, QLatin1String cardId, const QString& text, bool pinned = false) {
            insights.put(id, Insight({.id = id, .sessionId = sid, .cardId = cardId, .text = text, .pinned = pinned,
                                      .createdAt = started + std::chrono::minutes(50 + slot++)})
                                 .toJson());
        };
        const auto note = [&](int c) {
            insights.put(Insight::noteIdFor(sid, cards[c]),
                         Insight({.id = Insight::noteIdFor(sid, cards[c]), .sessionId = sid, .cardId = cards[c],
                                  .text = QStringLiteral("จดไว้: ทดลองกับลูกค้า %1 ราย").arg(c + 3),
                                  .createdAt = started + std::chrono::minutes(30 + c)})
                             .toJson());
            ++slot;
        };
        const NextAction action({.experiment = QStringLiteral("ส่งอีเมลตอบกลับอัตโนมัติ 20 ฉบับ"),
                                 .owner = QStringLiteral("คุณ"),
                                 .dueDate = started + 168h,
                                 .metric = QStringLiteral("ตอบภายใน 2 ชั่วโมง ไม่น้อยกว่า 80%"),
                                 .preMortem = QStringLiteral("ลูกค้าไม่เชื่อคำตอบอัตโนมัติ"),
                                 .confidence = 40 + i % 60,
                                 .basis = QStringLiteral("fact"),
                                 .reason = decision == Decision::park || decision == Decision::kill
                                     ? QStringLiteral("งบประมาณยังไม่พอ") : QString(),
                                 .aiRole = QStringLiteral("อ่าน → จัดกลุ่ม")});
        if (decision && i % 3 != 0)
            insights.put(ReservedInsight::nextActionId(sid), nextActionInsight(sid, action, started + 50min).toJson()), ++slot;
        if (decision && i % 3 == 0)
            insights.put(ReservedInsight::closeDraftId(sid),
                         closeDraftInsight(sid, CloseDraft(NextAction({.experiment = action.experiment()}), QString(), i % 2 == 0),
                                           started + 50min).toJson()), ++slot;
        if (decision == Decision::build || decision == Decision::test) {
            for (int round = 1; round <= 2; ++round)
                insight(ReservedInsight::outcomeId(sid, round), ReservedInsight::outcomeMarker,
                        QStringLiteral(R"({"confidence":%1,"outcome":"%2","round":%3})")
                            .arg(40 + i % 60)
                            .arg(QLatin1String(i % 3 == 0 ? "worked" : i % 3 == 1 ? "didNotWork" : "unclear"))
                            .arg(round));
        }
        if (mode == SoloMode::dailyThinking) {
            insight(ReservedInsight::dailyDraftId(sid), ReservedInsight::dailyDraftMarker,
                    QStringLiteral(R"({"decision":"park","closure":{},"bridge":""})"));
            if (!active)
                insight(ReservedInsight::dailyDecisionId(sid), ReservedInsight::dailyDecisionMarker,
                        QStringLiteral(R"({"card_id":"%1","decision":"park","why":"","reopen_reason":"ถ้าลูกค้าขอ",)"
                                       R"("park_counter":"ไม่มีใครขอเลย","reopen_date":"2025-01-01T00:00:00.000"})")
                            .arg(cards.first()));
        }
        insight(ReservedInsight::sessionBridgeId(sid), ReservedInsight::bridgeMarker,
                BridgeLine::encode(DeckId::think, deckPrinciple(DeckId::think), QStringLiteral("ใช้กับทีมขายที่ตอบแชต")), true);
        insight(ReservedInsight::promptId(sid), ReservedInsight::promptMarker,
                i % 2 ? QStringLiteral("คุณคือผู้ช่วย ส่ง [ข้อมูล] มา") : QStringLiteral("คุณคือผู้ช่วยคัดอีเมลด่วน"));
        for (int r = 0; r < 3 && slot < kInsightsPerSession; ++r)
            insight(ReservedInsight::recallId(Answer::idFor(sid, cards[r]), r, QStringLiteral("2024-02-0%1").arg(r + 1)),
                    ReservedInsight::recallMarker,
                    QStringLiteral(R"({"item_id":"%1","kind":"answer","verdict":"%2","stage":%3})")
                        .arg(Answer::idFor(sid, cards[r]), QLatin1String(r == 2 ? "skipped" : "held"))
                        .arg(r));
        for (int c = 0; slot < kInsightsPerSession; ++c)
            note(c);
    }
    sessions.write(folder, QStringLiteral("sessions"));
    answers.write(folder, QStringLiteral("answers"));
    insights.write(folder, QStringLiteral("insights"));
    opportunities.write(folder, QStringLiteral("opportunities"));
    std::printf("store in %s: %d sessions, %d answers, %d insights, %d opportunities\n",
                qPrintable(folder), sessions.count(), answers.count(), insights.count(), opportunities.count());
}

// Runs the event loop without waiting until the task is done.
template <typename T>
T settle(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = run();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void settle(QCoro::Task<> task)
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<int> {
        co_await std::move(inner);
        co_return 0;
    };
    settle(wrapped(std::move(task)));
}

// A session id of the generated stores.
QString sessionIdOf(int i)
{
    return QStringLiteral("5f0c%1-7a2b-4c1d-9e3f-%2").arg(i % 97, 4, 10, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
}

std::shared_ptr<const qm::Clock> sharedClock() { return std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {}); }

// One generated store, opened as the application opens it, with a provider
// container over it and the shipped card decks.
struct Store {
    Store(QString storeName, int sessionCount)
        : name(std::move(storeName)), sessions(sessionCount), folder(freshFolder(name))
    {
        writeStore(folder, sessions);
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
    call(repository, sessionIdOf(0), state);
    int i = 0;
    for (auto _ : state) {
        call(repository, sessionIdOf(i), state);
        i = (i + 7) % store->sessions;
    }
}

void answersFor(SessionRepositoryImpl& repository, const QString& sessionId, benchmark::State& state)
{
    const QList<Answer> answers = settle(repository.answersFor(sessionId));
    if (answers.size() != kAnswersPerSession)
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
            benchmark::DoNotOptimize(settle(repository.answersFor(sessionIdOf(0))));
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
    std::vector<std::string> figures;
    const auto add = [&](const std::string& figure, Store& store, auto&& body) {
        const std::string name = figure + "/" + store.name.toStdString();
        benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond);
        if (&store == &heavy)
            figures.push_back(figure);
    };
    for (Store* store : {&heavy, &small}) {
        add("home/recompute", *store, [store](benchmark::State& state) { homeRecompute(state, store); });
        for (const Named& reader : homeReaders())
            add("home/" + reader.name, *store,
                [store, read = &reader.read](benchmark::State& state) { homeProvider(state, store, read); });
        for (const auto& [reader, invalidate] : derivedReaders())
            add("derived/" + reader.name, *store, [store, read = &reader.read, inv = &invalidate](benchmark::State& state) {
                derivedProvider(state, store, read, inv);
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
    return 0;
}
