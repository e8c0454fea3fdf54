/*
 * Builds members, answers and reactions with fixed room, session and card ids, so that a test
 * names just the fields it cares about, and turns lists back into ids for comparing.
 */
#pragma once
// Small team records for the tests: members, answers, reactions.

#include "domain/models/reaction.h"
#include "domain/models/room_member.h"
#include "domain/models/team_answer.h"
#include "qm/time.h"

#include <QList>
#include <QString>

namespace qm::test {

// A member who joined the given number of minutes after 09:00 UTC.
inline RoomMember member(const QString& userId, int joinedMinute = 0)
{
    // The user id doubles as the display name. Different minutes give members a definite joining
    // order; by default they all joined at the same instant.
    return RoomMember({.roomId = QStringLiteral("room-1"),
                       .userId = userId,
                       .displayName = userId,
                       .joinedAt = qm::Instant::utc(2026, 3, 1, 9, joinedMinute)});
}

inline TeamAnswer answer(const QString& id, const QString& content = QStringLiteral("an idea"),
                         const QString& userId = QStringLiteral("u1"))
{
    return TeamAnswer({.id = id,
                       .sessionId = QStringLiteral("s1"),
                       .sessionCardId = QStringLiteral("sc1"),
                       .userId = userId,
                       .content = content,
                       .isRevealed = true});
}

// Each reaction comes from a different user: for answer a1 and a count of 2, the ids are a1-0 and
// a1-1, from u0 and u1. A count of zero gives an empty list.
inline QList<Reaction> reactions(const QString& answerId, int count, const QString& key = QStringLiteral("fire"))
{
    QList<Reaction> list;
    for (int i = 0; i < count; ++i)
        list.append(Reaction({.id = answerId + u'-' + QString::number(i),
                              .answerId = answerId,
                              .userId = QStringLiteral("u%1").arg(i),
                              .reaction = key}));
    return list;
}

inline QStringList idsOf(const QList<TeamAnswer>& answers)
{
    QStringList ids;
    for (const TeamAnswer& a : answers)
        ids.append(a.id());
    return ids;
}

// Gives the user ids, not the room ids, in the order of the list.
inline QStringList idsOf(const QList<RoomMember>& members)
{
    QStringList ids;
    for (const RoomMember& m : members)
        ids.append(m.userId());
    return ids;
}

} // namespace qm::test
