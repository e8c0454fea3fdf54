/*
 * Builds one member's client around a live test server and drives it by blocking on its tasks. The
 * constructor wires a provider container from the member's own clock, token store, transport and
 * preferences. Signing in then opens the realtime channel, and the engine methods reach, read or
 * poll one session's engine through that same container.
 */
#include "support/engine_world.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"

#include "qm/testsupport.h"

namespace qm::test {

// A positive offset puts the device clock in the past: with the server at 12:00:05 and 5000 ms
// behind, the device reads 12:00:00.
EngineMember::EngineMember(QNetworkAccessManager& http, LiveServer& live, std::chrono::milliseconds behindServer,
                           std::vector<qm::Override> extra)
    : device(std::make_shared<qm::FakeClock>(live.clock.now() - std::chrono::microseconds(behindServer))),
      client(http, live.baseUrl())
{
    prefs = std::make_shared<qm::Prefs>(folder.path(), *device);
    // The container gets the token store and transport of `client` itself, so both work with the
    // same sign-in.
    std::vector<qm::Override> overrides{
        apiConfigProvider.overrideWithValue(ApiConfig::resolveFrom(live.baseUrl(), {})),
        tokenStoreProvider.overrideWithValue(client.tokens),
        apiTransportProvider.overrideWithValue(client.transport),
        clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(device)),
        preferencesProvider.overrideWithValue(prefs),
    };
    overrides.insert(overrides.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
    container = std::make_unique<qm::ProviderContainer>(std::move(overrides));
    rooms = container->read(roomRepositoryProvider);
    sessions = container->read(teamSessionRepositoryProvider);
}

EngineMember::~EngineMember()
{
    // The repository is taken before the container goes, since nothing can be read from it
    // afterwards; this handle keeps it alive to be disposed.
    const auto realtime = container->read(realtimeRepositoryProvider);
    container.reset();
    await(realtime->dispose());
}

void EngineMember::connect()
{
    await(container->read(realtimeRepositoryProvider)->connect());
}

AuthUser EngineMember::signUp(const QString& email, const QString& name)
{
    const AuthUser user = await(container->read(authRepositoryProvider)->registerAccount(email, QStringLiteral("correct horse"), name));
    connect();
    return user;
}

AuthUser EngineMember::guest(const QString& nickname)
{
    const AuthUser user = await(container->read(authRepositoryProvider)->signInAsGuest(nickname));
    connect();
    return user;
}

TeamGameEngine& EngineMember::engine(const QString& sessionId)
{
    return container->notifier(teamGameEngineProvider(sessionId));
}

std::optional<TeamGameState> EngineMember::state(const QString& sessionId)
{
    const qm::AsyncValue<TeamGameState> value = container->read(teamGameEngineProvider(sessionId));
    if (!value.hasData())
        return std::nullopt;
    return value.value();
}

bool EngineMember::waitFor(const QString& sessionId, const std::function<bool(const TeamGameState&)>& holds,
                           std::chrono::milliseconds bound)
{
    // Each poll reads the state afresh; one without data counts as not holding, and the predicate
    // is not called for it.
    return runUntil(
        [&] {
            const std::optional<TeamGameState> now = state(sessionId);
            return now && holds(*now);
        },
        bound);
}

SessionPhase phaseOf(const TeamGameState& state)
{
    return state.session() ? state.session()->phase() : SessionPhase::idle;
}

} // namespace qm::test
