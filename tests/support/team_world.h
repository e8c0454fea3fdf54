#pragma once
// A team on the development server, for the team screens: the server on
// loopback, and members who each have a screen world of their own (their
// container, store, preferences, route table and window) signed in through
// the application's repositories, with the realtime connection open.
//
// Each member's engines run on that member's fake scheduler, so waiting
// here lets real time pass for the sockets and moves every member's
// scheduler on with it.

#include "support/fake_connectivity.h"
#include "support/freezable_proxy.h"
#include "support/remote_fixture.h"
#include "support/screen_world.h"

#include "data/providers/remote_data_providers.h"
#include "domain/models/auth_user.h"
#include "domain/models/game_session.h"
#include "domain/models/room.h"
#include "domain/repositories/card_repository.h"
#include "features/multiplayer/engine/team_game_engine.h"
#include "features/multiplayer/binding/team_game_binding.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm::test {

class TeamPlayer {
public:
    TeamPlayer(const QString& baseUrl, std::vector<qm::Override> extra = {});
    ~TeamPlayer();
    TeamPlayer(const TeamPlayer&) = delete;
    TeamPlayer& operator=(const TeamPlayer&) = delete;

    ScreenWorld& world() { return *m_world; }
    qm::ProviderContainer& container() { return m_world->container(); }
    std::shared_ptr<RoomRepository> rooms();
    std::shared_ptr<TeamSessionRepository> sessions();
    FakeTokenStore& tokens() { return *m_tokens; }
    FakeConnectivity& connectivity() { return *m_connectivity; }

    // The member's engine of the session, made on first use.
    TeamGameEngine& engine(const QString& sessionId);
    // The engine's published state and the binding's view of it, if loaded.
    std::optional<TeamGameState> state(const QString& sessionId);
    std::optional<TeamGameView> view(const QString& sessionId);
    // Remembers the room as the member's active room, as entering it does.
    void enter(const QString& roomId);
    // After signing in through the screens: takes the signed-in user and
    // opens the realtime connection, as the application does on a sign-in.
    void arrive();
    // The member's app stops (its window and container go, its socket
    // closes) and starts again on the same device: still signed in when its
    // sign-in survives (a keyring), else signed out. The device remembers the
    // active room; nothing else carries over.
    void restart(bool keepsSignIn);

    AuthUser user;

private:
    friend class TeamWorld;
    void connect();

    QString m_baseUrl;
    std::vector<qm::Override> m_extra;
    std::shared_ptr<FakeTokenStore> m_tokens;
    std::shared_ptr<FakeConnectivity> m_connectivity;
    std::unique_ptr<ScreenWorld> m_world;
};

class TeamWorld {
public:
    // How the members reach the server: straight, or through a relay that
    // can make the server look frozen.
    enum class Route { direct, relayed };

    explicit TeamWorld(devserver::Throttles throttles = devserver::Throttles::none(), Route route = Route::direct);
    ~TeamWorld();

    // A member with an account (hosts need one), or a guest; signed in and connected.
    TeamPlayer& host(const QString& name = QStringLiteral("Hana"));
    TeamPlayer& guest(const QString& name);
    // A member who has not signed in yet (they sign in through the screens,
    // then arrive()).
    TeamPlayer& newcomer();
    const std::vector<std::unique_ptr<TeamPlayer>>& players() const { return m_players; }

    // The first member creates a room and every other member joins it; each
    // keeps it as their active room.
    Room gather(const QString& problem = QStringLiteral("New hires quit in week one"));
    // The host starts the gathered room's session and every member's engine
    // loads it; returns its id.
    QString start(Recipe recipe = Recipe{{DeckId::see, 1}, {DeckId::build, 1}});

    // Runs the sockets and every member's scheduler until the condition holds.
    bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds bound = qm::kHangBound);
    // Until every member's engine of the session is in the phase.
    bool waitForPhase(const QString& sessionId, SessionPhase phase,
                      std::chrono::milliseconds bound = qm::kHangBound);
    // Until every member's view of the session satisfies the condition.
    bool waitForAll(const QString& sessionId, const std::function<bool(const TeamGameView&)>& holds,
                    std::chrono::milliseconds bound = qm::kHangBound);

    LiveServer live;
    // Only with Route::relayed.
    std::unique_ptr<FreezableProxy> relay;
    Room room;

private:
    TeamPlayer& add();

    std::vector<std::unique_ptr<TeamPlayer>> m_players;
};

} // namespace qm::test
