#pragma once
// The device's memory of the team room the user is in, so that the team home
// can offer it again after a restart, and of what the host chose for each room
// it created: the session type (read by the lobby when it starts the session)
// and the answer window (read by the host's engine).
//
// The store keeps nothing itself: every operation goes to the preferences
// store, so any two instances agree. Preference failures are not caught here;
// they reach the caller.

#include "domain/models/room.h"
#include "features/multiplayer/model/team_timer.h"

#include "qm/prefs.h"
#include "qm/state.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class ActiveRoomStore {
public:
    using PrefsGetter = std::function<std::shared_ptr<qm::Prefs>()>;
    // `onCleared` runs after clear forgot a stored room (the application's
    // store ends the team engines there); `onChanged` after write or clear
    // changed the stored room (the application's store refreshes what reads
    // it there, so that no writer has to).
    explicit ActiveRoomStore(PrefsGetter prefs, std::function<void()> onCleared = {},
                             std::function<void()> onChanged = {});

    static QString activeRoomKey();
    // "team.session_type." followed by the room id.
    static QString sessionTypeKey(const QString& roomId);

    // None when nothing, or an empty text, is stored.
    QCoro::Task<std::optional<QString>> read() const;
    // Replaces the active room.
    QCoro::Task<> write(QString roomId) const;
    // The type's stored name ("quick", "standard", "deep"); parse it with
    // TeamSessionTypeX::parse.
    QCoro::Task<> writeSessionType(QString roomId, QString typeName) const;
    // None when nothing, or an empty text, is stored for the room.
    QCoro::Task<std::optional<QString>> readSessionType(QString roomId) const;
    // The answer window the host chose for the room (TeamTimerX::preferenceKey).
    QCoro::Task<> writeTimer(QString roomId, TeamTimer timer) const;
    // None when nothing readable is stored for the room.
    QCoro::Task<std::optional<TeamTimer>> readTimer(QString roomId) const;
    // Forgets the active room and, when one was stored, its session type and
    // answer window; other rooms' choices stay. The team engines end with it
    // (finished, left, or gone from the server), so that sessions visited
    // earlier keep no channels, reloads or tickers alive.
    QCoro::Task<> clear() const;

private:
    std::shared_ptr<qm::Prefs> prefs() const;
    PrefsGetter m_prefs;
    std::function<void()> m_onCleared;
    std::function<void()> m_onChanged;
};

// The one store, over the application's preferences.
extern const qm::Provider<std::shared_ptr<const ActiveRoomStore>> activeRoomStoreProvider;

// The remembered room while it is still going (lobby, active or paused), for
// the signed-in user; none while nobody is signed in. A room the server no
// longer knows or shows, or one that is finished, closed or expired, is
// forgotten. A failed lookup yields none and keeps the stored id for the next
// try; only a failure to read the stored id fails the provider. It reads
// again after every write of the store.
extern const qm::FutureProvider<std::optional<Room>> activeTeamRoomProvider;

// What readSessionType gives for the room.
extern const qm::FutureProviderFamily<std::optional<QString>, QString> storedSessionTypeProvider;

} // namespace qm
