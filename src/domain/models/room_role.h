/*
 * Defines the room roles and the names they are read and written by.
 */
#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The role of a room member.
enum class RoomRole { host, player, observer };

template <>
struct EnumNames<RoomRole> {
    static constexpr std::string_view typeName = "RoomRole";
    // A new role needs its own entry and a larger array size.
    static constexpr std::array<EnumEntry<RoomRole>, 3> entries{{
        {RoomRole::host, "host"},
        {RoomRole::player, "player"},
        {RoomRole::observer, "observer"},
    }};
};

} // namespace qm
