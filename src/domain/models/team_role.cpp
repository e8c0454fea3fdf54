/*
 * Gives each team role its display texts: two switches hold the Thai and the English name, and the
 * label joins them.
 */
#include "domain/models/team_role.h"

namespace qm {

QString TeamRoleX::title(TeamRole role)
{
    switch (role) {
    case TeamRole::owner:
        return QStringLiteral("เจ้าของเรื่อง");
    case TeamRole::scribe:
        return QStringLiteral("คนจด");
    case TeamRole::timekeeper:
        return QStringLiteral("คนคุมเวลา");
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast; it gets
    // an empty name.
    return {};
}

QString TeamRoleX::qualifier(TeamRole role)
{
    switch (role) {
    case TeamRole::owner:
        return QStringLiteral("Owner");
    case TeamRole::scribe:
        return QStringLiteral("Scribe");
    case TeamRole::timekeeper:
        return QStringLiteral("Timekeeper");
    }
    return {};
}

QString TeamRoleX::label(TeamRole role)
{
    return title(role) + QStringLiteral(" (") + qualifier(role) + u')';
}

} // namespace qm
