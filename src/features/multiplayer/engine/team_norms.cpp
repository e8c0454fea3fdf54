/*
 * Turns a session's server lists into choices that clients can reach alike without asking the
 * server. The functions sort copies, leave their arguments untouched and keep no state between
 * calls. canonicalOrder is the shared base: designatedDissenter and effectiveRoles both index into
 * its result, so a change to its sorting moves the dissenter and the default roles alike.
 */
#include "features/multiplayer/engine/team_norms.h"

#include "qm/xorshift.h"

#include <QHash>

#include <algorithm>

namespace qm {

QList<TeamAnswer> revealOrder(const QList<TeamAnswer>& answers, const QString& sessionCardId)
{
    QList<TeamAnswer> sorted = answers;
    // The shuffle permutes positions, so without this sort the same seed would give different
    // orders for differently ordered input.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TeamAnswer& a, const TeamAnswer& b) { return a.id() < b.id(); });
    return Xorshift::fromString(QStringLiteral("reveal:") + sessionCardId).shuffled(sorted);
}

std::optional<TeamAnswer> leadingAnswer(const QList<TeamAnswer>& revealedInOrder, const QList<Reaction>& reactions)
{
    QHash<QString, int> counts;
    for (const Reaction& reaction : reactions)
        ++counts[reaction.answerId()];
    std::optional<TeamAnswer> leader;
    int leaderCount = 0;
    for (const TeamAnswer& answer : revealedInOrder) {
        if (answer.isEmpty())
            continue;
        const int count = counts.value(answer.id());
        // The strict comparison keeps the earlier answer on a tie: counts of 0, 2 and 2 end on the
        // second.
        if (!leader || count > leaderCount) {
            leader = answer;
            leaderCount = count;
        }
    }
    return leader;
}

QList<RoomMember> canonicalOrder(const QList<RoomMember>& members)
{
    QList<RoomMember> ordered = members;
    std::stable_sort(ordered.begin(), ordered.end(), [](const RoomMember& a, const RoomMember& b) {
        // The moment alone: a UTC and a local view of one instant are a tie.
        const auto aMoment = a.joinedAt().microsecondsSinceEpoch();
        const auto bMoment = b.joinedAt().microsecondsSinceEpoch();
        if (aMoment != bMoment)
            return aMoment < bMoment;
        return a.userId() < b.userId();
    });
    return ordered;
}

std::optional<QString> designatedDissenter(const QList<RoomMember>& members, int roundIndex)
{
    if (members.isEmpty())
        return std::nullopt;
    const QList<RoomMember> ordered = canonicalOrder(members);
    // With three members, round 4 gives index 1; the empty check above keeps the divisor from
    // being zero.
    const qsizetype index = roundIndex < 0 ? 0 : roundIndex % ordered.size();
    return ordered[index].userId();
}

TeamRoleMap effectiveRoles(const TeamRoleMap& explicitRoles, const QList<RoomMember>& members, const QString& roomId)
{
    TeamRoleMap roles;
    if (members.isEmpty())
        return roles;
    const QList<RoomMember> ordered = canonicalOrder(members);
    const auto n = static_cast<std::uint32_t>(ordered.size());
    // Reduced before j is added, so that the sum cannot wrap around in 32 bits.
    const std::uint32_t seed = Xorshift::stringSeed(roomId) % n;
    const auto isMember = [&](const QString& userId) {
        return std::any_of(ordered.begin(), ordered.end(),
                           [&](const RoomMember& member) { return member.userId() == userId; });
    };
    std::uint32_t j = 0;
    for (TeamRole role : allValues<TeamRole>()) {
        const std::optional<QString> named = explicitRoles.holder(role);
        if (named && isMember(*named))
            roles.set(role, *named);
        else
            roles.set(role, ordered[static_cast<qsizetype>((seed + j) % n)].userId());
        // Counts explicitly held roles too, so naming one holder does not shift the other
        // defaults: with n = 3 and seed 2 the positions map to indexes 2, 0, 1.
        ++j;
    }
    return roles;
}

} // namespace qm
