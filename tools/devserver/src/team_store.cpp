/*
 * Keeps rooms, their members and their sessions in memory and answers questions about them: who
 * may see or do what, who is connected, whose vote is awaited, and how each record looks as JSON.
 * Lookups throw ApiFailure with an HTTP status instead of returning null, so a caller can chain
 * them and let the failure become the reply. Sessions hold no member list of their own; membership
 * goes back to the room each time. Presence comes from a callback given to setFollowers(), and the
 * voters expected in a round depend on it. Changes are announced through the publish functions,
 * which only queue events until takeEvents() collects them.
 */
#include "team_store.h"

#include "team_store_rules.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace devserver {

using namespace detail;

// Built on the first call and shared from then on, so the reference stays valid. Other functions
// here compare against literals such as "voting" and "summary", so a phase renamed in this list
// must be renamed there too.
const std::array<QString, 15>& TeamStore::phaseNames()
{
    static const std::array<QString, 15> names{
        QStringLiteral("idle"),        QStringLiteral("lobby"),       QStringLiteral("problem_setup"),
        QStringLiteral("card_intro"),  QStringLiteral("thinking"),    QStringLiteral("answering"),
        QStringLiteral("waiting"),     QStringLiteral("reveal"),      QStringLiteral("voting"),
        QStringLiteral("vote_result"), QStringLiteral("canvas_update"), QStringLiteral("next_card"),
        QStringLiteral("final_vote"),  QStringLiteral("summary"),     QStringLiteral("completed")};
    return names;
}

// The array size has to follow the list: a fourteenth name would not compile, but a missing one
// would leave an empty name at the end.
const std::array<QString, 13>& TeamStore::closePages()
{
    static const std::array<QString, 13> pages{
        QStringLiteral("experiment"), QStringLiteral("owner"),     QStringLiteral("dueDate"),
        QStringLiteral("metric"),     QStringLiteral("preMortem"), QStringLiteral("aiRole"),
        QStringLiteral("exampleIo"),  QStringLiteral("confidence"), QStringLiteral("basis"),
        QStringLiteral("reason"),     QStringLiteral("counterArgument"), QStringLiteral("reopenOn"),
        QStringLiteral("notes")};
    return pages;
}

// With a seed, m_random starts from the same state on each run; without one it starts from the
// system's generator. Ids do not come from m_random, so they differ between runs even with the
// same seed.
TeamStore::TeamStore(const CardCatalog& cards, const qm::Clock& clock, std::optional<quint64> seed,
                     int openRoomsPerAccount, int roomsHeldPerAccount)
    : m_cards(cards),
      m_clock(clock),
      m_openRoomsPerAccount(openRoomsPerAccount),
      m_roomsHeldPerAccount(roomsHeldPerAccount),
      m_random(seed ? *seed : QRandomGenerator::system()->generate64())
{
}

qm::Instant TeamStore::now() const
{
    return m_clock.nowUtc();
}

// Expiry is worked out from the clock at each call, so a room stops being open at its time even if
// its status was never changed. A "finished" room still counts as open here.
bool TeamStore::isOpen(const Room& room) const
{
    return room.status != QLatin1String("closed") && room.expiresAt.isAfter(now());
}

// Tells whether a room uses up one of its account's open places. A room with no running session
// counts, and so does one in mid-session; once its session reaches "summary" or "completed" the
// place is free again, though the room stays open.
bool TeamStore::countsAgainstLimit(const Room& room) const
{
    if (!isOpen(room) || room.status == QLatin1String("finished"))
        return false;
    if (room.runningSessionId.isEmpty())
        return true;
    // at() throws std::out_of_range for an unknown id, so runningSessionId must be empty or name a
    // session still in m_sessions.
    const QString& phase = m_sessions.at(room.runningSessionId).phase;
    return phase != QLatin1String("summary") && phase != QLatin1String("completed");
}

void TeamStore::setFollowers(Followers followers)
{
    m_followers = std::move(followers);
}

// Who is expected to vote depends on who is connected, so a player coming or going may change
// whether a round is complete. An unknown or finished session is ignored rather than refused,
// since no request is waiting for an answer.
void TeamStore::presenceChanged(const QString& sessionId)
{
    const auto found = m_sessions.find(sessionId);
    if (found != m_sessions.end() && !found->second.finishedAt)
        settleRounds(found->second);
}

QString TeamStore::newId() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Leaves the queue empty, so each event is handed out once, in the order it was published. A
// caller that drops the result loses those events.
std::vector<PendingEvent> TeamStore::takeEvents()
{
    return std::exchange(m_events, {});
}

// ---------------------------------------------------------------- lookups

const TeamStore::Room& TeamStore::roomOf(const QString& roomId) const
{
    // Finds closed and expired rooms as well; a caller that needs an open one must also ask
    // isOpen().
    const auto found = m_rooms.find(roomId);
    if (found == m_rooms.end())
        throw ApiFailure(404, QStringLiteral("room not found"));
    return found->second;
}

TeamStore::Room& TeamStore::roomOf(const QString& roomId)
{
    // as_const picks the const overload; without it this function would call itself forever.
    // Casting the const away is sound because this overload can only be called on a store that is
    // not const.
    return const_cast<Room&>(std::as_const(*this).roomOf(roomId));
}

// Null when the user is not in the room. The pointer leads into room.members, so do not keep it
// across a change to that list.
const TeamStore::Member* TeamStore::memberOf(const Room& room, const QString& userId)
{
    const auto found = std::find_if(room.members.begin(), room.members.end(),
                                    [&](const Member& member) { return member.userId == userId; });
    return found == room.members.end() ? nullptr : &*found;
}

const TeamStore::Member& TeamStore::requireMember(const Room& room, const Account& caller) const
{
    const Member* member = memberOf(room, caller.id);
    if (!member)
        throw ApiFailure(403, QStringLiteral("you are not a member of this room"));
    return *member;
}

// Membership is checked first, so an outsider is told they are not a member rather than that they
// are not the host. The action completes the sentence: "start the session" gives "only the host
// can start the session".
void TeamStore::requireHost(const Room& room, const Account& caller, const QString& action) const
{
    requireMember(room, caller);
    if (room.hostId != caller.id)
        throw ApiFailure(403, QStringLiteral("only the host can %1").arg(action));
}

const TeamStore::Session& TeamStore::sessionOf(const QString& sessionId) const
{
    const auto found = m_sessions.find(sessionId);
    if (found == m_sessions.end())
        throw ApiFailure(404, QStringLiteral("session not found"));
    return found->second;
}

TeamStore::Session& TeamStore::sessionOf(const QString& sessionId)
{
    return const_cast<Session&>(std::as_const(*this).sessionOf(sessionId));
}

// Looks in the room's present member list, so somebody taken off that list loses access to its
// sessions too.
const TeamStore::Member& TeamStore::requireSessionMember(const Session& session, const Account& caller) const
{
    const Member* member = memberOf(roomOf(session.roomId), caller.id);
    if (!member)
        throw ApiFailure(403, QStringLiteral("you are not a member of this session"));
    return *member;
}

// Compares with the host id held by the session, not the room's; should the two differ, the
// session's decides.
void TeamStore::requireSessionHost(const Session& session, const Account& caller, const QString& action) const
{
    requireSessionMember(session, caller);
    if (session.hostId != caller.id)
        throw ApiFailure(403, QStringLiteral("only the host can %1").arg(action));
}

// Keeps only followers who are members, and the set counts a user following over several
// connections once. An empty result can mean that nobody is connected or that no callback has been
// set; expectedVoters() treats both alike.
std::set<QString> TeamStore::presentIn(const Room& room, const QString& channel) const
{
    std::set<QString> present;
    if (!m_followers)
        return present;
    for (const QString& userId : m_followers(channel)) {
        if (memberOf(room, userId))
            present.insert(userId);
    }
    return present;
}

// Takes the players who follow the session's channel, or every player when no member follows it.
// With players A, B and C, of whom A and B are connected, it gives A and B; with nobody connected,
// all three. If only a member who is not a player is connected, the set is empty.
std::set<QString> TeamStore::expectedVoters(const Session& session) const
{
    const Room& room = roomOf(session.roomId);
    const std::set<QString> present = presentIn(room, QStringLiteral("session:") + session.id);
    std::set<QString> voters;
    for (const Member& member : room.members) {
        if (isPlayer(member.role) && (present.empty() || present.count(member.userId)))
            voters.insert(member.userId);
    }
    return voters;
}

// A vote is sealed while its own round is still being decided. An insight vote is sealed only for
// the current card during "voting", so votes on earlier cards stay open. A final vote is sealed
// during "final_vote" until the result is a tie. Once the session has finished, nothing is sealed.
bool TeamStore::isSealed(const Session& session, const Vote& vote) const
{
    if (session.finishedAt)
        return false;
    if (vote.type == QLatin1String("insight"))
        return session.phase == QLatin1String("voting") && vote.sessionCardId == session.currentSessionCardId;
    if (vote.type == QLatin1String("final_decision"))
        return session.phase == QLatin1String("final_vote") && !session.finalVote.tied;
    return false;
}

// Fills the three role slots: a named member keeps the slot while still in the room, and any other
// slot goes to a member chosen from the room id. The choice uses no random numbers, so anyone with
// the same id, members and named roles arrives at the same result.
std::array<QString, 3> TeamStore::effectiveRoles(const Room& room) const
{
    std::array<QString, 3> roles;
    // Also keeps the remainder below from dividing by zero; the roles come back as empty strings.
    if (room.members.empty())
        return roles;
    // The clients' canonical order: joining time (as the members list
    // carries it, to the microsecond), then user id.
    std::vector<const Member*> ordered;
    for (const Member& member : room.members)
        ordered.push_back(&member);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Member* a, const Member* b) {
        const auto aAt = a->joinedAt.microsecondsSinceEpoch();
        const auto bAt = b->joinedAt.microsecondsSinceEpoch();
        return aAt != bAt ? aAt < bAt : a->userId < b->userId;
    });
    // FNV-1a over the UTF-16 units of the room id, a unit above 0xFF in two steps.
    quint32 hash = 0x811C9DC5u;
    // The 32-bit wrap-around is part of the hash, and a wider type would give other roles. A unit
    // such as 0x0416 is mixed in as 0x16 and then 0x04.
    for (const QChar unit : room.id) {
        const quint32 c = unit.unicode();
        hash = (hash ^ (c & 0xFFu)) * 0x01000193u;
        if (c > 0xFFu)
            hash = (hash ^ (c >> 8)) * 0x01000193u;
    }
    const auto n = static_cast<quint32>(ordered.size());
    const quint32 seed = hash % n;
    for (quint32 j = 0; j < roles.size(); ++j) {
        const auto& named = room.roles[j];
        // With four members and seed 3, the fallbacks are members 3, 0 and 1 in joining order.
        // With two members and seed 1 they are 1, 0 and 1, so one person can hold two roles. The
        // offset is the slot's own number, so naming one role does not shift the fallbacks of the
        // others.
        roles[j] = named && memberOf(room, *named) ? *named : ordered[(seed + j) % n]->userId;
    }
    return roles;
}

void TeamStore::requireRunning(const Session& session)
{
    if (session.finishedAt)
        throw ApiFailure(409, QStringLiteral("session has finished"));
}

std::pair<const TeamStore::Session*, const TeamStore::SessionCard*>
TeamStore::cardOf(const QString& sessionCardId) const
{
    // The index leads from a card to its session without searching them all, so it must be kept in
    // step with the sessions' card lists. A miss in either place gives the same 404.
    const auto found = m_sessionIdsByCard.find(sessionCardId);
    if (found == m_sessionIdsByCard.end())
        throw ApiFailure(404, QStringLiteral("session card not found"));
    const Session& session = sessionOf(found->second);
    const auto card = std::find_if(session.cards.begin(), session.cards.end(),
                                   [&](const SessionCard& c) { return c.id == sessionCardId; });
    if (card == session.cards.end())
        throw ApiFailure(404, QStringLiteral("session card not found"));
    return {&session, &*card};
}

// Both pointers lead into the store's own records, so changes through them are kept. Do not hold
// the card pointer while cards are added to or removed from its session.
std::pair<TeamStore::Session*, TeamStore::SessionCard*> TeamStore::cardOf(const QString& sessionCardId)
{
    const auto [session, card] = std::as_const(*this).cardOf(sessionCardId);
    return {const_cast<Session*>(session), const_cast<SessionCard*>(card)};
}

bool TeamStore::mayRead(const Answer& answer, const Account& caller)
{
    return answer.isRevealed || answer.userId == caller.id;
}

// Answers false for an unknown room or session instead of throwing, so a caller cannot tell a
// missing channel from a forbidden one. The numbers 5 and 8 are the lengths of the prefixes:
// "room:abc" leaves "abc".
bool TeamStore::maySubscribe(const QString& userId, const QString& channel) const
{
    if (channel.startsWith(QLatin1String("room:"))) {
        const auto found = m_rooms.find(channel.mid(5));
        return found != m_rooms.end() && memberOf(found->second, userId);
    }
    if (channel.startsWith(QLatin1String("session:"))) {
        const auto found = m_sessions.find(channel.mid(8));
        if (found == m_sessions.end())
            return false;
        const auto room = m_rooms.find(found->second.roomId);
        return room != m_rooms.end() && memberOf(room->second, userId);
    }
    return false;
}

// ---------------------------------------------------------------- events

void TeamStore::publish(const QString& channel, const char* table, const char* action, Json extra)
{
    Json payload = Json::object();
    payload["table"] = table;
    payload["action"] = action;
    // Copied after the table and action, so an extra field with either of those names would
    // replace it.
    for (auto& [key, value] : extra.items())
        payload[key] = value;
    m_events.push_back({channel, std::move(payload)});
}

void TeamStore::publishRoom(const Room& room, const char* table, const char* action, Json extra)
{
    // An event about a row inside the room, such as one with its own id, keeps that id; otherwise
    // the room's id stands in. The room_id is set in both cases.
    if (!extra.contains("id"))
        extra["id"] = s(room.id);
    extra["room_id"] = s(room.id);
    publish(QStringLiteral("room:") + room.id, table, action, std::move(extra));
}

void TeamStore::publishSession(const Session& session, const char* table, const char* action, Json extra)
{
    if (!extra.contains("id"))
        extra["id"] = s(session.id);
    extra["session_id"] = s(session.id);
    publish(QStringLiteral("session:") + session.id, table, action, std::move(extra));
}

// ---------------------------------------------------------------- JSON shapes

Json TeamStore::roomJson(const Room& room) const
{
    Json json = Json::object();
    json["id"] = s(room.id);
    json["code"] = s(room.code);
    json["host_id"] = s(room.hostId);
    json["problem"] = s(room.problem);
    json["session_type"] = s(room.sessionType);
    json["status"] = s(room.status);
    json["max_players"] = room.maxPlayers;
    json["is_locked"] = room.isLocked;
    json["created_at"] = s(room.createdAt.toIso8601());
    json["expires_at"] = s(room.expiresAt.toIso8601());
    return json;
}

// While a session is running, presence is read from its channel, so a member who follows only the
// room's channel then shows as not connected.
std::set<QString> TeamStore::connectedIn(const Room& room) const
{
    return presentIn(room, room.runningSessionId.isEmpty() ? QStringLiteral("room:") + room.id
                                                           : QStringLiteral("session:") + room.runningSessionId);
}

// The connected set is passed in so that a whole member list can share one connectedIn() result
// instead of asking for the followers again per member.
Json TeamStore::memberJson(const Room& room, const Member& member, const std::set<QString>& connected) const
{
    Json json = Json::object();
    json["room_id"] = s(room.id);
    json["user_id"] = s(member.userId);
    json["display_name"] = s(member.displayName);
    json["avatar_url"] = optionalText(member.avatarUrl);
    json["role"] = s(member.role);
    json["is_ready"] = member.isReady;
    json["is_connected"] = connected.count(member.userId) > 0;
    json["joined_at"] = s(member.joinedAt.toIso8601());
    return json;
}

Json TeamStore::sessionJson(const Session& session) const
{
    Json json = Json::object();
    json["id"] = s(session.id);
    json["room_id"] = s(session.roomId);
    json["host_id"] = s(session.hostId);
    json["problem"] = s(session.problem);
    json["phase"] = s(session.phase);
    json["current_session_card_id"] = optionalText(session.currentSessionCardId);
    json["current_round"] = session.currentRound;
    Json ids = Json::array();
    for (const QString& id : session.cardIds)
        ids.push_back(s(id));
    json["card_ids"] = ids;
    json["started_at"] = s(session.startedAt.toIso8601());
    json["finished_at"] = optionalTime(session.finishedAt);
    return json;
}

Json TeamStore::sessionCardJson(const SessionCard& card) const
{
    Json json = Json::object();
    json["id"] = s(card.id);
    json["session_id"] = s(card.sessionId);
    json["card_id"] = s(card.cardId);
    json["round_index"] = card.roundIndex;
    json["deck"] = s(card.deck);
    json["is_revealed"] = card.isRevealed;
    json["is_locked"] = card.isLocked;
    json["drawn_at"] = s(card.drawnAt.toIso8601());
    json["revealed_at"] = optionalTime(card.revealedAt);
    json["vote_forced"] = card.voteForced;
    return json;
}

// Includes the content whether or not the answer is revealed, so mayRead() has to be asked before
// this goes to a caller.
Json TeamStore::answerJson(const Answer& answer) const
{
    Json json = Json::object();
    json["id"] = s(answer.id);
    json["session_id"] = s(answer.sessionId);
    json["session_card_id"] = s(answer.sessionCardId);
    json["user_id"] = s(answer.userId);
    json["content"] = s(answer.content);
    json["content_type"] = s(answer.contentType);
    json["is_locked"] = answer.isLocked;
    json["is_revealed"] = answer.isRevealed;
    json["created_at"] = s(answer.createdAt.toIso8601());
    return json;
}

Json TeamStore::reactionJson(const Reaction& reaction) const
{
    Json json = Json::object();
    json["id"] = s(reaction.id);
    json["answer_id"] = s(reaction.answerId);
    json["user_id"] = s(reaction.userId);
    json["reaction"] = s(reaction.reaction);
    json["created_at"] = s(reaction.createdAt.toIso8601());
    return json;
}

// Shows the target even of a sealed vote; hiding it with the help of isSealed() is up to the
// caller.
Json TeamStore::voteJson(const Vote& vote) const
{
    Json json = Json::object();
    json["id"] = s(vote.id);
    json["session_id"] = s(vote.sessionId);
    json["session_card_id"] = optionalText(vote.sessionCardId);
    json["user_id"] = s(vote.userId);
    json["target_id"] = s(vote.targetId);
    json["type"] = s(vote.type);
    json["created_at"] = s(vote.createdAt.toIso8601());
    return json;
}

Json TeamStore::clockJson(const Timer& timer) const
{
    Json json = Json::object();
    json["deadline_at"] = optionalTime(timer.deadlineAt);
    json["paused"] = timer.paused;
    json["paused_remaining_ms"] = timer.pausedRemainingMs ? Json(*timer.pausedRemainingMs) : Json(nullptr);
    // Lets a client count down without trusting its own clock: a deadline of 12:01:00 with a
    // server time of 12:00:20 means 40 seconds left, whatever the client's clock says.
    json["server_now"] = s(now().toIso8601());
    return json;
}

Json TeamStore::noteJson(const Session& session, const Note& note) const
{
    Json json = Json::object();
    json["id"] = s(note.id);
    json["session_id"] = s(session.id);
    json["answer_id"] = s(note.answerId);
    json["session_card_id"] = s(note.sessionCardId);
    json["content"] = s(note.content);
    json["pinned_by"] = s(note.pinnedBy);
    json["created_at"] = s(note.createdAt.toIso8601());
    return json;
}

Json TeamStore::canvasJson(const Session& session, const Canvas& canvas) const
{
    Json json = Json::object();
    json["id"] = s(canvas.id);
    json["session_id"] = s(session.id);
    // Keys and blocks are matched by index alone, so reordering one without the other would send
    // text under the wrong name.
    for (std::size_t i = 0; i < kCanvasKeys.size(); ++i)
        json[kCanvasKeys[i].jsonKey] = s(canvas.blocks[i]);
    json["decision"] = optionalText(canvas.decision);
    json["created_at"] = s(canvas.createdAt.toIso8601());
    json["updated_at"] = s(canvas.updatedAt.toIso8601());
    return json;
}

// Sends only the roles that were named, without the fallbacks of effectiveRoles(). An unnamed role
// has no key at all, and with none named the object is empty.
Json TeamStore::rolesJson(const Room& room) const
{
    Json roles = Json::object();
    for (std::size_t i = 0; i < kRoleKeys.size(); ++i) {
        if (room.roles[i])
            roles[s(kRoleKeys[i])] = s(*room.roles[i]);
    }
    return roles;
}

// Absent ids are left out rather than sent as null: readers take a present
// value that is not text as a malformed note.
Json TeamStore::teamNoteJson(const Session& session, const TeamNote& note) const
{
    Json json = Json::object();
    json["id"] = s(note.id);
    json["session_id"] = s(session.id);
    json["kind"] = s(note.kind);
    json["user_id"] = s(note.userId);
    json["body"] = s(note.body);
    if (note.sessionCardId)
        json["session_card_id"] = s(*note.sessionCardId);
    if (note.targetId)
        json["target_id"] = s(*note.targetId);
    json["created_at"] = s(note.createdAt.toIso8601());
    return json;
}

Json TeamStore::closeJson(const Session& session, const Close& close) const
{
    Json json = Json::object();
    json["session_id"] = s(session.id);
    json["draft"] = close.draft;
    json["page"] = s(close.page);
    if (close.updatedBy)
        json["updated_by"] = s(*close.updatedBy);
    json["updated_at"] = optionalTime(close.updatedAt);
    json["closed_at"] = optionalTime(close.closedAt);
    // Starts as an array so that a close without acknowledgements sends [] and not null.
    Json acks = Json::array();
    for (const CloseAck& ack : close.acks) {
        acks.push_back(Json{{"user_id", s(ack.userId)}, {"page", s(ack.page)}, {"agree", ack.agree},
                            {"note", s(ack.note)}, {"at", s(ack.at.toIso8601())}});
    }
    json["acks"] = acks;
    return json;
}

// Reads the session and its room as well as the experiment, so both must still be in the store; if
// either is gone, this throws a 404.
Json TeamStore::experimentJson(const Experiment& experiment) const
{
    const ExperimentInput& in = experiment.input;
    const Session& session = sessionOf(experiment.sessionId);
    Json json = Json::object();
    json["id"] = s(experiment.id);
    json["opportunity_id"] = s(experiment.opportunityId);
    json["session_id"] = s(experiment.sessionId);
    json["title"] = s(in.title);
    json["owner_name"] = s(in.ownerName);
    json["owner_id"] = optionalText(in.ownerId);
    json["due_date"] = optionalText(in.dueDate);
    json["metric"] = s(in.metric);
    json["notes"] = s(in.notes);
    json["decision"] = s(in.decision);
    json["reason"] = s(in.reason);
    json["reopen_on"] = optionalText(in.reopenOn);
    json["pre_mortem"] = s(in.preMortem);
    // A reader takes a present confidence that is not a number as malformed.
    if (in.confidence)
        json["confidence"] = *in.confidence;
    json["basis"] = s(in.basis);
    json["ai_role"] = s(in.aiRole);
    json["example_io"] = s(in.exampleIo);
    json["counter_argument"] = s(in.counterArgument);
    json["outcome"] = optionalText(experiment.outcome);
    json["outcome_note"] = s(experiment.outcomeNote);
    if (experiment.preMortemVerdict)
        json["pre_mortem_verdict"] = s(*experiment.preMortemVerdict);
    json["counter_verdict"] = optionalText(experiment.counterVerdict);
    json["outcome_at"] = optionalTime(experiment.outcomeAt);
    // Read from the room at each call, so a changed session name also shows on experiments made
    // earlier.
    json["session_name"] = s(roomOf(session.roomId).sessionName);
    json["problem"] = s(session.problem);
    json["created_by"] = s(experiment.createdBy);
    json["created_at"] = s(experiment.createdAt.toIso8601());
    return json;
}

} // namespace devserver
