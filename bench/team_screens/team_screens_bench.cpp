// The lobby and the team card routes on the heavy store, as the host's and a
// member's client of a development server in this process (the gallery's
// team: the host Hana and the guests Pim and Oat), in a window 400 wide and
// 1280 wide:
//   - BM_Lobby/<who>/<width>: the lobby made, its room, members and roles
//     shown, and painted.
//   - BM_TeamCard/<state>/<width>: the team card made, its session's view
//     shown and painted: a member answering the first card, the host
//     answering once both guests have, and a guest waiting with its answer in.
// A page of the same route stays open beside the measured one, as the app's
// own page would: its providers hold the server's data, so what is measured
// is the screen's own cost, not the loopback round trips.
// After the run it prints the medians against one 60 Hz frame.
//
// Files go to QM_BENCH_DIR when set, else to a temporary folder.

#include "app/quillmere_app.h"
#include "core/widgets/view_finder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "domain/repositories/team_session_repository.h"
#include "features/multiplayer/widgets/player_tile.h"
#include "frame_report.h"
#include "heavy_store.h"
#include "team_fixtures.h"

#include "qm/prefs.h"
#include "qm/scheduler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;

const QString& folder()
{
    static const QString path = bench::freshScreenFolder(QStringLiteral("team-screens-bench"));
    return path;
}

// One client of the team's server on the heavy store; its engines run on
// its fake scheduler, moved on with real time while waiting.
struct Client {
    Client(const gallery::TeamStage& stage, const QString& who, std::shared_ptr<SessionRepositoryImpl> repository,
           std::shared_ptr<CardRepositoryImpl> cards)
    {
        const QString prefs = QDir(folder()).filePath(QStringLiteral("prefs-") + who);
        QDir().mkpath(prefs);
        std::vector<qm::Override> overrides{
            sessionRepositoryProvider.overrideWithValue(std::shared_ptr<SessionRepository>(std::move(repository))),
            cardRepositoryProvider.overrideWithValue(std::move(cards)),
            preferencesProvider.overrideWith([prefs, this](qm::Ref&) { return std::make_shared<qm::Prefs>(prefs, clock); }),
        };
        for (auto& o : stage.clientOf(who))
            overrides.push_back(std::move(o));
        container = std::make_unique<qm::ProviderContainer>(std::move(overrides), &scheduler);
    }

    void runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < bound.count()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            scheduler.advance(5ms);
        }
        if (!done())
            qFatal("team screens bench: the page did not show its content in time");
    }

    qm::FakeClock clock{qm::Instant::local(2025, 6, 1, 9, 0)};
    qm::FakeScheduler scheduler;
    std::unique_ptr<qm::ProviderContainer> container;
};

struct Store {
    Store()
    {
        bench::writeHeavyStore(folder());
        const auto clock = std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 6, 1, 9, 0));
        repository = std::make_shared<SessionRepositoryImpl>(folder(), clock);
        cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)));
        bool ready = false;
        auto init = [](Store* self, bool* done) -> QCoro::Task<> {
            co_await self->repository->init();
            co_await self->cards->init();
            co_await self->repository->all();
            *done = true;
        };
        auto running = init(this, &ready);
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    std::shared_ptr<SessionRepositoryImpl> repository;
    std::shared_ptr<CardRepositoryImpl> cards;
};

Store& store()
{
    static Store instance;
    return instance;
}

// A team played on to a stage, with the host's and Pim's clients.
struct Team {
    explicit Team(const QString& stageName) : stage(gallery::TeamStage::play(stageName))
    {
        if (!stage)
            qFatal("team screens bench: the team could not be played to its stage");
        host = std::make_unique<Client>(*stage, QStringLiteral("host"), store().repository, store().cards);
        member = std::make_unique<Client>(*stage, QStringLiteral("member"), store().repository, store().cards);
    }
    std::unique_ptr<gallery::TeamStage> stage;
    std::unique_ptr<Client> host;
    std::unique_ptr<Client> member;
};

Team& lobbyTeam()
{
    static Team team(QStringLiteral("lobby"));
    return team;
}

// The first card in thinking: nobody has answered.
Team& freshCardTeam()
{
    static Team team(QStringLiteral("thinking"));
    return team;
}

// Pim and Oat have answered, the host not yet.
Team& cardTeam()
{
    static Team team(QStringLiteral("waiting"));
    return team;
}

bool lobbyShown(QWidget* page)
{
    QWidget* players = ViewFinder::find(page, QStringLiteral("lobby_players"));
    return players && players->findChildren<PlayerTile*>().size() == 3 &&
           ViewFinder::exists(page, QStringLiteral("team_roles_panel"));
}

bool cardShown(QWidget* page, const QString& view)
{
    return ViewFinder::exists(page, view);
}

std::map<std::string, QList<double>> g_times;

// Opens the route's page in a window of the width until it shows its
// content, then paints it; a page of the route stays open meanwhile.
void measureOpen(benchmark::State& state, Client& client, const std::function<QWidget*(QWidget*)>& make,
                 const std::function<bool(QWidget*)>& shown, const std::string& name)
{
    const int width = int(state.range(0));
    QWidget keeperWindow;
    QWidget* keeper = make(&keeperWindow);
    keeper->resize(width, 900);
    client.runUntil([&] { return shown(keeper); });
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            bench::AppWindow window;
            window.resize(width, 900);
            QWidget* page = make(&window);
            page->resize(window.size());
            window.show();
            client.runUntil([&] { return shown(page); });
            window.repaint();
            g_times[name + "/" + std::to_string(width)] << timer.nsecsElapsed() / 1e6;
            state.PauseTiming();
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_Lobby(benchmark::State& state, bool asHost)
{
    Team& team = lobbyTeam();
    Client& client = asHost ? *team.host : *team.member;
    const QString roomId = team.stage->fill(QStringLiteral("{room}"));
    const AppScreens screens = standardScreens(*client.container);
    measureOpen(
        state, client,
        [&](QWidget* window) {
            QWidget* page = screens.lobby(roomId);
            page->setParent(window);
            return page;
        },
        lobbyShown, asHost ? "lobby host" : "lobby member");
}
BENCHMARK_CAPTURE(BM_Lobby, host, true)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_Lobby, member, false)->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TeamCard(benchmark::State& state, bool asHost, bool answered, const char* view, const char* name)
{
    Team& team = answered ? cardTeam() : freshCardTeam();
    Client& client = asHost ? *team.host : *team.member;
    const QString sessionId = team.stage->fill(QStringLiteral("{session}"));
    const AppScreens screens = standardScreens(*client.container);
    measureOpen(
        state, client,
        [&](QWidget* window) {
            QWidget* page = screens.teamCard(sessionId);
            page->setParent(window);
            return page;
        },
        [view](QWidget* page) { return cardShown(page, QString::fromLatin1(view)); }, name);
}
BENCHMARK_CAPTURE(BM_TeamCard, memberAnswering, false, false, "team_answering", "team card member answering")
    ->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);
// Pim's answer is in: the member waits; the host still answers, with the team's count.
BENCHMARK_CAPTURE(BM_TeamCard, hostAnswering, true, true, "team_answering", "team card host answering")
    ->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_TeamCard, memberWaiting, false, true, "team_waiting", "team card member waiting")
    ->Arg(400)->Arg(1280)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace qm

int main(int argc, char** argv)
{
    return qm::bench::runOffscreen(argc, argv, [] { qm::store(); }, [] {
        for (const auto& [name, times] : qm::g_times)
            qm::bench::printMedian(name, times);
    });
}
