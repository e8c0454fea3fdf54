#pragma once
// A member of the room as a team session's engine sees it: the room member
// and whether they have answered the current card.

#include "domain/models/room_member.h"
#include "qm/hashing.h"

namespace qm {

struct SessionMember {
    RoomMember member;
    bool hasSubmitted = false;

    std::size_t hash() const { return hashValues(member, hasSubmitted); }
    friend bool operator==(const SessionMember&, const SessionMember&) = default;
};

} // namespace qm

QUILL_STD_HASH(qm::SessionMember)
