#pragma once
// The three team roles. Their declared order is the order of every list of
// roles and of the default rotation (TeamNorms), so it must not change.

#include "domain/models/enum_names.h"

#include <QString>

namespace qm {

enum class TeamRole { owner, scribe, timekeeper };

// The wire name is the role's key in a roles object.
template <>
struct EnumNames<TeamRole> {
    static constexpr std::string_view typeName = "TeamRole";
    static constexpr std::array<EnumEntry<TeamRole>, 3> entries{{
        {TeamRole::owner, "owner"},
        {TeamRole::scribe, "scribe"},
        {TeamRole::timekeeper, "timekeeper"},
    }};
};

struct TeamRoleX {
    // "owner", "scribe", "timekeeper"
    static QString wireKey(TeamRole role) { return wireName(role); }
    // The Thai name: "เจ้าของเรื่อง", "คนจด", "คนคุมเวลา".
    static QString title(TeamRole role);
    // The English name: "Owner", "Scribe", "Timekeeper".
    static QString qualifier(TeamRole role);
    // "เจ้าของเรื่อง (Owner)"
    static QString label(TeamRole role);
};

} // namespace qm
