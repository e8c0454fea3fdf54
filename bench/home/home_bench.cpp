// The home data on a heavy store: 1,000 sessions, 10,000 answers, 15,000
// insights and 1,000 opportunities in the four boxes on disk.
//   - BM_HomeRecompute: invalidateSessionData, then every home provider read
//     to its value, as the home screen does after a save. Nothing derived is
//     kept between computations, so each run reads the store again.
//   - BM_HomeProvider/<name>: the same for one provider at a time, to show
//     where the time goes.
//   - BM_AnswersForOneSession: one answersFor, a decode of the whole answers
//     box; thinkingStatsProvider does one per session.
//   - BM_BootstrapOpenBoxes: the bootstrap's opening of the four boxes
//     (SessionRepositoryImpl::init on the same files).
// After the run it prints both headline figures against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "box_frames.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/home/data/home_providers.h"
#include "features/retrieval/bridge_line.h"
#include "features/solo/summary/close_draft.h"
#include "features/solo/summary/next_action_record.h"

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

namespace quill {
namespace {

using namespace std::chrono_literals;

constexpr int kSessions = 1000;
constexpr int kAnswersPerSession = 10;
constexpr int kInsightsPerSession = 15;

const qm::Instant kStart = qm::Instant::local(2024, 1, 1, 9, 0);
const qm::FakeClock& clock()
{
    static const qm::FakeClock fake(qm::Instant::local(2025, 6, 1, 9, 0));
    return fake;
}

const QString& folder()
{
    static QTemporaryDir temporary;
    static const QString path = [] {
        const QByteArray chosen = qgetenv("QM_BENCH_DIR");
        const QString base = chosen.isEmpty() ? temporary.path() : QString::fromLocal8Bit(chosen);
        const QString inside = QDir(base).filePath(QStringLiteral("home-bench"));
        QDir(inside).removeRecursively();
        QDir().mkpath(inside);
        return inside;
    }();
    return path;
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
    void write(const QString& name) const
    {
        QFile file(QDir(folder()).filePath(name + QStringLiteral(".box")));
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
void writeStore()
{
    BoxWriter sessions, answers, insights, opportunities;
    for (int i = 0; i < kSessions; ++i) {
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
    sessions.write(QStringLiteral("sessions"));
    answers.write(QStringLiteral("answers"));
    insights.write(QStringLiteral("insights"));
    opportunities.write(QStringLiteral("opportunities"));
    std::printf("store: %d sessions, %d answers, %d insights, %d opportunities\n", sessions.count(), answers.count(),
                insights.count(), opportunities.count());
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

struct Opened {
    Opened()
        : repository(std::make_shared<SessionRepositoryImpl>(folder(), std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {})))
    {
        settle(repository->init());
        container = std::make_unique<qm::ProviderContainer>(std::vector<qm::Override>{
            sessionRepositoryProvider.overrideWithValue(repository),
            clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {}))});
    }
    std::shared_ptr<SessionRepositoryImpl> repository;
    std::unique_ptr<qm::ProviderContainer> container;
};

Opened& opened()
{
    static Opened instance;
    return instance;
}

using Reader = std::function<void(qm::ProviderContainer&)>;

// Family members are made per call, so the reader keeps its own copy.
template <typename P>
Reader readerOf(P provider)
{
    return [provider](qm::ProviderContainer& container) {
        benchmark::DoNotOptimize(settle(container.readFuture(provider)));
    };
}

const std::map<std::string, Reader>& homeReaders()
{
    static const std::map<std::string, Reader> readers = {
        {"opportunities", readerOf(opportunitiesProvider)},
        {"opportunityById", readerOf(opportunityByIdProvider(QStringLiteral("opp-500")))},
        {"visibleOpportunities",
         [](qm::ProviderContainer& container) {
             container.read(opportunitiesProvider);
             benchmark::DoNotOptimize(container.read(visibleOpportunitiesProvider));
         }},
        {"recentSessions", readerOf(recentSessionsProvider)},
        {"continueSession", readerOf(continueSessionProvider)},
        {"calibrationBands", readerOf(calibrationBandsProvider)},
        {"thinkingStats", readerOf(thinkingStatsProvider)},
        {"pendingSprints", readerOf(pendingSprintsProvider)},
    };
    return readers;
}

void readAll(qm::ProviderContainer& container)
{
    for (const auto& [name, read] : homeReaders())
        read(container);
    // The plain provider over opportunitiesProvider, once its future settled.
    if (!container.read(visibleOpportunitiesProvider).hasData())
        throw std::runtime_error("visible opportunities did not settle");
}

void BM_HomeRecompute(benchmark::State& state)
{
    qm::ProviderContainer& container = *opened().container;
    readAll(container);
    for (auto _ : state) {
        invalidateSessionData(container);
        readAll(container);
    }
}
BENCHMARK(BM_HomeRecompute)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HomeProvider(benchmark::State& state, std::string name)
{
    qm::ProviderContainer& container = *opened().container;
    const Reader& read = homeReaders().at(name);
    read(container);
    for (auto _ : state) {
        invalidateSessionData(container);
        read(container);
    }
}
BENCHMARK_CAPTURE(BM_HomeProvider, opportunities, std::string("opportunities"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HomeProvider, recentSessions, std::string("recentSessions"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HomeProvider, continueSession, std::string("continueSession"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HomeProvider, calibrationBands, std::string("calibrationBands"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HomeProvider, pendingSprints, std::string("pendingSprints"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HomeProvider, thinkingStats, std::string("thinkingStats"))->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One whole-box read: answersFor decodes every stored answer and keeps the
// session's. thinkingStatsProvider makes one such read per session.
void BM_AnswersForOneSession(benchmark::State& state)
{
    SessionRepositoryImpl& repository = *opened().repository;
    const QString sid = QStringLiteral("5f0c0000-7a2b-4c1d-9e3f-000000000000");
    for (auto _ : state) {
        const QList<Answer> answers = settle(repository.answersFor(sid));
        if (answers.size() != kAnswersPerSession)
            state.SkipWithError("the session's answers are missing");
        benchmark::DoNotOptimize(answers);
    }
}
BENCHMARK(BM_AnswersForOneSession)->Unit(benchmark::kMillisecond);

void BM_BootstrapOpenBoxes(benchmark::State& state)
{
    // The shared store above holds the boxes' locks; open a copy of the files.
    static const QString copy = [] {
        const QString target = folder() + QStringLiteral("-open");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        for (const char* box : {"sessions", "answers", "insights", "opportunities"}) {
            const QString name = QString::fromLatin1(box) + QStringLiteral(".box");
            QFile::copy(QDir(folder()).filePath(name), QDir(target).filePath(name));
        }
        return target;
    }();
    const auto shared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
    for (auto _ : state) {
        SessionRepositoryImpl repository(copy, shared);
        settle(repository.init());
        benchmark::DoNotOptimize(repository);
    }
}
BENCHMARK(BM_BootstrapOpenBoxes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the mean time per iteration of the two headline benchmarks.
class HeadlineReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const double ms = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
            if (name.rfind("BM_HomeRecompute", 0) == 0)
                recompute = ms;
            else if (name.rfind("BM_BootstrapOpenBoxes", 0) == 0)
                open = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double recompute = -1;
    double open = -1;
};

} // namespace
} // namespace quill

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quill::writeStore();
    benchmark::Initialize(&argc, argv);
    quill::HeadlineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    constexpr double frame = 1000.0 / 60.0;
    const auto line = [&](const char* what, double ms) {
        if (ms < 0)
            return;
        std::printf("%-48s %9.2f ms  (%s one 60 Hz frame of %.2f ms, %.1fx)\n", what, ms,
                    ms <= frame ? "within" : "over", frame, ms / frame);
    };
    std::printf("\n");
    line("home providers recomputed after invalidate:", reporter.recompute);
    line("bootstrap opening the four boxes:", reporter.open);
    return 0;
}
