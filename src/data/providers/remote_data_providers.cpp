/*
 * Builds the remote side as a chain of providers: configuration and tokens make the transport, the
 * transport makes the repositories, and these make the realtime connection and the streams that
 * screens watch. The transport is wrapped so that server writes move on revisions by kind, as the
 * local store's do. The sign-in state steers the connection: connectionStateProvider connects and
 * disconnects while it is watched, and a listener in realtimeRepositoryProvider handles a sign-out
 * at other times. Objects that depend on another by reference are bundled with it in one owning
 * struct.
 */
#include "data/providers/remote_data_providers.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/remote/auth_repository_impl.h"
#include "data/remote/http_api_transport.h"
#include "data/remote/prefs_token_store.h"
#include "data/remote/realtime_repository_impl.h"
#include "data/remote/room_repository_impl.h"
#include "data/remote/team_session_repository_impl.h"

#include "qm/errors.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkInformation>

#include <algorithm>

namespace qm {

namespace {

// Work started and not awaited writes its failure as one debug line.
QCoro::Task<> logFailure(QCoro::Task<> task, const char* what)
{
    // The task is taken by value and so lives in this coroutine's frame until it ends. The label
    // is a bare pointer read after the await, so it has to outlive the task; callers pass string
    // literals.
    try {
        co_await std::move(task);
    } catch (...) {
        qDebug().noquote() << what << qm::errorText(std::current_exception());
    }
}

// The shared pointer parameter keeps the repository alive until the restore ends, even if its
// provider is disposed of first. Nobody awaits this task, so a failure has to be caught here.
QCoro::Task<> restoreInBackground(std::shared_ptr<AuthRepositoryImpl> repository)
{
    try {
        co_await repository->restore();
    } catch (...) {
        qDebug().noquote() << "restoring the sign-in failed:" << qm::errorText(std::current_exception());
    }
}

// The transport keeps its HTTP client for the whole run.
struct OwnedTransport {
    OwnedTransport(ApiConfig config, std::shared_ptr<TokenStore> tokens)
        : transport(std::move(config), std::move(tokens), http)
    {
    }
    // Declared before the transport on purpose: members are built in this order and destroyed in
    // reverse, so the client exists when the transport receives it and is still there when the
    // transport goes.
    QNetworkAccessManager http;
    HttpApiTransport transport;
};

struct OwnedTokenStore {
    // The token store is made from the member prefs, because the parameter has been moved from by
    // then. That works only while prefs is declared before store.
    explicit OwnedTokenStore(std::shared_ptr<qm::Prefs> preferences) : prefs(std::move(preferences)), store(*prefs) {}
    std::shared_ptr<qm::Prefs> prefs;
    PrefsTokenStore store;
};

// The repository is given the clock as a plain reference, so this struct holds a share of the
// clock next to it. As above, the clock must stay declared first.
struct OwnedTeamSessions {
    OwnedTeamSessions(std::shared_ptr<ApiTransport> transport, std::shared_ptr<const qm::Clock> deviceClock)
        : clock(std::move(deviceClock)), repository(std::move(transport), *clock)
    {
    }
    std::shared_ptr<const qm::Clock> clock;
    TeamSessionRepositoryImpl repository;
};

// A null pointer means no value is known yet, and a pointer to an empty optional means known to be
// signed out. Both give false here, so a caller that has to tell them apart checks valueOrNull
// itself.
bool isSignedIn(const qm::AsyncValue<std::optional<AuthUser>>& user)
{
    const auto* known = user.valueOrNull();
    return known && known->has_value();
}

// Connectivity from QNetworkInformation. Without a backend, or while the
// backend does not know, the device counts as online: an unknown state must
// not lock the user out of team play.
class SystemConnectivity final : public ConnectivitySource {
public:
    SystemConnectivity()
    {
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        // Asked again after the load, as it stays null when no backend could be loaded; kinds then
        // reports other, and there are no signals to connect.
        m_info = QNetworkInformation::instance();
        if (!m_info)
            return;
        const auto changed = [this] {
            if (!m_changes.isClosed())
                m_changes.add(kinds());
        };
        // Both signals are needed: a move from WiFi to cellular can change the medium and leave
        // the reachability as it was. Each one sends the whole state afresh.
        QObject::connect(m_info, &QNetworkInformation::reachabilityChanged, &m_context, changed);
        QObject::connect(m_info, &QNetworkInformation::transportMediumChanged, &m_context, changed);
    }

    QCoro::Task<QList<ConnectionKind>> check() override { co_return kinds(); }
    qm::Stream<QList<ConnectionKind>> changes() override { return m_changes.stream(); }

private:
    // Reachability decides first, and the medium is asked only when the backend reports some kind
    // of network. A device that reaches just its local network over WiFi therefore gives wifi and
    // counts as online.
    QList<ConnectionKind> kinds() const
    {
        if (!m_info)
            return {ConnectionKind::other};
        switch (m_info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return {ConnectionKind::none};
        case QNetworkInformation::Reachability::Unknown:
            return {ConnectionKind::other};
        default:
            break;
        }
        switch (m_info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return {ConnectionKind::ethernet};
        case QNetworkInformation::TransportMedium::WiFi:
            return {ConnectionKind::wifi};
        case QNetworkInformation::TransportMedium::Cellular:
            return {ConnectionKind::mobile};
        case QNetworkInformation::TransportMedium::Bluetooth:
            return {ConnectionKind::bluetooth};
        default:
            return {ConnectionKind::other};
        }
    }

    QNetworkInformation* m_info = nullptr;
    // The context of the connections above: they end with this object.
    QObject m_context;
    qm::StreamController<QList<ConnectionKind>> m_changes{qm::StreamMode::Broadcast};
};

// Joins the first check and the later changes into one stream, and owns the subscription that
// feeds it.
struct OnlineRelay {
    qm::StreamController<bool> out{qm::StreamMode::SingleListener};
    qm::Subscription changes;
};

QCoro::Task<> followConnectivity(std::shared_ptr<OnlineRelay> relay, std::shared_ptr<ConnectivitySource> source)
{
    // The outcome, good or bad, is kept until after the wait, so that one test for a closed stream
    // covers both before anything is added.
    QList<ConnectionKind> kinds;
    std::exception_ptr failure;
    try {
        kinds = co_await source->check();
    } catch (...) {
        failure = std::current_exception();
    }
    if (relay->out.isClosed())
        co_return;
    // A failed check goes out as the stream's error and ends the work here; changes are followed
    // only after a first answer.
    if (failure) {
        relay->out.addError(failure);
        co_return;
    }
    // The state of the check is added before listening starts, so it precedes any change.
    relay->out.add(isOnline(kinds));
    // The relay owns the subscription and the subscription owns these callbacks. A strong pointer
    // in them would close a cycle and the relay would never be freed.
    const std::weak_ptr<OnlineRelay> weak = relay;
    relay->changes = source->changes().listen(
        [weak](const QList<ConnectionKind>& next) {
            if (const auto r = weak.lock(); r && !r->out.isClosed())
                r->out.add(isOnline(next));
        },
        [weak](std::exception_ptr error) {
            if (const auto r = weak.lock(); r && !r->out.isClosed())
                r->out.addError(error);
        });
}

// Refuses a read of the server's data from a provider build that has not
// watched the revision of its kind (debug builds only, as for the store).
void requireFollowedRemote([[maybe_unused]] RemoteWriteKind kind)
{
#ifndef NDEBUG
    // A kind has a single revision, so there is one watch to look for. An empty result passes, and
    // only a plain false is refused.
    const std::optional<bool> watched = qm::runningComputationWatched(remoteRevisionProvider(kind));
    if (watched && !*watched)
        throw StateError(QStringLiteral("%1 read the server's %2 without watching their revision")
                             .arg(qm::runningComputationName(), valueName(kind)));
#endif
}

} // namespace

// One kind other than none is enough: none with wifi is online, other alone is online, and an
// empty list is offline.
bool isOnline(const QList<ConnectionKind>& kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [](ConnectionKind kind) { return kind != ConnectionKind::none; });
}

const qm::Provider<ApiConfig> apiConfigProvider([](qm::Ref&) { return ApiConfig::resolve(); },
                                                {.name = "apiConfigProvider"});

const qm::Provider<std::shared_ptr<TokenStore>> tokenStoreProvider(
    [](qm::Ref& ref) -> std::shared_ptr<TokenStore> {
        auto owned = std::make_shared<OwnedTokenStore>(ref.watch(preferencesProvider));
        // An aliasing pointer: it points at the store but shares ownership of the whole struct, so
        // the preferences live as long as anyone holds the token store.
        return std::shared_ptr<TokenStore>(owned, &owned->store);
    },
    {.name = "tokenStoreProvider"});

const qm::Provider<std::shared_ptr<RemoteWrites>> remoteWritesProvider(
    [](qm::Ref& ref) {
        auto writes = std::make_shared<RemoteWrites>();
        // Set before the object is handed out, so that no move goes unnoticed. The callback runs
        // after this build and therefore keeps a ProviderAccess.
        writes->onMoved = [access = qm::ProviderAccess(ref)](RemoteWriteKind kind) {
            access.invalidate(remoteRevisionProvider(kind));
        };
        return writes;
    },
    {.name = "remoteWritesProvider"});

const qm::ProviderFamily<quint64, RemoteWriteKind> remoteRevisionProvider(
    [](qm::Ref& ref, RemoteWriteKind kind) { return ref.watch(remoteWritesProvider)->revision(kind); },
    {.name = "remoteRevisionProvider"});

const qm::Provider<std::shared_ptr<ApiTransport>> apiTransportProvider(
    [](qm::Ref& ref) -> std::shared_ptr<ApiTransport> {
        auto owned = std::make_shared<OwnedTransport>(ref.watch(apiConfigProvider), ref.watch(tokenStoreProvider));
        // The repositories below receive this wrapper and not the bare transport, so their
        // requests pass its announcing and its read check. The inner pointer keeps the HTTP client
        // alive along with the transport.
        return std::make_shared<AnnouncingApiTransport>(std::shared_ptr<ApiTransport>(owned, &owned->transport),
                                                        ref.watch(remoteWritesProvider), requireFollowedRemote);
    },
    {.name = "apiTransportProvider"});

const qm::Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    [](qm::Ref& ref) -> std::shared_ptr<AuthRepository> {
        auto repository = std::make_shared<AuthRepositoryImpl>(
            ref.watch(apiTransportProvider), ref.watch(tokenStoreProvider),
            qm::StreamController<std::optional<AuthUser>>(qm::StreamMode::Broadcast));
        // Started without waiting, so the repository is handed out while the sign-in may still be
        // being restored.
        restoreInBackground(repository);
        ref.onDispose([repository] { repository->dispose(); });
        return repository;
    },
    {.name = "authRepositoryProvider"});

const qm::Provider<std::shared_ptr<RoomRepository>> roomRepositoryProvider(
    [](qm::Ref& ref) -> std::shared_ptr<RoomRepository> {
        return std::make_shared<RoomRepositoryImpl>(ref.watch(apiTransportProvider));
    },
    {.name = "roomRepositoryProvider"});

const qm::Provider<std::shared_ptr<TeamSessionRepository>> teamSessionRepositoryProvider(
    [](qm::Ref& ref) -> std::shared_ptr<TeamSessionRepository> {
        auto owned = std::make_shared<OwnedTeamSessions>(ref.watch(apiTransportProvider), ref.watch(clockProvider));
        // Shares ownership of the bundle, as in tokenStoreProvider, which keeps the clock alive
        // for the repository.
        return std::shared_ptr<TeamSessionRepository>(owned, &owned->repository);
    },
    {.name = "teamSessionRepositoryProvider"});

const qm::Provider<std::shared_ptr<RealtimeRepository>> realtimeRepositoryProvider(
    [](qm::Ref& ref) -> std::shared_ptr<RealtimeRepository> {
        RealtimeOptions options;
        options.scheduler = &ref.scheduler();
        options.silence = kRealtimeSilence;
        auto repository = RealtimeRepositoryImpl::create(ref.watch(apiConfigProvider), ref.watch(tokenStoreProvider),
                                                         ref.watch(roomRepositoryProvider),
                                                         ref.watch(teamSessionRepositoryProvider), std::move(options));
        // A sign-out ends the connection at once, also while no screen
        // watches the connection state (connectionStateProvider would only
        // recompute when watched).
        const std::weak_ptr<RealtimeRepositoryImpl> weak = repository;
        // Read, not watched: a watch would rebuild the whole repository at each change of user.
        // The flag sits behind a shared pointer so that the listener can change it from one call
        // to the next.
        auto wasSignedIn = std::make_shared<bool>(isSignedIn(ref.read(currentUserProvider)));
        ref.listen(currentUserProvider, [weak, wasSignedIn](const qm::AsyncValue<std::optional<AuthUser>>& user) {
            // A state without a value is not a sign-out and leaves the flag as it was. Going from
            // signed in through no value to signed out thus still disconnects at the last step.
            if (!user.valueOrNull())
                return;
            const bool signedIn = isSignedIn(user);
            // Only the step from signed in to signed out acts here; connecting is left to
            // connectionStateProvider.
            if (*wasSignedIn && !signedIn) {
                if (const auto self = weak.lock())
                    logFailure(self->disconnect(), "realtime disconnect failed:");
            }
            *wasSignedIn = signedIn;
        });
        ref.onDispose([repository] { logFailure(repository->dispose(), "realtime dispose failed:"); });
        return repository;
    },
    {.name = "realtimeRepositoryProvider"});

const qm::Provider<std::shared_ptr<ConnectivitySource>> connectivitySourceProvider(
    [](qm::Ref&) -> std::shared_ptr<ConnectivitySource> { return std::make_shared<SystemConnectivity>(); },
    {.name = "connectivitySourceProvider"});

const qm::StreamProvider<std::optional<AuthUser>> currentUserProvider(
    [](qm::Ref& ref) { return ref.watch(authRepositoryProvider)->authStateChanges(); },
    {.name = "currentUserProvider"});

const qm::StreamProvider<ConnState> connectionStateProvider(
    [](qm::Ref& ref) {
        const auto realtime = ref.watch(realtimeRepositoryProvider);
        // Watching the user repeats this choice at each change of the sign-in. While no user is
        // known yet the other branch runs. Neither call is awaited, so the state stream is
        // returned at once and a failure ends up in the log.
        if (isSignedIn(ref.watch(currentUserProvider)))
            logFailure(realtime->connect(), "realtime connect failed:");
        else
            logFailure(realtime->disconnect(), "realtime disconnect failed:");
        return realtime->connectionState();
    },
    {.name = "connectionStateProvider"});

const qm::StreamProvider<bool> deviceOnlineProvider(
    [](qm::Ref& ref) {
        auto relay = std::make_shared<OnlineRelay>();
        // The relay lives as long as this computation.
        ref.onDispose([relay] { relay->changes.cancel(); });
        // Not awaited: the stream is returned while the first check may still be running. The
        // dispose callback above holds the relay strongly, which is what lets the weak pointers in
        // the listeners find it.
        followConnectivity(relay, ref.watch(connectivitySourceProvider));
        return relay->out.stream();
    },
    {.name = "deviceOnlineProvider"});

// Each room id has a stream of its own, taken anew from the repository whenever
// realtimeRepositoryProvider is rebuilt; the two families below work alike.
const qm::StreamProviderFamily<Room, QString> roomStreamProvider(
    [](qm::Ref& ref, const QString& roomId) { return ref.watch(realtimeRepositoryProvider)->watchRoom(roomId); },
    {.name = "roomStreamProvider"});

const qm::StreamProviderFamily<QList<RoomMember>, QString> roomMembersStreamProvider(
    [](qm::Ref& ref, const QString& roomId) { return ref.watch(realtimeRepositoryProvider)->watchMembers(roomId); },
    {.name = "roomMembersStreamProvider"});

// Keyed by the session card, not by the room, so each card's reactions are watched separately.
const qm::StreamProviderFamily<QList<Reaction>, QString> reactionsProvider(
    [](qm::Ref& ref, const QString& sessionCardId) {
        return ref.watch(realtimeRepositoryProvider)->watchReactions(sessionCardId);
    },
    {.name = "reactionsProvider"});

} // namespace qm
