#pragma once
// What a room's own texts may hold, the same wherever a screen edits them.

namespace qm {

struct RoomRules {
    // The problem the room is made for, in characters as seen (grapheme
    // clusters): the create form's field and the lobby's problem sheet.
    static constexpr int kMaxProblem = 240;
};

} // namespace qm
