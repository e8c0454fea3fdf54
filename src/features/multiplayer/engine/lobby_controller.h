#pragma once
// The rules and server calls of one room's lobby, apart from its screen: who
// is ready, the hint under the start, whether the host removed me, and the
// writes (ready, lock, problem, removal, leaving, the start with the roles
// pinned first). It also keeps the room's roles fresh: every change event of
// the room (also one that leaves the room's record as it was, such as a role
// handed to another member) loads them again.
//
// Every task keeps what it uses, so it may outlive the controller: the lobby
// may close while a start or a leave is under way.

#include "domain/models/auth_user.h"
#include "domain/models/game_session.h"
#include "domain/models/room.h"
#include "domain/models/room_member.h"

#include "qm/async_value.h"
#include "qm/state.h"
#include "qm/streams.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

class LobbyController {
public:
    LobbyController(qm::ProviderContainer& container, QString roomId);

    const QString& roomId() const { return m_roomId; }

    // The hint under START SESSION for these members.
    static QString startHint(const QList<RoomMember>& members);
    // The host never marks itself ready: it counts as ready.
    static bool countsAsReady(const RoomMember& member);
    // Every member counted as ready; false without members.
    static bool everyoneReady(const QList<RoomMember>& members);
    // My entry among the members; none when signed out or not among them.
    static std::optional<RoomMember> membershipOf(const QList<RoomMember>& members, const std::optional<AuthUser>& me);

    // Follows the member list as it arrives; true exactly once, at the list
    // that shows the host removed me: one that leaves me out after one that
    // had me, or the server hiding the members from me (403). Never once I
    // have begun to leave: that list is my own leave.
    bool removedBy(const qm::AsyncValue<QList<RoomMember>>& members, const std::optional<AuthUser>& me);
    bool isRemoved() const { return m_removed; }
    // The room changed: its roles load again (other members may have
    // reassigned them).
    void roomChanged();

    // These fail with the server's refusal.
    QCoro::Task<> setReady(bool ready);
    QCoro::Task<> setLocked(bool locked);
    QCoro::Task<> updateProblem(QString problem);
    QCoro::Task<> kick(QString userId);
    // Writes the roles every client derives (only the changed ones), then
    // starts a session of the room's type. The roles never hold the start up:
    // their failure is only logged.
    QCoro::Task<GameSession> startSession(std::optional<Room> room, QList<RoomMember> members);
    // The session running in the room; none while there is none.
    QCoro::Task<std::optional<GameSession>> runningSession();
    // Leaves the room on the server and forgets it on this device; never
    // fails (each failure is logged and the rest goes on).
    QCoro::Task<> leave();
    // Forgets the room on this device after a removal; never fails.
    QCoro::Task<> forget();

private:
    qm::ProviderContainer* m_container;
    QString m_roomId;
    bool m_wasMember = false;  // my membership was in a member list once
    bool m_removed = false;
    bool m_leaving = false;  // leave() has begun
    qm::Subscription m_roomEvents;
};

} // namespace qm
