/*
 * Defines the states of a room and the names they are read and written by.
 */
#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The status of a team room.
enum class RoomStatus { lobby, active, paused, finished, closed };

template <>
struct EnumNames<RoomStatus> {
    static constexpr std::string_view typeName = "RoomStatus";
    // The size must match the enum: a sixth status needs an entry and a 6 here.
    static constexpr std::array<EnumEntry<RoomStatus>, 5> entries{{
        {RoomStatus::lobby, "lobby"},
        {RoomStatus::active, "active"},
        {RoomStatus::paused, "paused"},
        {RoomStatus::finished, "finished"},
        {RoomStatus::closed, "closed"},
    }};
};

} // namespace qm
