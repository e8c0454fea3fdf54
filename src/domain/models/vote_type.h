/*
 * Defines the kinds of a team vote and the texts that stand for them.
 */
#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The kind of a team vote.
enum class VoteType { insight, canvasField, finalDecision };

template <>
struct EnumNames<VoteType> {
    static constexpr std::string_view typeName = "VoteType";
    // Two entries carry a second text in snake case; insight is spelled the same either way.
    static constexpr std::array<EnumEntry<VoteType>, 3> entries{{
        {VoteType::insight, "insight"},
        {VoteType::canvasField, "canvasField", "canvas_field"},
        {VoteType::finalDecision, "finalDecision", "final_decision"},
    }};
};

} // namespace qm
