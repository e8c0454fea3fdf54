/*
 * Ties each session status to the word that the solo session's JSON reading and writing use for
 * it.
 */
#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The status of a solo session.
enum class SessionStatus { idle, active, completed, abandoned };

template <>
struct EnumNames<SessionStatus> {
    static constexpr std::string_view typeName = "SessionStatus";
    // A new status needs its own entry here and a larger array size.
    static constexpr std::array<EnumEntry<SessionStatus>, 4> entries{{
        {SessionStatus::idle, "idle"},
        {SessionStatus::active, "active"},
        {SessionStatus::completed, "completed"},
        {SessionStatus::abandoned, "abandoned"},
    }};
};

} // namespace qm
