// The remote data providers: connectivity, the signed-in user and the
// connection state against the development server, and one watch per key.

#include "realtime_fakes.h"
#include "support/fake_connectivity.h"

#include "websocket_endpoint.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/remote_data_providers.h"
#include "data/remote/auth_repository_impl.h"
#include "data/remote/http_api_transport.h"
#include "data/remote/realtime_repository_impl.h"

#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/testsupport.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace qm::test {
namespace {

using namespace std::chrono_literals;
using qm::test::await;
using qm::test::runUntil;

// The distinct values a provider has held, in order, and its failures.
template <typename P, typename T>
struct Watched {
    // The listener captures this, so a Watched has to stay where it was built: a copy or a moved
    // object would leave the callback writing into the old one.
    Watched(qm::ProviderContainer& container, const P& provider)
        : subscription(container.listen(provider, [this](const qm::AsyncValue<T>& state) {
              // An error that a provider still carries while it loads again is left out, so errors
              // holds settled failures only.
              if (state.hasError() && !state.isLoading())
                  errors.push_back(state);
              // Equal neighbours are merged: the states 1, 1, 2, 1 are kept as 1, 2, 1. The tests
              // can therefore compare the whole list without caring how often a provider repeats
              // itself.
              if (const T* value = state.valueOrNull(); value && (values.empty() || !(values.back() == *value)))
                  values.push_back(*value);
          }))
    {
    }
    std::vector<T> values;
    std::vector<qm::AsyncValue<T>> errors;
    // Declared last on purpose. Members are initialised in this order, so both vectors exist if
    // listen calls back at once, and on destruction the subscription goes before the vectors it
    // fills.
    qm::Subscription subscription;
};

// One kind other than none is enough to be online, so {wifi, none} gives true. An empty list holds
// no such kind and counts as offline, just like {none, none}.
TEST(RemoteDataProviders, onlineUnlessEveryKindIsNone)
{
    using K = ConnectionKind;
    const std::vector<std::pair<QList<K>, bool>> cases{
        {{K::none}, false},          {{K::wifi, K::none}, true}, {{}, false},
        {{K::none, K::none}, false}, {{K::other}, true},         {{K::ethernet}, true},
    };
    for (const auto& [kinds, online] : cases)
        EXPECT_EQ(isOnline(kinds), online) << kinds.size();
}

TEST(RemoteDataProviders, deviceOnline_firstTheCurrentStateThenEveryChange)
{
    auto connectivity = std::make_shared<FakeConnectivity>();
    // Set before the watch starts, so the first value can only come from the current state and not
    // from a change.
    connectivity->now = {ConnectionKind::none};
    qm::ProviderContainer container({connectivitySourceProvider.overrideWithValue(connectivity)});
    Watched<qm::StreamProvider<bool>, bool> online(container, deviceOnlineProvider);
    // Each step is drained before the next. Without that, two changes could be pending together
    // and the list would no longer show which one gave which value.
    drain();
    connectivity->change({ConnectionKind::wifi, ConnectionKind::none});
    drain();
    connectivity->change({});
    drain();
    // Traced: {none} gives false, {wifi, none} gives true, and the empty list gives false again.
    // Watched drops repeats, so three entries mean three real switches.
    EXPECT_EQ(online.values, (std::vector<bool>{false, true, false}));
}

TEST(RemoteDataProviders, deviceOnline_aFailingServiceIsAFailure)
{
    auto connectivity = std::make_shared<FakeConnectivity>();
    connectivity->failure = std::make_exception_ptr(qm::StateError(QStringLiteral("no connectivity service")));
    qm::ProviderContainer container({connectivitySourceProvider.overrideWithValue(connectivity)});
    Watched<qm::StreamProvider<bool>, bool> online(container, deviceOnlineProvider);
    drain();
    EXPECT_TRUE(online.values.empty());
    // The failure has to arrive as an error state with no value before it; a service that fails
    // must not be reported as offline, which would show up as false in values.
    ASSERT_EQ(online.errors.size(), 1u);
}

TEST(RemoteDataProviders, deviceOnline_platformServiceGivesAValue)
{
    // Without a backend, or while it does not know, the device counts as online.
    qm::ProviderContainer container;
    const bool online = await(container.readFuture(deviceOnlineProvider));
    const auto source = container.read(connectivitySourceProvider);
    const QList<ConnectionKind> kinds = await(source->check());
    EXPECT_FALSE(kinds.isEmpty());
    // The result is compared with what the source itself reports instead of a fixed true, because
    // the machine running the test may have no network.
    EXPECT_EQ(online, isOnline(kinds));
}

// The container of the app against the development server, with a token
// store in memory.
struct App {
    // Points the app's providers at the live server and starts the container clock at the server's
    // current time. That clock is a separate object, so moving live.clock later does not move it.
    // The endpoint is a child object of the server, so the LiveServer must outlive the App; the
    // tests declare it first.
    explicit App(LiveServer& live, std::optional<QString> token = std::nullopt)
        : tokens(std::make_shared<FakeTokenStore>(std::move(token))),
          container({apiConfigProvider.overrideWithValue(ApiConfig::resolveFrom(live.baseUrl(), {})),
                     tokenStoreProvider.overrideWithValue(tokens),
                     clockProvider.overrideWithValue(std::make_shared<const qm::FakeClock>(live.clock.now()))},
                    &scheduler),
          endpoint(live.server->findChild<devserver::WebSocketEndpoint*>())
    {
    }
    // The cast is unchecked. It relies on the provider building an AuthRepositoryImpl, so an
    // override with another type in the constructor above would make this undefined behaviour. The
    // same holds for realtime().
    AuthRepositoryImpl& auth() { return static_cast<AuthRepositoryImpl&>(*container.read(authRepositoryProvider)); }
    RealtimeRepositoryImpl& realtime()
    {
        return static_cast<RealtimeRepositoryImpl&>(*container.read(realtimeRepositoryProvider));
    }

    std::shared_ptr<FakeTokenStore> tokens;
    // Declared before the container, which receives its address: the scheduler is then ready when
    // the container is built and still alive while it is torn down.
    qm::FakeScheduler scheduler;
    qm::ProviderContainer container;
    devserver::WebSocketEndpoint* endpoint;
};

// Registers an account through a repository of its own and hands back only the token that landed
// in its store. An App given this token starts like a later launch: it knows the token but not yet
// the user. If the registration fails, await throws before the empty token could be dereferenced.
QString registeredToken(LiveServer& live, const QString& email)
{
    QNetworkAccessManager http;
    auto tokens = std::make_shared<FakeTokenStore>();
    auto transport = std::make_shared<HttpApiTransport>(ApiConfig::resolveFrom(live.baseUrl(), {}), tokens, http);
    AuthRepositoryImpl auth(transport, tokens, qm::StreamController<std::optional<AuthUser>>(qm::StreamMode::Broadcast));
    await(auth.registerAccount(email, QStringLiteral("correct horse"), {}));
    return *tokens->token();
}

using UserWatch = Watched<qm::StreamProvider<std::optional<AuthUser>>, std::optional<AuthUser>>;
using StateWatch = Watched<qm::StreamProvider<ConnState>, ConnState>;

TEST(RemoteDataProviders, storedTokenAndReachableServer_userIsRestoredAndTheChannelConnects)
{
    LiveServer live;
    App app(live, registeredToken(live, QStringLiteral("hana@example.com")));
    UserWatch user(app.container, currentUserProvider);
    StateWatch state(app.container, connectionStateProvider);
    // The channel needs the restored user's token, so connected is the last link of the chain;
    // once it is seen, the user watch must already hold both of its values.
    ASSERT_TRUE(runUntil([&] { return !state.values.empty() && state.values.back() == ConnState::connected; }));
    ASSERT_EQ(user.values.size(), 2u);
    // The first value is no user, held while the token is still being checked; the restored
    // account follows as the second.
    EXPECT_EQ(user.values[0], std::nullopt);
    EXPECT_EQ(user.values[1]->email(), QStringLiteral("hana@example.com"));
    EXPECT_EQ(state.values,
              (std::vector<ConnState>{ConnState::disconnected, ConnState::connecting, ConnState::connected}));
    // Polled and not compared at once, since the client and the server each notice the new
    // connection in their own turn of the event loop.
    EXPECT_TRUE(runUntil([&] { return app.endpoint->clientCount() == 1; }));
}

TEST(RemoteDataProviders, noStoredToken_noUserAndNoConnection)
{
    LiveServer live;
    App app(live);
    UserWatch user(app.container, currentUserProvider);
    StateWatch state(app.container, connectionStateProvider);
    // Waits for the first user value and then drains, so that a connection started by mistake
    // would have had its chance to appear in the checks below.
    ASSERT_TRUE(runUntil([&] { return !user.values.empty(); }));
    drain();
    EXPECT_EQ(user.values, std::vector<std::optional<AuthUser>>{std::nullopt});
    EXPECT_EQ(state.values, std::vector<ConnState>{ConnState::disconnected});
    EXPECT_EQ(app.endpoint->clientCount(), 0);
}

TEST(RemoteDataProviders, signOutEndsTheConnectionUnwatched_andASignInOpensANewOne)
{
    LiveServer live;
    App app(live);
    await(app.auth().registerAccount(QStringLiteral("hana@example.com"), QStringLiteral("correct horse"), {}));
    {
        // The inner block ends this watch before the sign-out, which proves that closing the
        // socket does not depend on somebody listening to the connection state.
        StateWatch state(app.container, connectionStateProvider);
        ASSERT_TRUE(runUntil([&] { return app.realtime().state() == ConnState::connected && app.endpoint->clientCount() == 1; }));
    }
    // Nobody watches the connection state any more.
    await(app.auth().signOut());
    // Both ends are checked, because the repository could call itself disconnected while the
    // server still holds the socket.
    ASSERT_TRUE(runUntil([&] { return app.realtime().state() == ConnState::disconnected && app.endpoint->clientCount() == 0; }));
    // Two minutes of fake time let any reconnect timer on this scheduler fire; the connection must
    // still be down afterwards.
    app.scheduler.advance(120s);
    drain();
    EXPECT_EQ(app.realtime().state(), ConnState::disconnected);
    EXPECT_EQ(app.endpoint->clientCount(), 0);

    const AuthUser pim = await(app.auth().registerAccount(QStringLiteral("pim@example.com"), QStringLiteral("correct horse"), {}));
    StateWatch state(app.container, connectionStateProvider);
    ASSERT_TRUE(runUntil([&] { return app.realtime().state() == ConnState::connected && app.endpoint->clientCount() == 1; }));
    // The server took the new token: it follows Pim's own room.
    const Room room = await(app.container.read(roomRepositoryProvider)->createRoom(4, QStringLiteral("p"), {}));
    Watched<qm::StreamProvider<Room>, Room> watched(app.container, roomStreamProvider(room.id()));
    // The first value must be there before the last check, which calls values.back() and would be
    // undefined on an empty vector.
    ASSERT_TRUE(runUntil([&] { return !watched.values.empty(); }));
    // A change reaches the watch once the server follows the room for Pim.
    ASSERT_TRUE(runUntil([&] { return app.endpoint->followers(QStringLiteral("room:") + room.id()).count(pim.id()) > 0; }));
    await(app.container.read(roomRepositoryProvider)->updateProblem(room.id(), QStringLiteral("changed")));
    EXPECT_TRUE(runUntil([&] { return watched.values.back().problem() == QStringLiteral("changed"); }));
}

TEST(RemoteDataProviders, twoScreensOfOneRoomShareOneWatch_aSecondRoomUsesTheSameSocket)
{
    auto tokens = std::make_shared<FakeTokenStore>(QStringLiteral("t1"));
    auto rooms = std::make_shared<FakeRooms>();
    rooms->roomReply.value = roomNamed(QStringLiteral("r1"));
    FakeConnector connector;
    qm::FakeScheduler scheduler;
    RealtimeOptions options;
    options.connector = connector.connector();
    options.scheduler = &scheduler;
    // The connector, rooms and sessions are all fakes, so no server has to listen at this address.
    std::shared_ptr<RealtimeRepository> realtime = RealtimeRepositoryImpl::create(
        ApiConfig::resolveFrom(QStringLiteral("http://127.0.0.1:9"), {}), tokens, rooms, std::make_shared<FakeSessions>(),
        std::move(options));
    // Only the realtime repository is replaced, and it runs on the same fake scheduler as the
    // container, so both share one notion of time.
    qm::ProviderContainer container({realtimeRepositoryProvider.overrideWithValue(realtime)}, &scheduler);

    Watched<qm::StreamProvider<Room>, Room> lobby(container, roomStreamProvider(QStringLiteral("r1")));
    Watched<qm::StreamProvider<Room>, Room> header(container, roomStreamProvider(QStringLiteral("r1")));
    drain();
    // Both watches use the key r1 and so meet in one provider instance: the room is fetched once,
    // yet each watch gets its own value.
    EXPECT_EQ(rooms->roomReply.calls, 1);
    EXPECT_EQ(lobby.values.size(), 1u);
    EXPECT_EQ(header.values.size(), 1u);

    Watched<qm::StreamProvider<Room>, Room> other(container, roomStreamProvider(QStringLiteral("r2")));
    drain();
    // The new key r2 costs one more fetch but no new connection, as the single entry in urls
    // shows.
    EXPECT_EQ(rooms->roomReply.calls, 2);
    EXPECT_EQ(connector.urls.size(), 1);
    ASSERT_EQ(connector.traces.size(), 1u);
    // The auth frame must come first, with the stored token. After it there is one subscribe for
    // each room, not for each watch: three watches on two rooms give two subscribe frames.
    EXPECT_EQ(connector.traces[0]->sent,
              (QStringList{QStringLiteral(R"({"type":"auth","token":"t1"})"),
                           QStringLiteral(R"({"type":"subscribe","channel":"room:r1"})"),
                           QStringLiteral(R"({"type":"subscribe","channel":"room:r2"})")}));
}

} // namespace
} // namespace qm::test
