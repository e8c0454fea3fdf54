/*
 * Turns what the lobby screen observes into decisions and server writes. The member-list rules are
 * pure functions, while removedBy() carries state from one list to the next: it needs to see every
 * list in order, and leave() silences it through m_leaving. The write tasks take their
 * repositories and the room id out of the controller before they first wait. A start reads the
 * stored session type, settles the roles and then creates the session, in that order.
 */
#include "features/multiplayer/engine/lobby_controller.h"

#include "data/providers/remote_data_providers.h"
#include "data/remote/api_error.h"
#include "features/multiplayer/data/active_room_store.h"
#include "features/multiplayer/engine/team_norms.h"
#include "features/multiplayer/model/team_session_type.h"
#include "features/multiplayer/realtime/session_lookup.h"

#include "qm/errors.h"

#include <QDebug>

#include <algorithm>

namespace qm {

namespace {

// Only a 403 counts as being shut out. Any other failure, such as a lost connection, says nothing
// about membership and gives false. The pointer must hold an exception, since rethrowing a null
// one is undefined.
bool isHiddenFromMe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        return error.statusCode() == 403;
    } catch (...) {
        return false;
    }
}

void logFailure(const char* what, const std::exception_ptr& failure)
{
    qDebug().noquote() << what << "failed:" << qm::errorText(failure);
}

// Only the changed roles are sent. It never fails: the start goes on.
QCoro::Task<> pinRoles(std::shared_ptr<TeamSessionRepository> sessions, QString roomId, QList<RoomMember> members)
{
    // The arguments are taken by value because they are still needed after the first wait, when
    // the caller's own copies may be gone.
    try {
        const TeamRoleMap stored = co_await sessions->roomRoles(roomId);
        const TeamRoleMap effective = effectiveRoles(stored, members, roomId);
        TeamRoleAssignments changed;
        for (const auto& [role, holder] : effective.entries()) {
            // Compares role by role: if the server holds A for a role and the derived holder is B,
            // the pair (role, B) is sent; if both are B, nothing is sent for it.
            if (stored.holder(role) != holder)
                changed.emplace_back(role, holder);
        }
        // With every role already stored as derived, the write request is skipped altogether.
        if (changed.empty())
            co_return;
        co_await sessions->setRoomRoles(roomId, changed);
    } catch (...) {
        logFailure("pin team roles", std::current_exception());
    }
}

} // namespace

LobbyController::LobbyController(qm::ProviderContainer& container, QString roomId)
    : m_container(&container), m_roomId(std::move(roomId))
{
    // The room stream passes on only a room that differs from the last one,
    // and the roles are not part of it: a reassignment would reach the other
    // members only with the room's next real change.
    qm::ProviderContainer* held = m_container;
    // The handler captures the container pointer and not this, so the container has to outlive the
    // subscription. The event's content is ignored: its arrival alone marks the roles as changed.
    // Stream errors are swallowed, which leaves the roles as last loaded.
    m_roomEvents = container.read(realtimeRepositoryProvider)
                       ->roomTableEvents(m_roomId, QStringLiteral("rooms"))
                       .listen([held](const qm::Json&) { held->read(remoteWritesProvider)->heard(RemoteWriteKind::roles); },
                               [](std::exception_ptr) {});
}

QString LobbyController::startHint(const QList<RoomMember>& members)
{
    // Checked before readiness, because a host alone counts as everyone ready: one member gives
    // this hint, a host with one unready guest gives the last one.
    if (members.size() < 2)
        return QStringLiteral("You need at least one more player.");
    if (everyoneReady(members))
        return QStringLiteral("Everyone is ready.");
    return QStringLiteral("Some players are not ready yet — you can start anyway.");
}

bool LobbyController::countsAsReady(const RoomMember& member)
{
    return member.isReady() || member.role() == RoomRole::host;
}

bool LobbyController::everyoneReady(const QList<RoomMember>& members)
{
    // all_of is true for an empty range, so without this test a list with no members would count
    // as ready.
    if (members.isEmpty())
        return false;
    return std::all_of(members.begin(), members.end(), &LobbyController::countsAsReady);
}

std::optional<RoomMember> LobbyController::membershipOf(const QList<RoomMember>& members,
                                                       const std::optional<AuthUser>& me)
{
    if (!me)
        return std::nullopt;
    // Matches by user id, and hands back a copy that does not depend on the list's lifetime.
    for (const RoomMember& member : members) {
        if (member.userId() == me->id())
            return member;
    }
    return std::nullopt;
}

bool LobbyController::removedBy(const qm::AsyncValue<QList<RoomMember>>& members, const std::optional<AuthUser>& me)
{
    // After the one true answer m_removed keeps this false, so the caller can react to a removal
    // without guarding against repeats. Without a signed-in user no list can show a removal.
    if (m_removed || m_leaving || !me)
        return false;
    // A list may be present beside an error or a load under way, so its content and its status are
    // judged separately below.
    const QList<RoomMember>* list = members.valueOrNull();
    const bool listed = list && membershipOf(*list, me).has_value();
    const bool hidden = members.hasError() && isHiddenFromMe(members.error());
    // Only a list without an error proves membership. Until one has, a list without me is taken as
    // one that has not caught up with my joining.
    if (listed && !members.hasError())
        m_wasMember = true;
    // For example, a list with me and then a settled one without me gives true at the second; the
    // same second list while still loading gives false, and the next settled one decides. A 403
    // needs no list, but it does need the earlier membership.
    if (!m_wasMember || !(hidden || (list && !listed && !members.isLoading())))
        return false;
    m_removed = true;
    return true;
}

void LobbyController::roomChanged()
{
    m_container->read(remoteWritesProvider)->heard(RemoteWriteKind::roles);
}

// The repository and the room id are copied to locals before the wait, so nothing after it touches
// this object. The three writes below follow the same pattern, and a new one should too. No
// failure is caught here, so it reaches whoever awaits the task.
QCoro::Task<> LobbyController::setReady(bool ready)
{
    const std::shared_ptr<RoomRepository> rooms = m_container->read(roomRepositoryProvider);
    const QString roomId = m_roomId;
    co_await rooms->setReady(roomId, ready);
}

QCoro::Task<> LobbyController::setLocked(bool locked)
{
    const std::shared_ptr<RoomRepository> rooms = m_container->read(roomRepositoryProvider);
    const QString roomId = m_roomId;
    co_await rooms->lockRoom(roomId, locked);
}

QCoro::Task<> LobbyController::updateProblem(QString problem)
{
    const std::shared_ptr<RoomRepository> rooms = m_container->read(roomRepositoryProvider);
    const QString roomId = m_roomId;
    co_await rooms->updateProblem(roomId, problem);
}

QCoro::Task<> LobbyController::kick(QString userId)
{
    const std::shared_ptr<RoomRepository> rooms = m_container->read(roomRepositoryProvider);
    const QString roomId = m_roomId;
    co_await rooms->kickPlayer(roomId, userId);
}

QCoro::Task<GameSession> LobbyController::startSession(std::optional<Room> room, QList<RoomMember> members)
{
    // Everything taken from the controller is read here, before the first co_await; later lines
    // must use these locals and not the members.
    qm::ProviderContainer* container = m_container;
    const QString roomId = m_roomId;
    const std::shared_ptr<const ActiveRoomStore> store = container->read(activeRoomStoreProvider);
    const std::shared_ptr<TeamSessionRepository> sessions = container->read(teamSessionRepositoryProvider);
    std::optional<QString> stored;
    try {
        stored = co_await store->readSessionType(roomId);
    } catch (...) {
        // Unreadable counts as nothing stored: the standard type.
        logFailure("read session type", std::current_exception());
    }
    // The type every member was shown.
    const TeamSessionType type = room ? TeamSessionTypeX::ofRoom(*room, stored) : TeamSessionTypeX::parse(stored);
    // Awaited before the start so that the session begins with the roles already written.
    // pinRoles() catches its own failures, so the line below is reached either way.
    co_await pinRoles(sessions, roomId, members);
    co_return co_await sessions->startSession(roomId, TeamSessionTypeX::recipe(type));
}

QCoro::Task<std::optional<GameSession>> LobbyController::runningSession()
{
    const std::shared_ptr<SessionLookup> lookup = m_container->read(sessionLookupProvider);
    const QString roomId = m_roomId;
    co_return co_await lookup->forRoom(roomId);
}

QCoro::Task<> LobbyController::leave()
{
    // Set before the first wait: the server may send a list without me while leaveRoom() is under
    // way, and removedBy() would report that as a removal.
    m_leaving = true;
    const std::shared_ptr<RoomRepository> rooms = m_container->read(roomRepositoryProvider);
    const std::shared_ptr<const ActiveRoomStore> store = m_container->read(activeRoomStoreProvider);
    const QString roomId = m_roomId;
    try {
        co_await rooms->leaveRoom(roomId);
    } catch (...) {
        logFailure("leave room", std::current_exception());
    }
    // A separate try, so the device forgets the room even when the server could not be told.
    try {
        co_await store->clear();
    } catch (...) {
        logFailure("forget the room", std::current_exception());
    }
}

QCoro::Task<> LobbyController::forget()
{
    const std::shared_ptr<const ActiveRoomStore> store = m_container->read(activeRoomStoreProvider);
    try {
        co_await store->clear();
    } catch (...) {
        logFailure("forget removed room", std::current_exception());
    }
}

} // namespace qm
