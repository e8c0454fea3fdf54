#pragma once
// A member of the room as a team session's engine sees it: the room member
// and whether they have answered the current card.

#include "core/utils/hashing.h"
#include "domain/models/room_member.h"

namespace quill {

struct SessionMember {
    RoomMember member;
    bool hasSubmitted = false;

    std::size_t hash() const { return hashValues(member, hasSubmitted); }
    friend bool operator==(const SessionMember&, const SessionMember&) = default;
};

} // namespace quill

QUILL_STD_HASH(quill::SessionMember)
