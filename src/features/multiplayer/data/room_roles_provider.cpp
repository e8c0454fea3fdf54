/*
 * Loads a room's explicit roles and changes them one at a time, both through the team session
 * repository. A failed load turns into an empty map, while a failed change reaches the caller. The
 * load runs again when the watched roles revision changes; assignRoomRole does not touch the
 * provider itself.
 */
#include "features/multiplayer/data/room_roles_provider.h"

#include "data/providers/remote_data_providers.h"

#include "qm/errors.h"

#include <QDebug>

namespace qm {

const qm::FutureProviderFamily<TeamRoleMap, QString> roomRolesProvider(
    [](qm::Ref& ref, const QString& roomId) -> QCoro::Task<TeamRoleMap> {
        ref.watch(remoteRevisionProvider(RemoteWriteKind::roles));
        const std::shared_ptr<TeamSessionRepository> sessions = ref.watch(teamSessionRepositoryProvider);
        try {
            co_return co_await sessions->roomRoles(roomId);
        } catch (...) {
            // The panel then shows the rotating defaults.
            qDebug().noquote() << "load team roles failed:" << qm::errorText(std::current_exception());
            co_return TeamRoleMap();
        }
    },
    {.name = "roomRolesProvider", .autoDispose = true});

QCoro::Task<> assignRoomRole(qm::ProviderAccess access, QString roomId, TeamRole role, QString userId)
{
    // Holds just the one pair, and lives in the coroutine's frame, so it stays valid until the
    // request is done.
    const TeamRoleAssignments change{{role, std::move(userId)}};
    const std::shared_ptr<TeamSessionRepository> sessions = access.read(teamSessionRepositoryProvider);
    co_await sessions->setRoomRoles(roomId, change);
}

} // namespace qm
