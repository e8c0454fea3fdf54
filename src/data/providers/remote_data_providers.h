#pragma once
// The providers through which the rest of the app reaches the team server:
// its address, the token store, the HTTP transport, the repositories, the
// realtime channel, the signed-in user, the connection state, the device's
// connectivity, and the live streams of rooms, members and
// reactions. Each lives for the whole run once made; each family keeps one
// member (one watch) per key.

#include "data/remote/api_config.h"
#include "data/remote/api_transport.h"
#include "data/remote/remote_writes.h"
#include "data/remote/token_store.h"
#include "domain/models/auth_user.h"
#include "domain/models/enum_names.h"
#include "domain/repositories/auth_repository.h"
#include "domain/repositories/realtime_repository.h"
#include "domain/repositories/room_repository.h"
#include "domain/repositories/team_session_repository.h"

#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace qm {

// The kinds of network connection the device reports.
enum class ConnectionKind { wifi, ethernet, mobile, bluetooth, other, none };

template <>
struct EnumNames<ConnectionKind> {
    static constexpr std::string_view typeName = "ConnectionKind";
    static constexpr std::array<EnumEntry<ConnectionKind>, 6> entries{{
        {ConnectionKind::wifi, "wifi"},
        {ConnectionKind::ethernet, "ethernet"},
        {ConnectionKind::mobile, "mobile"},
        {ConnectionKind::bluetooth, "bluetooth"},
        {ConnectionKind::other, "other"},
        {ConnectionKind::none, "none"},
    }};
};

// Online unless every kind is `none`; an empty list is offline.
bool isOnline(const QList<ConnectionKind>& kinds);

// Where the device's connectivity comes from (tests override it).
class ConnectivitySource {
public:
    virtual ~ConnectivitySource() = default;
    // The kinds right now.
    virtual QCoro::Task<QList<ConnectionKind>> check() = 0;
    // The kinds after each change; any number of listeners.
    virtual qm::Stream<QList<ConnectionKind>> changes() = 0;
};

extern const qm::Provider<ApiConfig> apiConfigProvider;
extern const qm::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider;
// The team server's revisions by kind (RemoteWrites): every provider that
// caches a read of roles, experiments, check-ins or a room watches the
// revision of its kind before it reads; in debug builds the transport refuses
// a read from a provider build that has not.
extern const qm::Provider<std::shared_ptr<RemoteWrites>> remoteWritesProvider;
extern const qm::ProviderFamily<quint64, RemoteWriteKind> remoteRevisionProvider;
extern const qm::Provider<std::shared_ptr<ApiTransport>> apiTransportProvider;
// Starts restoring the stored sign-in when made.
extern const qm::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
extern const qm::Provider<std::shared_ptr<RoomRepository>> roomRepositoryProvider;
extern const qm::Provider<std::shared_ptr<TeamSessionRepository>> teamSessionRepositoryProvider;
// Not connected when made; a sign-out ends its connection even while nothing
// watches connectionStateProvider.
extern const qm::Provider<std::shared_ptr<RealtimeRepository>> realtimeRepositoryProvider;
// The platform's connectivity service.
extern const qm::Provider<std::shared_ptr<ConnectivitySource>> connectivitySourceProvider;

// None until the restore has finished, and whenever nobody is signed in.
extern const qm::StreamProvider<std::optional<AuthUser>> currentUserProvider;
// Connects while a user is signed in and disconnects when nobody is.
extern const qm::StreamProvider<ConnState> connectionStateProvider;
extern const qm::StreamProvider<bool> deviceOnlineProvider;

extern const qm::StreamProviderFamily<Room, QString> roomStreamProvider;
extern const qm::StreamProviderFamily<QList<RoomMember>, QString> roomMembersStreamProvider;
extern const qm::StreamProviderFamily<QList<Reaction>, QString> reactionsProvider;

} // namespace qm
