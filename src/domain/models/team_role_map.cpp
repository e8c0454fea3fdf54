/*
 * Keeps the holders of team roles in a small vector searched from the front, and converts them
 * from and to JSON. Entries come in through set, which keeps at most one per role; lookup and
 * equality rely on that.
 */
#include "domain/models/team_role_map.h"

#include <QStringList>

#include <algorithm>

namespace qm {

// Goes through set, so a role listed twice keeps its first place and takes its last holder.
TeamRoleMap::TeamRoleMap(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

void TeamRoleMap::set(TeamRole role, QString userId)
{
    for (Entry& entry : m_entries) {
        if (entry.first == role) {
            entry.second = std::move(userId);
            return;
        }
    }
    m_entries.emplace_back(role, std::move(userId));
}

std::optional<QString> TeamRoleMap::holder(TeamRole role) const
{
    for (const Entry& entry : m_entries) {
        if (entry.first == role)
            return entry.second;
    }
    return std::nullopt;
}

QString TeamRoleMap::toText() const
{
    QStringList parts;
    for (const auto& [role, userId] : m_entries)
        parts.append(wireName(role) + QStringLiteral(": ") + userId);
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

std::size_t TeamRoleMap::hash() const
{
    // A sum, so that the order of the entries does not count.
    std::size_t sum = m_entries.size();
    for (const auto& [role, userId] : m_entries)
        sum += hashValues(role, userId);
    return sum;
}

bool operator==(const TeamRoleMap& a, const TeamRoleMap& b)
{
    if (a.m_entries.size() != b.m_entries.size())
        return false;
    // One direction is enough: the sizes match and no role occurs twice, so if every role of a has
    // the same holder in b, b has no role left over. A role that b lacks gives nullopt, which
    // never equals a text.
    return std::all_of(a.m_entries.begin(), a.m_entries.end(),
                       [&](const TeamRoleMap::Entry& entry) { return b.holder(entry.first) == entry.second; });
}

TeamRoleMap rolesFromJson(const qm::Json& value)
{
    TeamRoleMap roles;
    if (!value.is_object())
        return roles;
    for (const auto& [key, holder] : value.items()) {
        const auto role = fromWireName<TeamRole>(QString::fromStdString(key));
        if (!role || !holder.is_string())
            continue;
        QString userId = qm::textOf(holder);
        if (!userId.isEmpty())
            roles.set(*role, std::move(userId));
    }
    return roles;
}

qm::Json rolesToJson(const TeamRoleAssignments& roles)
{
    // Starts as an object, so that an empty list of roles is written as {} and not as null.
    qm::Json json = qm::Json::object();
    for (const auto& [role, userId] : roles)
        json[wireName(role).toStdString()] = qm::json::toJson(userId);
    return json;
}

qm::Json rolesToJson(const TeamRoleMap& roles)
{
    TeamRoleAssignments assignments;
    // Each holder becomes a filled optional, so a map never writes a null; only assignments can
    // take a role away.
    for (const auto& [role, userId] : roles.entries())
        assignments.emplace_back(role, userId);
    return rolesToJson(assignments);
}

} // namespace qm
