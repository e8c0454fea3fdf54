// TeamStore: rooms, their members and codes.

#include "team_store.h"

#include "display_name.h"
#include "team_store_rules.h"

#include <algorithm>
#include <random>

namespace devserver {

using namespace detail;

// Keeps the rooms and their membership: it opens a room under a short code, lets accounts in by
// that code and takes them out again. State is changed first and published afterwards. Leaving and
// being kicked share forgetMember, which drops the member, its roles and its ballots in open
// rounds; the two callers then run settleRounds themselves if a session is running. The host's id
// and the problem text are held both in the room and in its running session, so a change to either
// must reach both.
Json TeamStore::createRoom(const Account& caller, const QString& problem, const QString& sessionName,
                           qint64 maxPlayers, const std::optional<QString>& sessionType)
{
    if (maxPlayers < kMinPlayers || maxPlayers > kMaxPlayers)
        throw ApiFailure(422, QStringLiteral("max_players must be between %1 and %2").arg(kMinPlayers).arg(kMaxPlayers));
    checkLength(problem, kMaxTextLength, "problem");
    checkLength(sessionName, kMaxNameLength * 2, "session_name");
    if (sessionType && !contains(kSessionTypes, *sessionType))
        throw ApiFailure(422, QStringLiteral("session_type must be one of quick, standard, deep"));

    // One pass gathers the codes in use and counts the caller's hosted rooms. Rooms that are not
    // open are skipped, which frees their codes for reuse.
    std::vector<QString> taken;
    int hosted = 0;
    for (const auto& [id, room] : m_rooms) {
        if (!isOpen(room))
            continue;
        taken.push_back(room.code);
        hosted += room.hostId == caller.id && countsAgainstLimit(room) ? 1 : 0;
    }
    // Codes are few (10,000), so one account must not hold many of them.
    if (hosted >= m_openRoomsPerAccount)
        throw ApiFailure(409, QStringLiteral("you already host %1 open rooms; leave one before creating another")
                                  .arg(m_openRoomsPerAccount));
    // A second limit, separate from the one on hosting: it counts the rooms the caller is a member
    // of, whoever hosts them.
    requireRoomToHold(caller, "creating");
    // Without this check the loop below would never end once all 10,000 codes were taken.
    if (taken.size() >= 10000)
        throw ApiFailure(503, QStringLiteral("no room codes are free; try again later"));
    QString code;
    std::uniform_int_distribution<int> digits(0, 9999);
    do {
        // Padded to four digits with zeros, so a draw of 7 gives "QM-0007". A code already in use
        // leads to another draw.
        code = QStringLiteral("QM-%1").arg(digits(m_random), 4, 10, QLatin1Char('0'));
    } while (std::find(taken.begin(), taken.end(), code) != taken.end());

    Room room;
    room.id = newId();
    room.code = code;
    room.hostId = caller.id;
    room.problem = problem;
    room.sessionName = sessionName;
    room.sessionType = sessionType.value_or(QStringLiteral("standard"));
    room.maxPlayers = static_cast<int>(maxPlayers);
    room.createdAt = now();
    // Room, expiry and host membership all build on the one createdAt reading, so the room lasts
    // exactly 24 hours from the time it shows.
    room.expiresAt = room.createdAt + kRoomLifetime;
    room.members.push_back({caller.id, caller.displayName, caller.avatarUrl, QStringLiteral("host"), false, room.createdAt});
    // Taken before the move, after which room.id can no longer be relied on.
    const QString id = room.id;
    m_rooms[id] = std::move(room);
    const Room& created = m_rooms[id];
    publishRoom(created, "rooms", "insert");
    publishRoom(created, "room_members", "insert", Json{{"id", s(caller.id)}, {"user_id", s(caller.id)}});
    return roomJson(created);
}

// Finds the room by code and adds the caller as a player. Case and outer blanks in the code do not
// matter: " qm-0007 " finds "QM-0007".
Json TeamStore::joinRoom(const Account& caller, const QString& code, const QString& displayName)
{
    const QString wanted = code.trimmed().toUpper();
    // Codes of closed and expired rooms are given out again: prefer the open room.
    Room* room = nullptr;
    for (auto& [id, candidate] : m_rooms) {
        // The first match is kept unless it is not open and a later one is. A closed or expired
        // room is therefore still found when no open room has the code, and the caller gets a
        // precise 409 below instead of a 404.
        if (candidate.code == wanted && (!room || (!isOpen(*room) && isOpen(candidate))))
            room = &candidate;
    }
    if (!room)
        throw ApiFailure(404, QStringLiteral("room not found"));
    // Comes before the name, lock, expiry and capacity checks, so a member can use the code again
    // at any time. Nothing is changed or published, and a new display name is ignored.
    if (memberOf(*room, caller.id))
        return roomJson(*room);
    const QString name = checkedDisplayName(displayName, "display_name");
    if (room->status == QLatin1String("closed"))
        throw ApiFailure(409, QStringLiteral("room is closed"));
    // A room whose expiry equals the current time already counts as expired.
    if (!room->expiresAt.isAfter(now()))
        throw ApiFailure(409, QStringLiteral("room has expired"));
    if (room->isLocked)
        throw ApiFailure(409, QStringLiteral("room is locked"));
    if (static_cast<int>(room->members.size()) >= room->maxPlayers)
        throw ApiFailure(409, QStringLiteral("room is full"));
    requireRoomToHold(caller, "joining");

    // Appended at the end, which keeps the list in joining order; leaveRoom relies on that to pick
    // the next host.
    room->members.push_back({caller.id, name.isEmpty() ? caller.displayName : name, caller.avatarUrl,
                             QStringLiteral("player"), false, now()});
    publishRoom(*room, "room_members", "insert", Json{{"id", s(caller.id)}, {"user_id", s(caller.id)}});
    return roomJson(*room);
}

// Throws when one more room would exceed the caller's limit: with a limit of 5, the fifth room is
// allowed and the sixth refused. The doing text only completes the message.
void TeamStore::requireRoomToHold(const Account& caller, const char* doing) const
{
    const auto held = std::count_if(m_rooms.begin(), m_rooms.end(), [&](const auto& entry) {
        return memberOf(entry.second, caller.id) && countsAgainstLimit(entry.second);
    });
    if (held >= m_roomsHeldPerAccount)
        throw ApiFailure(409, QStringLiteral("you are in %1 open rooms; leave one before %2 another")
                                  .arg(m_roomsHeldPerAccount)
                                  .arg(QLatin1String(doing)));
}

Json TeamStore::room(const Account& caller, const QString& roomId) const
{
    const Room& room = roomOf(roomId);
    requireMember(room, caller);
    return roomJson(room);
}

Json TeamStore::members(const Account& caller, const QString& roomId) const
{
    const Room& room = roomOf(roomId);
    requireMember(room, caller);
    Json list = Json::array();
    // Fetched once for the whole list instead of once per member.
    const std::set<QString> connected = connectedIn(room);
    for (const Member& member : room.members)
        list.push_back(memberJson(room, member, connected));
    return list;
}

// Removes the caller, then either closes the emptied room or hands it on if the host left. When
// another player leaves, neither branch runs.
Json TeamStore::leaveRoom(const Account& caller, const QString& roomId)
{
    Room& room = roomOf(roomId);
    requireMember(room, caller);
    forgetMember(room, caller.id);
    if (room.members.empty()) {
        room.status = QStringLiteral("closed");
        // forgetMember has not touched room.hostId, so it still names the departed host and the
        // comparison works.
        publishRoom(room, "rooms", "update");
    } else if (room.hostId == caller.id) {
        // The longest-standing member takes over, so the room stays playable.
        Member& next = room.members.front();
        next.role = QStringLiteral("host");
        room.hostId = next.userId;
        publishRoom(room, "rooms", "update");
        publishRoom(room, "room_members", "update", Json{{"id", s(next.userId)}, {"user_id", s(next.userId)}});
        if (!room.runningSessionId.isEmpty()) {
            Session& session = m_sessions.at(room.runningSessionId);
            // The session holds its own copy of the host's id and would otherwise keep naming the
            // member who left.
            session.hostId = next.userId;
            publishSession(session, "sessions", "update");
        }
    }
    // Runs last, once the ballots are gone and the host is settled, so open rounds are judged on
    // the members who remain. An emptied room has nobody left to vote.
    if (!room.members.empty() && !room.runningSessionId.isEmpty())
        settleRounds(m_sessions.at(room.runningSessionId));
    Json reply = Json::object();
    reply["room_id"] = s(room.id);
    reply["left"] = true;
    return reply;
}

Json TeamStore::setReady(const Account& caller, const QString& roomId, bool ready)
{
    Room& room = roomOf(roomId);
    requireMember(room, caller);
    // The cast only removes the const that memberOf adds; the room itself is not const, so writing
    // is allowed. The requireMember call above must stay ahead of this dereference.
    Member& member = *const_cast<Member*>(memberOf(room, caller.id));
    member.isReady = ready;
    publishRoom(room, "room_members", "update", Json{{"id", s(caller.id)}, {"user_id", s(caller.id)}});
    return memberJson(room, member, connectedIn(room));
}

Json TeamStore::lockRoom(const Account& caller, const QString& roomId, bool locked)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("lock the room"));
    // The lock turns away newcomers only. Members pass joinRoom's earlier membership check, while
    // someone who was kicked no longer does.
    room.isLocked = locked;
    publishRoom(room, "rooms", "update");
    return roomJson(room);
}

// Goes further than leaving: a member who leaves keeps ballots from closed rounds and unrevealed
// answers, a kicked one loses both. The host has to use leaveRoom, since only that hands the room
// over.
Json TeamStore::kick(const Account& caller, const QString& roomId, const QString& userId)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("remove players"));
    if (userId == caller.id)
        throw ApiFailure(422, QStringLiteral("the host cannot remove themselves"));
    if (!memberOf(room, userId))
        throw ApiFailure(404, QStringLiteral("member not found"));
    // Already removes the ballots of open rounds in the running session; the loop below takes what
    // is left there and in the room's other sessions.
    forgetMember(room, userId);
    // Its ballots of every kind and round go too, in every session of the
    // room; back by the code (unless the room is locked), it starts afresh.
    for (auto& [id, session] : m_sessions) {
        if (session.roomId != room.id)
            continue;
        if (std::erase_if(session.votes, [&](const Vote& vote) { return vote.userId == userId; }) > 0)
            publishSession(session, "votes", "delete", Json{{"id", nullptr}});
        // An answer not revealed yet is never revealed nor counted: the team
        // goes on without it. Revealed ones stay in the record.
        if (std::erase_if(session.answers, [&](const Answer& answer) { return answer.userId == userId && !answer.isRevealed; })
            > 0)
            publishSession(session, "answers", "delete", Json{{"id", nullptr}});
    }
    // Must follow the loop, so that the rounds are settled without the removed ballots and
    // answers.
    if (!room.runningSessionId.isEmpty())
        settleRounds(m_sessions.at(room.runningSessionId));
    Json reply = Json::object();
    reply["room_id"] = s(room.id);
    reply["user_id"] = s(userId);
    reply["kicked"] = true;
    return reply;
}

// The shared part of leaving and kicking. It neither picks a new host nor settles rounds; the
// caller does. userId is used after the erase, so it must not refer to a field of an entry in
// room.members.
void TeamStore::forgetMember(Room& room, const QString& userId)
{
    std::erase_if(room.members, [&](const Member& member) { return member.userId == userId; });
    // First the removal, which the member itself still hears of (later events
    // of the room no longer reach it).
    publishRoom(room, "room_members", "delete", Json{{"id", s(userId)}, {"user_id", s(userId)}});
    bool rolesChanged = false;
    // Goes through all the slots, since one member may hold several roles. An empty slot never
    // equals a user id.
    for (auto& holder : room.roles) {
        if (holder == userId) {
            holder.reset();
            rolesChanged = true;
        }
    }
    if (rolesChanged)
        publishRoom(room, "rooms", "update", Json{{"part", "roles"}});
    if (room.runningSessionId.isEmpty())
        return;
    // Ballots of rounds still open count only while their voter is a member.
    Session& session = m_sessions.at(room.runningSessionId);
    const auto before = session.votes.size();
    // isSealed limits this to rounds still open; ballots from closed rounds stay, so a result
    // already reached keeps its votes.
    std::erase_if(session.votes, [&](const Vote& vote) { return vote.userId == userId && isSealed(session, vote); });
    if (session.votes.size() != before)
        publishSession(session, "votes", "delete", Json{{"id", nullptr}});
    if (rolesChanged)
        publishSession(session, "team_notes", "update", Json{{"id", nullptr}, {"part", "roles"}});
}

Json TeamStore::activeSession(const Account& caller, const QString& roomId) const
{
    const Room& room = roomOf(roomId);
    requireMember(room, caller);
    Json reply = Json::object();
    // Having no running session is a normal answer, given as null and not as an error.
    reply["session_id"] = room.runningSessionId.isEmpty() ? Json(nullptr) : Json(s(room.runningSessionId));
    return reply;
}

// Changes the problem in the room and in its running session. Other sessions of the room keep the
// text they had. Only the length is checked, so an empty problem is accepted.
Json TeamStore::updateProblem(const Account& caller, const QString& roomId, const QString& problem)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("change the problem"));
    checkLength(problem, kMaxTextLength, "problem");
    room.problem = problem;
    publishRoom(room, "rooms", "update");
    if (!room.runningSessionId.isEmpty()) {
        Session& session = m_sessions.at(room.runningSessionId);
        session.problem = problem;
        publishSession(session, "sessions", "update");
    }
    return roomJson(room);
}

} // namespace devserver
