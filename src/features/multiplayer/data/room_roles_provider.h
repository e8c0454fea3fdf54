#pragma once

#include "domain/models/team_role_map.h"

#include "qm/state.h"

#include <QString>

namespace qm {

// The explicit roles of a room, by room id; any failure gives the empty map,
// so it never fails. Disposed when nobody watches it.
extern const qm::FutureProviderFamily<TeamRoleMap, QString> roomRolesProvider;

} // namespace qm
