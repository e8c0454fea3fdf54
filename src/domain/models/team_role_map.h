#pragma once
// A roles map: which member holds each team role. A role without a holder has
// no entry. Entries keep the order in which they were set, because that is
// the order in which a roles object is written back to the server; equality
// and hash ignore that order.

#include "domain/models/team_role.h"
#include "qm/hashing.h"
#include "qm/json.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

class TeamRoleMap {
public:
    using Entry = std::pair<TeamRole, QString>;

    TeamRoleMap() = default;
    TeamRoleMap(std::initializer_list<Entry> entries);

    // Gives the role its holder; a role already held keeps its place.
    void set(TeamRole role, QString userId);
    std::optional<QString> holder(TeamRole role) const;
    bool contains(TeamRole role) const { return holder(role).has_value(); }
    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return static_cast<int>(m_entries.size()); }
    const std::vector<Entry>& entries() const { return m_entries; }

    QString toText() const;
    std::size_t hash() const;
    friend bool operator==(const TeamRoleMap& a, const TeamRoleMap& b);

private:
    std::vector<Entry> m_entries;
};

// One role change for the server: a holder, or none to take the role away.
using TeamRoleAssignments = std::vector<std::pair<TeamRole, std::optional<QString>>>;

// Reads the value of a reply's "roles" key; never fails. Not an object gives
// the empty map; an entry whose key is no role's wire key, or whose value is
// not a non-empty text (blanks count as text), is dropped.
TeamRoleMap rolesFromJson(const qm::Json& value);

// The roles object of a request: one entry per entry, in order, from wire key
// to user id (none as null).
qm::Json rolesToJson(const TeamRoleAssignments& roles);
qm::Json rolesToJson(const TeamRoleMap& roles);

} // namespace qm

QUILL_STD_HASH(qm::TeamRoleMap)
