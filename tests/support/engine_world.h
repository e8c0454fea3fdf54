#pragma once
// Team engines against the development server over loopback: each member
// has a provider container of their own (their token store, transport,
// realtime channel, preferences and device clock), as each member's client
// would.

#include "support/remote_fixture.h"

#include "features/multiplayer/engine/team_game_engine.h"

#include "qm/prefs.h"
#include "qm/state.h"
#include "qm/task_wait.h"
#include "qm/time.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace qm::test {

class EngineMember {
public:
    // The device clock stands `behindServer` before the server's; `extra`
    // overrides more of the member's providers.
    EngineMember(QNetworkAccessManager& http, LiveServer& live,
                 std::chrono::milliseconds behindServer = std::chrono::milliseconds(0),
                 std::vector<qm::Override> extra = {});
    ~EngineMember();

    // Signs in (an account for a host, else a guest) and opens the realtime connection.
    AuthUser signUp(const QString& email, const QString& name);
    AuthUser guest(const QString& nickname);

    TeamGameEngine& engine(const QString& sessionId);
    // The engine's published state; builds the engine on first use.
    std::optional<TeamGameState> state(const QString& sessionId);
    // Runs the event loop until the engine's state satisfies the predicate.
    bool waitFor(const QString& sessionId, const std::function<bool(const TeamGameState&)>& holds,
                 std::chrono::milliseconds bound = qm::kHangBound);

    std::shared_ptr<qm::FakeClock> device;
    Client client;
    QTemporaryDir folder;
    std::shared_ptr<qm::Prefs> prefs;
    std::unique_ptr<qm::ProviderContainer> container;
    std::shared_ptr<RoomRepository> rooms;
    std::shared_ptr<TeamSessionRepository> sessions;

private:
    void connect();
};

// The session's phase, idle without a session.
SessionPhase phaseOf(const TeamGameState& state);

} // namespace qm::test
