/*
 * Runs several players of one team game in a single test, each a whole application world with its
 * own token store and connectivity, against one live server. The order is to add players with
 * host() or guest(), which sign in and connect, then gather() them in a room, then start() a
 * session. A newcomer() signs in by other means and is connected by arrive(). The waits poll every
 * player while moving their fake schedulers on together, so timers in all the worlds keep step.
 */
#include "support/team_world.h"

#include "data/remote/api_config.h"
#include "features/multiplayer/data/active_room_store.h"

#include "qm/testsupport.h"

#include <QApplication>

namespace qm::test {

using namespace std::chrono_literals;

namespace {

std::vector<qm::Override> teamOverrides(const QString& baseUrl, const std::shared_ptr<FakeTokenStore>& tokens,
                                        const std::shared_ptr<FakeConnectivity>& connectivity,
                                        std::vector<qm::Override> extra)
{
    std::vector<qm::Override> overrides;
    overrides.push_back(apiConfigProvider.overrideWithValue(ApiConfig::resolveFrom(baseUrl, {})));
    overrides.push_back(tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(tokens)));
    overrides.push_back(connectivitySourceProvider.overrideWithValue(std::shared_ptr<ConnectivitySource>(connectivity)));
    // Moves out of this function's own copy, so the player's list stays whole for the next
    // restart.
    for (auto& o : extra)
        overrides.push_back(std::move(o));
    return overrides;
}

} // namespace

TeamPlayer::TeamPlayer(const QString& baseUrl, std::vector<qm::Override> extra)
    : m_baseUrl(baseUrl), m_extra(std::move(extra)), m_tokens(std::make_shared<FakeTokenStore>()),
      m_connectivity(std::make_shared<FakeConnectivity>()),
      m_world(std::make_unique<ScreenWorld>(teamOverrides(baseUrl, m_tokens, m_connectivity, m_extra)))
{
}

// Replaces the world as a new launch would, with the same connectivity fake. Without the sign-in,
// the new world has its room stored but no connection, and user keeps its old value until arrive()
// is called after the next sign-in.
void TeamPlayer::restart(bool keepsSignIn)
{
    // Read before the old world goes: the new one has a temporary folder of its own, so the room
    // is written into it again below.
    const std::optional<QString> roomId = await(container().read(activeRoomStoreProvider)->read());
    const auto realtime = container().read(realtimeRepositoryProvider);
    m_world.reset();
    await(realtime->dispose());
    if (!keepsSignIn)
        m_tokens = std::make_shared<FakeTokenStore>();
    m_world = std::make_unique<ScreenWorld>(teamOverrides(m_baseUrl, m_tokens, m_connectivity, m_extra));
    if (roomId)
        enter(*roomId);
    if (keepsSignIn) {
        // The sign-in comes back from the stored token, as at a launch.
        const bool restored = runUntil([&] {
            ScreenWorld::settle();
            return container().read(authRepositoryProvider)->currentUser().has_value();
        });
        EXPECT_TRUE(restored) << "the stored sign-in did not come back";
        connect();
    }
}

TeamPlayer::~TeamPlayer()
{
    // The window and its pages go first, then the socket is closed before the
    // container that owns it.
    const auto realtime = container().read(realtimeRepositoryProvider);
    m_world.reset();
    await(realtime->dispose());
}

std::shared_ptr<RoomRepository> TeamPlayer::rooms()
{
    return container().read(roomRepositoryProvider);
}

std::shared_ptr<TeamSessionRepository> TeamPlayer::sessions()
{
    return container().read(teamSessionRepositoryProvider);
}

TeamGameEngine& TeamPlayer::engine(const QString& sessionId)
{
    return container().notifier(teamGameEngineProvider(sessionId));
}

std::optional<TeamGameState> TeamPlayer::state(const QString& sessionId)
{
    // Empty as long as the engine has no data, so a caller can poll this while it loads.
    const qm::AsyncValue<TeamGameState> value = container().read(teamGameEngineProvider(sessionId));
    if (!value.hasData())
        return std::nullopt;
    return value.value();
}

std::optional<TeamGameView> TeamPlayer::view(const QString& sessionId)
{
    const qm::AsyncValue<TeamGameView> value = container().read(teamGameStateProvider(sessionId));
    if (!value.hasData())
        return std::nullopt;
    return value.value();
}

void TeamPlayer::enter(const QString& roomId)
{
    await(container().read(activeRoomStoreProvider)->write(roomId));
}

void TeamPlayer::arrive()
{
    // host() and guest() fill in user from the sign-in they make; here the sign-in happened
    // elsewhere, so the user is taken from the repository.
    const std::optional<AuthUser> signedIn = container().read(authRepositoryProvider)->currentUser();
    EXPECT_TRUE(signedIn.has_value()) << "arrive() before a sign-in";
    if (signedIn)
        user = *signedIn;
    connect();
}

void TeamPlayer::connect()
{
    await(container().read(realtimeRepositoryProvider)->connect());
    ScreenWorld::settle();
}

namespace {

// The members' schedulers run ahead of real time while a test waits: the
// server pings often enough (in real time) that no member's silence bound
// (in its own time) runs out between two pings of a server that works.
devserver::WebSocketLimits teamRealtime()
{
    devserver::WebSocketLimits limits;
    limits.heartbeat = 5s;
    // A member whose app goes is gone for the others soon after.
    limits.presenceGrace = 200ms;
    return limits;
}

} // namespace

TeamWorld::TeamWorld(devserver::Throttles throttles, Route route) : live(throttles, teamRealtime())
{
    if (route == Route::relayed)
        relay = std::make_unique<FreezableProxy>(live.server->port());
}

TeamWorld::~TeamWorld()
{
    // The last member in goes first, the host last.
    while (!m_players.empty())
        m_players.pop_back();
}

TeamPlayer& TeamWorld::add()
{
    m_players.push_back(std::make_unique<TeamPlayer>(relay ? relay->baseUrl() : live.baseUrl()));
    return *m_players.back();
}

TeamPlayer& TeamWorld::host(const QString& name)
{
    TeamPlayer& player = add();
    // Names that differ only in case give the same email, so each host in a world needs a name of
    // its own.
    const QString email = name.toLower() + QStringLiteral("@example.com");
    player.user = await(player.container().read(authRepositoryProvider)->registerAccount(
        email, QStringLiteral("correct horse"), name));
    player.connect();
    return player;
}

TeamPlayer& TeamWorld::newcomer()
{
    return add();
}

TeamPlayer& TeamWorld::guest(const QString& name)
{
    TeamPlayer& player = add();
    player.user = await(player.container().read(authRepositoryProvider)->signInAsGuest(name));
    player.connect();
    return player;
}

Room TeamWorld::gather(const QString& problem)
{
    // Needs at least one player, and all of them signed in: the first makes the room, and the
    // others join by its code, under their display names, in the order they were added.
    TeamPlayer& first = *m_players.front();
    room = await(first.rooms()->createRoom(8, problem, QStringLiteral("Friday")));
    first.enter(room.id());
    for (std::size_t i = 1; i < m_players.size(); ++i) {
        TeamPlayer& player = *m_players[i];
        await(player.rooms()->joinRoom(room.code(), player.user.displayName()));
        player.enter(room.id());
    }
    ScreenWorld::settle();
    return room;
}

QString TeamWorld::start(Recipe recipe)
{
    const GameSession session = await(m_players.front()->sessions()->startSession(room.id(), std::move(recipe)));
    for (const auto& player : m_players)
        player->engine(session.id());
    // Ends only when every member's engine has data, so the caller can use state() on any of them
    // straight after.
    const bool loaded = waitUntil([&] {
        for (const auto& player : m_players) {
            if (!player->state(session.id()))
                return false;
        }
        return true;
    });
    EXPECT_TRUE(loaded) << "not every member's engine loaded session " << session.id().toStdString();
    return session.id();
}

bool TeamWorld::waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds bound)
{
    // Each check first moves every member's fake scheduler on by 20 ms, so their timers can fire
    // during the wait: five checks bring 100 ms of the members' time, however long they really
    // took.
    return runUntil(
        [&] {
            for (const auto& player : m_players)
                player->world().advance(20ms);
            return holds();
        },
        bound);
}

bool TeamWorld::waitForPhase(const QString& sessionId, SessionPhase phase, std::chrono::milliseconds bound)
{
    return waitForAll(sessionId, [phase](const TeamGameView& view) { return view.phase == phase; }, bound);
}

bool TeamWorld::waitForAll(const QString& sessionId, const std::function<bool(const TeamGameView&)>& holds,
                           std::chrono::milliseconds bound)
{
    return waitUntil(
        [&] {
            // A member whose view has no data yet fails the check, so the wait cannot pass while
            // someone is still loading. With no players it holds at once.
            for (const auto& player : m_players) {
                const std::optional<TeamGameView> view = player->view(sessionId);
                if (!view || !holds(*view))
                    return false;
            }
            return true;
        },
        bound);
}

} // namespace qm::test
