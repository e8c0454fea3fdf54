// The binding, the phase router and the connection banner of a member on
// the development server, with a host on a client of their own driving the
// session.

#include "support/engine_world.h"
#include "support/team_world.h"

#include "core/routing/app_router.h"
#include "core/routing/app_routes.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/widgets/connection_banner.h"
#include "features/multiplayer/widgets/phase_router.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include "websocket_endpoint.h"

#include "qm/router.h"
#include "qm/testsupport.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using qm::test::await;

// The shipped decks, loaded: they hold the server's card ids, so the views
// get each card's content.
std::shared_ptr<CardRepository> shippedCards()
{
    auto cards = std::make_shared<CardRepositoryImpl>(
        std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)), QRandomGenerator(7));
    await(cards->init());
    return cards;
}

// Hana hosts; Pim plays, on a device whose connectivity the test sets.
struct Pair {
    Pair()
        : host(http, live, 0ms, {cardRepositoryProvider.overrideWithValue(shippedCards())}),
          pim(http, live, 0ms,
              {connectivitySourceProvider.overrideWithValue(connectivity),
               cardRepositoryProvider.overrideWithValue(shippedCards())})
    {
    }

    void seat()
    {
        hana = host.signUp(QStringLiteral("hana@example.com"), QStringLiteral("Hana"));
        pimUser = pim.guest(QStringLiteral("Pim"));
        room = await(host.rooms->createRoom(4, QStringLiteral("New hires quit in week one"), QStringLiteral("Friday")));
        await(pim.rooms->joinRoom(room.code(), QStringLiteral("Pim")));
    }

    QString start()
    {
        session = await(host.sessions->startSession(room.id(), Recipe{{DeckId::see, 1}, {DeckId::build, 1}}));
        return session.id();
    }

    static const TeamGameView* viewOf(EngineMember& member, const QString& id, qm::AsyncValue<TeamGameView>& keep)
    {
        keep = member.container->read(teamGameStateProvider(id));
        return keep.valueOrNull();
    }

    bool sees(EngineMember& member, const QString& id, const std::function<bool(const TeamGameView&)>& holds)
    {
        return runUntil(
            [&] {
                qm::AsyncValue<TeamGameView> keep;
                const TeamGameView* view = viewOf(member, id, keep);
                return view && holds(*view);
            });
    }

    TeamGameView view(EngineMember& member, const QString& id)
    {
        return member.container->read(teamGameStateProvider(id)).value();
    }

    std::shared_ptr<FakeConnectivity> connectivity = std::make_shared<FakeConnectivity>();
    LiveServer live;
    QNetworkAccessManager http;
    EngineMember host;
    EngineMember pim;
    AuthUser hana;
    AuthUser pimUser;
    Room room;
    GameSession session;
};

TEST(TeamGameBinding, theViewFollowsTheEngineWithTheCardsContent)
{
    Pair pair;
    pair.seat();
    const QString id = pair.start();

    // Before the engine's first load the view is loading.
    EXPECT_FALSE(pair.pim.container->read(teamGameStateProvider(id)).hasData());
    pair.host.engine(id);
    ASSERT_TRUE(pair.sees(pair.pim, id, [](const TeamGameView& v) {
        return v.phase == SessionPhase::thinking && v.sessionCard && v.card;
    }));
    const TeamGameView pimView = pair.view(pair.pim, id);
    EXPECT_EQ(pimView.card->id(), pimView.sessionCard->cardId());
    EXPECT_FALSE(pimView.card->title().isEmpty());
    EXPECT_EQ(pimView.roomId, pair.room.id());
    EXPECT_EQ(pimView.players.size(), 2);
    EXPECT_EQ(pimView.myUserId, pair.pimUser.id());
    EXPECT_FALSE(pimView.isHost());
    EXPECT_EQ(pimView.hostId(), pair.hana.id());
    EXPECT_EQ(pimView.nameFor(pair.hana.id()), QStringLiteral("Hana"));
    EXPECT_TRUE(pimView.isFirstOfDeck);
    EXPECT_TRUE(pair.view(pair.host, id).isHost());

    // The reveal and vote routes carry only the card: its session is known
    // from the card registry before any answer is revealed.
    const QString cardId = pimView.sessionCard->id();
    // The registry knew it: no answers were read to find it.
    EXPECT_EQ(await(pair.pim.container->readFuture(cardSessionProvider(cardId))), CardSession{.sessionId = id});
    EXPECT_EQ(await(pair.host.container->readFuture(cardSessionProvider(cardId))), CardSession{.sessionId = id});

    // Commands go through the actions object; a refused one shows as the
    // view's error.
    const std::shared_ptr<TeamGameActions> pimActions = pair.pim.container->read(teamGameActionsProvider(id));
    pimActions->draftAnswer(QStringLiteral("Pair every"));
    EXPECT_EQ(pair.view(pair.pim, id).myAnswerText, QStringLiteral("Pair every"));
    EXPECT_FALSE(pair.view(pair.pim, id).hasSubmitted);
    await(pimActions->voteInsight(QStringLiteral("no-answer-yet")));
    ASSERT_TRUE(pair.view(pair.pim, id).error.has_value());
    EXPECT_TRUE(pair.view(pair.pim, id).error->is<OutOfPhaseError>());
    await(pimActions->submitAnswer(QStringLiteral("Pair every hire with a buddy")));
    ASSERT_TRUE(pair.sees(pair.host, id, [](const TeamGameView& v) { return v.submittedCount == 1; }));
    const TeamGameView submitted = pair.view(pair.pim, id);
    EXPECT_TRUE(submitted.hasSubmitted);
    EXPECT_EQ(submitted.myAnswerText, QStringLiteral("Pair every hire with a buddy"));
    EXPECT_FALSE(submitted.error.has_value());  // the successful reload cleared it
}

TEST(TeamGameBinding, togglePauseAsksTheEngineForTheOppositeOfNow)
{
    Pair pair;
    pair.seat();
    const QString id = pair.start();
    pair.pim.engine(id);
    ASSERT_TRUE(pair.sees(pair.host, id, [](const TeamGameView& v) { return v.timerRemaining.has_value(); }));
    const std::shared_ptr<TeamGameActions> actions = pair.host.container->read(teamGameActionsProvider(id));

    QCoro::Task<> pausing = actions->togglePause();
    EXPECT_TRUE(pausing.isReady());  // it does not wait for the server
    ASSERT_TRUE(pair.sees(pair.pim, id, [](const TeamGameView& v) { return v.isTimerPaused; }));
    ASSERT_TRUE(pair.sees(pair.host, id, [](const TeamGameView& v) { return v.isTimerPaused; }));

    QCoro::Task<> resuming = actions->togglePause();
    EXPECT_TRUE(resuming.isReady());
    ASSERT_TRUE(pair.sees(pair.pim, id, [](const TeamGameView& v) { return !v.isTimerPaused; }));

    // Disposing the engines gives a new engine and new actions over it.
    disposeTeamEngines(*pair.host.container);
    const std::shared_ptr<TeamGameActions> again = pair.host.container->read(teamGameActionsProvider(id));
    EXPECT_NE(again, actions);
    EXPECT_EQ(dynamic_cast<EngineTeamGameActions&>(*again).engine().get(), &pair.host.engine(id));
}

TEST(CardSession, noneForACardNobodyKnows)
{
    Pair pair;
    pair.seat();
    pair.start();
    EXPECT_EQ(await(pair.pim.container->readFuture(cardSessionProvider(QStringLiteral("no-such-card")))).sessionId,
              std::nullopt);
}

// A member's window on the application's route table, every in-session
// screen a label wrapped in a PhaseRouter of the session.
struct RoutedWindow {
    RoutedWindow(qm::ProviderContainer& container, const QString& sessionId)
    {
        const auto page = [&container, sessionId](const char* key) {
            return [&container, sessionId, key](const QString& id) -> QWidget* {
                auto* label = new QLabel(id);
                label->setObjectName(QString::fromUtf8(key));
                return new PhaseRouter(container, sessionId, label);
            };
        };
        AppScreens screens;
        screens.teamCard = page("team_card_page");
        screens.reveal = page("reveal_page");
        screens.vote = page("vote_page");
        screens.teamCanvas = page("team_canvas_page");
        screens.finalVote = page("final_vote_page");
        screens.teamSummary = page("team_summary_page");
        qm::RouterConfig config = appRouterConfig(std::move(screens));
        config.initialLocation = AppRoutes::pathTeamPlay(sessionId);
        config.transition = 0ms;
        router = std::make_unique<qm::Router>(std::move(config));
        QObject::connect(router.get(), &qm::Router::locationChanged,
                         [this](const QString& location) { visited.append(location); });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window.resize(420, 900);
        window.show();
    }

    QWidget window;
    std::unique_ptr<qm::Router> router;
    QStringList visited;
};

TEST(PhaseRouter, aMemberFollowsTheHostsMovesOnlyWhenThePhaseChanges)
{
    Pair pair;
    pair.seat();
    const QString id = pair.start();
    RoutedWindow pims(*pair.pim.container, id);
    ASSERT_EQ(pims.router->location(), AppRoutes::pathTeamPlay(id));
    runUntil([] { return false; }, 50ms);
    pims.visited.clear();  // the first location
    TeamGameEngine& host = pair.host.engine(id);

    // Loading to thinking: the play route is the one shown already.
    ASSERT_TRUE(pair.sees(pair.pim, id, [](const TeamGameView& v) { return v.phase == SessionPhase::thinking; }));
    runUntil([] { return false; }, 100ms);
    EXPECT_EQ(pims.visited, QStringList());
    const QString cardId = pair.view(pair.pim, id).sessionCard->id();

    await(pair.pim.container->read(teamGameActionsProvider(id))->submitAnswer(QStringLiteral("Pair every hire")));
    await(host.submitAnswer(QStringLiteral("Ask leavers why")));
    await(host.revealAnswers());
    ASSERT_TRUE(runUntil([&] { return pims.router->location() == AppRoutes::pathTeamReveal(cardId); }));

    // Refreshes that keep the phase move nobody.
    await(pair.pim.engine(id).refresh());
    await(pair.pim.engine(id).refresh());
    runUntil([] { return false; }, 100ms);
    EXPECT_EQ(pims.visited, QStringList{AppRoutes::pathTeamReveal(cardId)});
    // A way into the session that shows another phase's screen (an old
    // link, a remembered route) is taken on to the phase's screen.
    pims.router->go(AppRoutes::pathTeamPlay(id));
    ASSERT_TRUE(runUntil([&] { return pims.router->location() == AppRoutes::pathTeamReveal(cardId); }));
    EXPECT_EQ(pims.visited.mid(1), (QStringList{AppRoutes::pathTeamPlay(id), AppRoutes::pathTeamReveal(cardId)}));
    pims.visited.clear();

    await(host.advanceTo(SessionPhase::voting));
    ASSERT_TRUE(runUntil([&] { return pims.router->location() == AppRoutes::pathTeamVote(cardId); }));
    // Voting to its result is the same vote route: no second navigation.
    await(host.advanceTo(SessionPhase::voteResult));
    ASSERT_TRUE(pair.sees(pair.pim, id, [](const TeamGameView& v) { return v.phase == SessionPhase::voteResult; }));
    runUntil([] { return false; }, 100ms);
    EXPECT_EQ(pims.visited, QStringList{AppRoutes::pathTeamVote(cardId)});

    await(host.advanceTo(SessionPhase::canvasUpdate));
    ASSERT_TRUE(runUntil([&] { return pims.router->location() == AppRoutes::pathTeamCanvas(id); }));
    EXPECT_EQ(pims.visited.size(), 2);
    EXPECT_NE(pims.router->currentPage()->findChild<QWidget*>(QStringLiteral("team_canvas_page")), nullptr);
    // A go, not a push: one page on the stack.
    EXPECT_EQ(pims.router->depth(), 1);
}

// The banner's title now, "" when none shows.
QString bannerTitle(const ConnectionBanner& banner)
{
    if (!banner.view())
        return {};
    const auto* box = banner.view()->findChild<QWidget*>(QStringLiteral("connection_banner"));
    return box ? box->accessibleName() : QString();
}

TEST(ConnectionBanner, showsALostServerAndALostNetwork)
{
    Pair pair;
    QWidget screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* banner = new ConnectionBanner(*pair.pim.container, &screen);
    layout->addWidget(banner);
    screen.show();

    // Signed out: nothing, whatever the connection does.
    runUntil([] { return false; }, 100ms);
    EXPECT_EQ(banner->view(), nullptr);
    EXPECT_FALSE(banner->isVisibleTo(&screen));

    pair.seat();
    ASSERT_TRUE(runUntil([&] {
        const auto state = pair.pim.container->read(connectionStateProvider);
        return state.hasData() && state.value() == ConnState::connected;
    }));
    runUntil([] { return false; }, 50ms);
    EXPECT_EQ(banner->view(), nullptr) << bannerTitle(*banner).toStdString();
    EXPECT_FALSE(banner->isVisibleTo(&screen));

    // The server goes away while the device is online.
    auto* endpoint = pair.live.server->findChild<devserver::WebSocketEndpoint*>();
    ASSERT_NE(endpoint, nullptr);
    pair.live.server->httpServer().close();
    endpoint->abortAll();
    const QString lostServer =
        QStringLiteral("Can't reach the game server. Solo play still works. We'll reconnect automatically.");
    const QString reconnecting = QStringLiteral("Reconnecting…. Nothing you've typed is lost.");
    ASSERT_TRUE(runUntil([&] {
        const QString now = bannerTitle(*banner);
        return now == lostServer || now == reconnecting;
    })) << bannerTitle(*banner).toStdString();
    EXPECT_TRUE(banner->isVisibleTo(&screen));
    ASSERT_TRUE(runUntil([&] { return bannerTitle(*banner) == lostServer; }));

    // And then the network: this server is on this machine, reached without
    // one, so the device is not offline for it (a server elsewhere: the
    // banner's own test).
    pair.connectivity->change({ConnectionKind::none});
    ASSERT_TRUE(runUntil([&] {
        const qm::AsyncValue<bool> online = pair.pim.container->read(deviceOnlineProvider);
        return online.hasData() && !online.value();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(bannerTitle(*banner), lostServer);
    ASSERT_NE(banner->view(), nullptr);
    EXPECT_TRUE(banner->view()->online());
}

} // namespace
} // namespace qm::test
