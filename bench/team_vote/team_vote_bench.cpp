// The reveal, vote and final vote routes on the heavy store, each a client
// of a session played on an in-process development server to its stage (the
// gallery's team stages), opened as the host and as a member.
//   - BM_TeamRoute/<route>: the screen made and painted once, with the
//     session and the card's answers already loaded, as when the phase
//     router brings a member to it. A first copy of the screen stays open,
//     so the session's providers stay loaded between runs.
// After the run it prints the figures against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "features/multiplayer/screens/final_vote_screen.h"
#include "features/multiplayer/screens/reveal_screen.h"
#include "features/multiplayer/screens/vote_screen.h"
#include "frame_report.h"
#include "heavy_store.h"
#include "team_fixtures.h"

#include "core/widgets/provider_scope.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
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
    static const QString path = bench::freshScreenFolder(QStringLiteral("team-vote-bench"));
    return path;
}

std::shared_ptr<SessionRepositoryImpl> heavyRepository()
{
    static std::shared_ptr<SessionRepositoryImpl> repository = [] {
        bench::writeHeavyStore(folder());
        const auto shared = std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {});
        auto made = std::make_shared<SessionRepositoryImpl>(folder(), shared);
        gallery::finish([](std::shared_ptr<SessionRepositoryImpl> r) -> QCoro::Task<> { co_await r->init(); }(made));
        return made;
    }();
    return repository;
}

// The shipped decks, which the session's card and its worked example read.
std::shared_ptr<CardRepositoryImpl> shippedCards()
{
    static std::shared_ptr<CardRepositoryImpl> cards = [] {
        auto made = std::make_shared<CardRepositoryImpl>(std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        gallery::finish([](std::shared_ptr<CardRepositoryImpl> c) -> QCoro::Task<> { co_await c->init(); }(made));
        return made;
    }();
    return cards;
}

using MakeScreen = std::function<QWidget*(qm::ProviderContainer&, const gallery::TeamStage&)>;

// One route of one member: the stage it is played to, who opens it, how its
// screen is made and the key that shows once its content is in.
struct Route {
    QString stage;
    QString who;
    MakeScreen make;
    QString loadedKey;
};

const std::map<std::string, Route>& routes()
{
    const MakeScreen reveal = [](qm::ProviderContainer& c, const gallery::TeamStage& s) {
        return new RevealScreen(c, s.fill(QStringLiteral("{card}")));
    };
    const MakeScreen vote = [](qm::ProviderContainer& c, const gallery::TeamStage& s) {
        return new VoteScreen(c, s.fill(QStringLiteral("{card}")));
    };
    const MakeScreen finalVote = [](qm::ProviderContainer& c, const gallery::TeamStage& s) {
        return new FinalVoteScreen(c, s.fill(QStringLiteral("{session}")));
    };
    static const std::map<std::string, Route> all{
        {"reveal_host", {QStringLiteral("reveal"), QStringLiteral("host"), reveal, QStringLiteral("dissent_section")}},
        {"reveal_member", {QStringLiteral("reveal"), QStringLiteral("member"), reveal, QStringLiteral("dissent_section")}},
        {"vote_member", {QStringLiteral("vote"), QStringLiteral("member"), vote, QStringLiteral("vote_option_")}},
        {"results_host", {QStringLiteral("results"), QStringLiteral("host"), vote, QStringLiteral("vote_result_")}},
        {"final_member", {QStringLiteral("final"), QStringLiteral("member"), finalVote, QStringLiteral("final_decision_build")}},
        {"tally_host", {QStringLiteral("tally"), QStringLiteral("host"), finalVote, QStringLiteral("final_tally_build")}},
    };
    return all;
}

bool showsKey(QWidget* page, const QString& key)
{
    const QList<QWidget*> all = page->findChildren<QWidget*>();
    return std::any_of(all.begin(), all.end(), [&](QWidget* w) {
        return w->isVisible() && (w->objectName() == key || (key.endsWith(u'_') && w->objectName().startsWith(key)));
    });
}

// A client of the stage on the heavy store, with one copy of the screen
// open until its content is in.
struct Client {
    Client(const Route& route) : stage(gallery::TeamStage::play(route.stage)), make(route.make)
    {
        if (!stage)
            return;
        const QString prefs = QDir(folder()).filePath(QStringLiteral("prefs"));
        std::vector<qm::Override> overrides{
            sessionRepositoryProvider.overrideWithValue(std::shared_ptr<SessionRepository>(heavyRepository())),
            cardRepositoryProvider.overrideWithValue(std::shared_ptr<CardRepository>(shippedCards())),
            clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(&clock(), [](auto*) {})),
            preferencesProvider.overrideWith([prefs](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, clock()); }),
        };
        for (auto& o : stage->clientOf(route.who))
            overrides.push_back(std::move(o));
        container = std::make_unique<qm::ProviderContainer>(std::move(overrides), &scheduler);
        window = std::make_unique<bench::AppWindow>();
        ProviderScope::attach(window.get(), *container);
        window->resize(420, 900);
        open = make(*container, *stage);
        open->setParent(window.get());
        open->resize(window->size());
        window->show();
        QElapsedTimer waited;
        waited.start();
        while (!showsKey(open, route.loadedKey) && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        loaded = showsKey(open, route.loadedKey);
        if (!loaded)
            std::fprintf(stderr, "team_vote_bench: %s never showed %s\n", qPrintable(route.stage), qPrintable(route.loadedKey));
    }
    ~Client()
    {
        window.reset();
        container.reset();
        stage.reset();
    }

    std::unique_ptr<gallery::TeamStage> stage;
    MakeScreen make;
    qm::FakeScheduler scheduler;
    std::unique_ptr<qm::ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    QWidget* open = nullptr;
    bool loaded = false;
};

std::map<std::string, QList<double>> g_times;

void BM_TeamRoute(benchmark::State& state, std::string name)
{
    const Route& route = routes().at(name);
    Client client(route);
    if (!client.loaded) {
        state.SkipWithError("the stage did not load");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QWidget> page(client.make(*client.container, *client.stage));
        ProviderScope::attach(page.get(), *client.container);
        page->resize(420, 900);
        QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
        page->render(&frame);
        g_times[name] << timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_TeamRoute, reveal_host, std::string("reveal_host"))->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_TeamRoute, reveal_member, std::string("reveal_member"))->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_TeamRoute, vote_member, std::string("vote_member"))->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_TeamRoute, results_host, std::string("results_host"))->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_TeamRoute, final_member, std::string("final_member"))->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(BM_TeamRoute, tally_host, std::string("tally_host"))->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] {
        qm::heavyRepository();
        qm::shippedCards();
    }, [] {
        for (const auto& [name, times] : qm::g_times)
            qm::bench::printMedian("/team " + name + " opens and paints", times);
    });
}
