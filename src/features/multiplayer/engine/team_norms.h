#pragma once
// The group norms of a team session that no server message settles: the
// reveal order of a card's answers, the leading idea, the round's devil's
// advocate and the default holders of the team roles. Every member's client
// computes them from the same server data, so each routine is deterministic
// down to the order of equal items: ids compare by UTF-16 code units and the
// randomness comes from Xorshift seeded with agreed texts.

#include "domain/models/reaction.h"
#include "domain/models/room_member.h"
#include "domain/models/team_answer.h"
#include "domain/models/team_role_map.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// By answer id, then shuffled by a generator seeded with "reveal:" and the
// session card id: the input order never matters, and each card has its own order.
QList<TeamAnswer> revealOrder(const QList<TeamAnswer>& answers, const QString& sessionCardId);

// The non-blank revealed answer with the most reactions (any kind counts one,
// "disagree" too); among equals the one revealed first. None when every
// answer is blank.
std::optional<TeamAnswer> leadingAnswer(const QList<TeamAnswer>& revealedInOrder, const QList<Reaction>& reactions);

// By joining time, then by user id.
QList<RoomMember> canonicalOrder(const QList<RoomMember>& members);

// The devil's advocate walks the canonical order one round after the other,
// starting with the earliest member at round 0 (a negative round counts as 0).
std::optional<QString> designatedDissenter(const QList<RoomMember>& members, int roundIndex);

// Owner, scribe and timekeeper in that order: an explicit holder who is still
// a member keeps the role, every other role goes to the canonical member at
// (stringSeed(roomId) mod n + the role's position) mod n. Explicit holders
// stay in the rotation, so one member may hold several roles. Empty without
// members.
TeamRoleMap effectiveRoles(const TeamRoleMap& explicitRoles, const QList<RoomMember>& members, const QString& roomId);

} // namespace qm
