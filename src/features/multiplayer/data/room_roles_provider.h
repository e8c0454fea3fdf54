#pragma once

#include "domain/models/team_role_map.h"

#include "qm/state.h"

#include <QCoroTask>

#include <QString>

namespace qm {

// The explicit roles of a room, by room id; any failure gives the empty map,
// so it never fails. Disposed when nobody watches it.
extern const qm::FutureProviderFamily<TeamRoleMap, QString> roomRolesProvider;

// Gives the role to the member as the room's only change of roles; the
// room's roles are read again after it. Throws what the server said.
QCoro::Task<> assignRoomRole(qm::ProviderAccess access, QString roomId, TeamRole role, QString userId);

} // namespace qm
