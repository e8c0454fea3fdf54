/*
 * Remembers the active room's id in the preferences and derives from it the room that can still be
 * offered. activeTeamRoomProvider takes the id from the store, looks the room up in the repository
 * and clears the store when the room is gone. Writing or clearing the id invalidates that provider
 * through the store's callback, so it runs again without the writer's help. A room's session type
 * and timer sit under keys of their own, which clear can find only through the stored id.
 */
#include "features/multiplayer/data/active_room_store.h"

#include "data/providers/local_data_providers.h"
#include "data/providers/preferences_provider.h"
#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/team_game_engine.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

namespace {

std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// Expiry counts beside the status, so a room of any other status is gone too once isExpired says
// so for the given clock.
bool isGone(const Room& room, const qm::Clock& clock)
{
    return room.status() == RoomStatus::finished || room.status() == RoomStatus::closed || room.isExpired(clock);
}

} // namespace

ActiveRoomStore::ActiveRoomStore(PrefsGetter prefs, std::function<void()> onCleared, std::function<void()> onChanged)
    : m_prefs(std::move(prefs)), m_onCleared(std::move(onCleared)), m_onChanged(std::move(onChanged))
{
}

QString ActiveRoomStore::activeRoomKey()
{
    return QStringLiteral("team.active_room_id");
}

QString ActiveRoomStore::sessionTypeKey(const QString& roomId)
{
    return QStringLiteral("team.session_type.") + roomId;
}

std::shared_ptr<qm::Prefs> ActiveRoomStore::prefs() const
{
    return m_prefs();
}

QCoro::Task<std::optional<QString>> ActiveRoomStore::read() const
{
    co_return nonEmpty(prefs()->getString(activeRoomKey()));
}

QCoro::Task<> ActiveRoomStore::write(QString roomId) const
{
    // Only the id is replaced: the previous room's session type and timer stay under their own
    // keys.
    prefs()->setString(activeRoomKey(), roomId);
    // The constructor's default callback is empty, and calling an empty std::function throws
    // std::bad_function_call.
    if (m_onChanged)
        m_onChanged();
    co_return;
}

QCoro::Task<> ActiveRoomStore::writeSessionType(QString roomId, QString typeName) const
{
    prefs()->setString(sessionTypeKey(roomId), typeName);
    co_return;
}

QCoro::Task<std::optional<QString>> ActiveRoomStore::readSessionType(QString roomId) const
{
    co_return nonEmpty(prefs()->getString(sessionTypeKey(roomId)));
}

QCoro::Task<> ActiveRoomStore::writeTimer(QString roomId, TeamTimer timer) const
{
    TeamTimerX::store(*prefs(), roomId, timer);
    co_return;
}

QCoro::Task<std::optional<TeamTimer>> ActiveRoomStore::readTimer(QString roomId) const
{
    co_return TeamTimerX::stored(*prefs(), roomId);
}

QCoro::Task<> ActiveRoomStore::clear() const
{
    const auto store = prefs();
    // Read before the removal, as the id names the other two keys. With "r7" stored, the active
    // key, "team.session_type.r7" and the timer key of r7 all go.
    const std::optional<QString> roomId = nonEmpty(store->getString(activeRoomKey()));
    store->remove(activeRoomKey());
    // With no stored id neither callback runs, so a second clear ends no engines and refreshes
    // nothing.
    if (roomId) {
        store->remove(sessionTypeKey(*roomId));
        store->remove(TeamTimerX::preferenceKey(*roomId));
        if (m_onCleared)
            m_onCleared();
        if (m_onChanged)
            m_onChanged();
    }
    co_return;
}

const qm::Provider<std::shared_ptr<const ActiveRoomStore>> activeRoomStoreProvider(
    [](qm::Ref& ref) {
        // Uses read, not watch: the getter runs at each store operation, after this builder has
        // returned, and fetches the preferences then.
        return std::make_shared<const ActiveRoomStore>([ref] { return ref.read(preferencesProvider); },
                                                       [ref] { disposeTeamEngines(ref); },
                                                       [ref] { ref.invalidate(activeTeamRoomProvider); });
    },
    {.name = "activeRoomStoreProvider"});

const qm::FutureProvider<std::optional<Room>> activeTeamRoomProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<Room>> {
        const qm::AsyncValue<std::optional<AuthUser>> user = ref.watch(currentUserProvider);
        const std::shared_ptr<const ActiveRoomStore> store = ref.watch(activeRoomStoreProvider);
        ref.watch(remoteRevisionProvider(RemoteWriteKind::room));
        const std::shared_ptr<RoomRepository> rooms = ref.watch(roomRepositoryProvider);
        const std::shared_ptr<const qm::Clock> clock = ref.watch(clockProvider);
        std::optional<AuthUser> signedIn;
        // A user state with neither data nor loading, such as a failed one, leaves signedIn empty
        // and gives none.
        if (user.hasData()) {
            signedIn = user.value();
        } else if (user.isLoading()) {
            // Waits for the sign-in state rather than reading "nobody" while
            // the stored sign-in is still being restored.
            try {
                signedIn = co_await ref.watchFuture(currentUserProvider);
            } catch (...) {
                co_return std::nullopt;
            }
        }
        if (!signedIn)
            co_return std::nullopt;
        // Stays outside the try below, so a failed read of the preferences reaches the watcher
        // instead of passing for "no room".
        const std::optional<QString> roomId = co_await store->read();
        if (!roomId)
            co_return std::nullopt;
        try {
            const std::optional<Room> room = co_await rooms->byId(*roomId);
            if (room && !isGone(*room, *clock))
                co_return room;
            // clear invalidates this very provider through onChanged. The next run finds no id and
            // returns before the lookup, so the two cannot keep triggering each other.
            co_await store->clear();
        } catch (...) {
            qDebug().noquote() << "active room lookup failed:" << qm::errorText(std::current_exception());
        }
        co_return std::nullopt;
    },
    {.name = "activeTeamRoomProvider"});

const qm::FutureProviderFamily<std::optional<QString>, QString> storedSessionTypeProvider(
    [](qm::Ref& ref, const QString& roomId) -> QCoro::Task<std::optional<QString>> {
        const std::shared_ptr<const ActiveRoomStore> store = ref.watch(activeRoomStoreProvider);
        co_return co_await store->readSessionType(roomId);
    },
    {.name = "storedSessionTypeProvider"});

} // namespace qm
