#include "team_store.h"

#include "api_failure.h"

#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace devserver {

namespace {

constexpr int kMinPlayers = 2;
constexpr int kMaxPlayers = 12;
constexpr int kMaxTextLength = 4000;
constexpr int kMaxNameLength = 40;
constexpr int kMaxReactionLength = 32;
constexpr qint64 kMaxTimerSeconds = 3600;
constexpr auto kRoomLifetime = std::chrono::hours(24);

// Canvas blocks: the key a client sends (either spelling) and the JSON key.
struct CanvasKey {
    const char* name;
    const char* jsonKey;
};
constexpr std::array<CanvasKey, 12> kCanvasKeys{{
    {"problem", "problem"},
    {"user", "user"},
    {"currentWorkflow", "current_workflow"},
    {"aiOpportunity", "ai_opportunity"},
    {"solution", "solution"},
    {"aiRole", "ai_role"},
    {"humanRole", "human_role"},
    {"data", "data"},
    {"mvp", "mvp"},
    {"value", "value"},
    {"successMetric", "success_metric"},
    {"risk", "risk"},
}};

const std::array<QString, 3> kVoteTypes{QStringLiteral("insight"), QStringLiteral("canvas_field"),
                                        QStringLiteral("final_decision")};
const std::array<QString, 4> kDecisions{QStringLiteral("build"), QStringLiteral("test"), QStringLiteral("park"),
                                        QStringLiteral("kill")};

std::string s(const QString& text)
{
    return text.toStdString();
}

Json optionalText(const std::optional<QString>& text)
{
    return text ? Json(s(*text)) : Json(nullptr);
}

Json optionalTime(const std::optional<qm::Instant>& time)
{
    return time ? Json(s(time->toIso8601())) : Json(nullptr);
}

template <std::size_t N>
bool contains(const std::array<QString, N>& names, const QString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void checkLength(const QString& text, int limit, const char* field)
{
    if (text.size() > limit)
        throw ApiFailure(422, QStringLiteral("%1 must be at most %2 characters").arg(QLatin1String(field)).arg(limit));
}

bool isPlayer(const QString& role)
{
    return role == QLatin1String("host") || role == QLatin1String("player");
}

} // namespace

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

TeamStore::TeamStore(const CardCatalog& cards, const qm::Clock& clock, std::optional<quint64> seed)
    : m_cards(cards), m_clock(clock), m_random(seed ? *seed : QRandomGenerator::system()->generate64())
{
}

qm::Instant TeamStore::now() const
{
    return m_clock.nowUtc();
}

QString TeamStore::newId() const
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::vector<PendingEvent> TeamStore::takeEvents()
{
    return std::exchange(m_events, {});
}

// ---------------------------------------------------------------- lookups

const TeamStore::Room& TeamStore::roomOf(const QString& roomId) const
{
    const auto found = m_rooms.find(roomId);
    if (found == m_rooms.end())
        throw ApiFailure(404, QStringLiteral("room not found"));
    return found->second;
}

TeamStore::Room& TeamStore::roomOf(const QString& roomId)
{
    return const_cast<Room&>(std::as_const(*this).roomOf(roomId));
}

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

const TeamStore::Member& TeamStore::requireSessionMember(const Session& session, const Account& caller) const
{
    const Member* member = memberOf(roomOf(session.roomId), caller.id);
    if (!member)
        throw ApiFailure(403, QStringLiteral("you are not a member of this session"));
    return *member;
}

void TeamStore::requireSessionHost(const Session& session, const Account& caller, const QString& action) const
{
    requireSessionMember(session, caller);
    if (session.hostId != caller.id)
        throw ApiFailure(403, QStringLiteral("only the host can %1").arg(action));
}

void TeamStore::requireRunning(const Session& session)
{
    if (session.finishedAt)
        throw ApiFailure(409, QStringLiteral("session has finished"));
}

std::pair<const TeamStore::Session*, const TeamStore::SessionCard*>
TeamStore::cardOf(const QString& sessionCardId) const
{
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

std::pair<TeamStore::Session*, TeamStore::SessionCard*> TeamStore::cardOf(const QString& sessionCardId)
{
    const auto [session, card] = std::as_const(*this).cardOf(sessionCardId);
    return {const_cast<Session*>(session), const_cast<SessionCard*>(card)};
}

bool TeamStore::mayRead(const Answer& answer, const Account& caller)
{
    return answer.isRevealed || answer.userId == caller.id;
}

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
    for (auto& [key, value] : extra.items())
        payload[key] = value;
    m_events.push_back({channel, std::move(payload)});
}

void TeamStore::publishRoom(const Room& room, const char* table, const char* action, Json extra)
{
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
    json["status"] = s(room.status);
    json["max_players"] = room.maxPlayers;
    json["is_locked"] = room.isLocked;
    json["created_at"] = s(room.createdAt.toIso8601());
    json["expires_at"] = s(room.expiresAt.toIso8601());
    return json;
}

Json TeamStore::memberJson(const Room& room, const Member& member) const
{
    Json json = Json::object();
    json["room_id"] = s(room.id);
    json["user_id"] = s(member.userId);
    json["display_name"] = s(member.displayName);
    json["avatar_url"] = optionalText(member.avatarUrl);
    json["role"] = s(member.role);
    json["is_ready"] = member.isReady;
    json["is_connected"] = member.isConnected;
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
    return json;
}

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
    for (std::size_t i = 0; i < kCanvasKeys.size(); ++i)
        json[kCanvasKeys[i].jsonKey] = s(canvas.blocks[i]);
    json["decision"] = optionalText(canvas.decision);
    json["created_at"] = s(canvas.createdAt.toIso8601());
    json["updated_at"] = s(canvas.updatedAt.toIso8601());
    return json;
}

// ---------------------------------------------------------------- rooms

Json TeamStore::createRoom(const Account& caller, const QString& problem, const QString& sessionName,
                           qint64 maxPlayers)
{
    if (maxPlayers < kMinPlayers || maxPlayers > kMaxPlayers)
        throw ApiFailure(422, QStringLiteral("max_players must be between %1 and %2").arg(kMinPlayers).arg(kMaxPlayers));
    checkLength(problem, kMaxTextLength, "problem");
    checkLength(sessionName, kMaxNameLength * 2, "session_name");

    std::vector<QString> taken;
    for (const auto& [id, room] : m_rooms) {
        if (room.status != QLatin1String("closed") && room.expiresAt.isAfter(now()))
            taken.push_back(room.code);
    }
    if (taken.size() >= 10000)
        throw ApiFailure(503, QStringLiteral("no room codes are free; try again later"));
    QString code;
    std::uniform_int_distribution<int> digits(0, 9999);
    do {
        code = QStringLiteral("QM-%1").arg(digits(m_random), 4, 10, QLatin1Char('0'));
    } while (std::find(taken.begin(), taken.end(), code) != taken.end());

    Room room;
    room.id = newId();
    room.code = code;
    room.hostId = caller.id;
    room.problem = problem;
    room.sessionName = sessionName;
    room.maxPlayers = static_cast<int>(maxPlayers);
    room.createdAt = now();
    room.expiresAt = room.createdAt + kRoomLifetime;
    room.members.push_back({caller.id, caller.displayName, caller.avatarUrl, QStringLiteral("host"), false, true,
                            room.createdAt});
    const QString id = room.id;
    m_rooms[id] = std::move(room);
    const Room& created = m_rooms[id];
    publishRoom(created, "rooms", "insert");
    publishRoom(created, "room_members", "insert", Json{{"id", s(caller.id)}, {"user_id", s(caller.id)}});
    return roomJson(created);
}

Json TeamStore::joinRoom(const Account& caller, const QString& code, const QString& displayName)
{
    const QString wanted = code.trimmed().toUpper();
    // Codes of closed and expired rooms are given out again: prefer the open room.
    const auto isOpen = [this](const Room& room) {
        return room.status != QLatin1String("closed") && room.expiresAt.isAfter(now());
    };
    Room* room = nullptr;
    for (auto& [id, candidate] : m_rooms) {
        if (candidate.code == wanted && (!room || (!isOpen(*room) && isOpen(candidate))))
            room = &candidate;
    }
    if (!room)
        throw ApiFailure(404, QStringLiteral("room not found"));
    if (memberOf(*room, caller.id))
        return roomJson(*room);
    const QString name = displayName.trimmed();
    checkLength(name, kMaxNameLength, "display_name");
    if (room->status == QLatin1String("closed"))
        throw ApiFailure(409, QStringLiteral("room is closed"));
    if (!room->expiresAt.isAfter(now()))
        throw ApiFailure(409, QStringLiteral("room has expired"));
    if (room->isLocked)
        throw ApiFailure(409, QStringLiteral("room is locked"));
    if (static_cast<int>(room->members.size()) >= room->maxPlayers)
        throw ApiFailure(409, QStringLiteral("room is full"));

    room->members.push_back({caller.id, name.isEmpty() ? caller.displayName : name, caller.avatarUrl,
                             QStringLiteral("player"), false, true, now()});
    publishRoom(*room, "room_members", "insert", Json{{"id", s(caller.id)}, {"user_id", s(caller.id)}});
    return roomJson(*room);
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
    for (const Member& member : room.members)
        list.push_back(memberJson(room, member));
    return list;
}

Json TeamStore::leaveRoom(const Account& caller, const QString& roomId)
{
    Room& room = roomOf(roomId);
    requireMember(room, caller);
    std::erase_if(room.members, [&](const Member& member) { return member.userId == caller.id; });
    publishRoom(room, "room_members", "delete", Json{{"id", s(caller.id)}, {"user_id", s(caller.id)}});
    if (room.members.empty()) {
        room.status = QStringLiteral("closed");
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
            session.hostId = next.userId;
            publishSession(session, "sessions", "update");
        }
    }
    Json reply = Json::object();
    reply["room_id"] = s(room.id);
    reply["left"] = true;
    return reply;
}

Json TeamStore::setReady(const Account& caller, const QString& roomId, bool ready)
{
    Room& room = roomOf(roomId);
    requireMember(room, caller);
    Member& member = *const_cast<Member*>(memberOf(room, caller.id));
    member.isReady = ready;
    publishRoom(room, "room_members", "update", Json{{"id", s(caller.id)}, {"user_id", s(caller.id)}});
    return memberJson(room, member);
}

Json TeamStore::lockRoom(const Account& caller, const QString& roomId, bool locked)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("lock the room"));
    room.isLocked = locked;
    publishRoom(room, "rooms", "update");
    return roomJson(room);
}

Json TeamStore::kick(const Account& caller, const QString& roomId, const QString& userId)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("remove players"));
    if (userId == caller.id)
        throw ApiFailure(422, QStringLiteral("the host cannot remove themselves"));
    if (!memberOf(room, userId))
        throw ApiFailure(404, QStringLiteral("member not found"));
    std::erase_if(room.members, [&](const Member& member) { return member.userId == userId; });
    publishRoom(room, "room_members", "delete", Json{{"id", s(userId)}, {"user_id", s(userId)}});
    Json reply = Json::object();
    reply["room_id"] = s(room.id);
    reply["user_id"] = s(userId);
    reply["kicked"] = true;
    return reply;
}

Json TeamStore::activeSession(const Account& caller, const QString& roomId) const
{
    const Room& room = roomOf(roomId);
    requireMember(room, caller);
    Json reply = Json::object();
    reply["session_id"] = room.runningSessionId.isEmpty() ? Json(nullptr) : Json(s(room.runningSessionId));
    return reply;
}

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

// ---------------------------------------------------------------- sessions

QString TeamStore::drawFrom(const QString& deck, const std::vector<QString>& exclude, bool* found)
{
    std::vector<CatalogCard> pool;
    for (const CatalogCard& card : m_cards.cardsOf(deck)) {
        if (card.isActive && std::find(exclude.begin(), exclude.end(), card.id) == exclude.end())
            pool.push_back(card);
    }
    *found = !pool.empty();
    if (pool.empty())
        return {};
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    return pool[pick(m_random)].id;
}

Json TeamStore::startSession(const Account& caller, const QString& roomId,
                             const std::vector<std::pair<QString, qint64>>& recipe)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("start a session"));
    if (!room.runningSessionId.isEmpty())
        throw ApiFailure(409, QStringLiteral("a session is already running in this room"));
    if (!room.expiresAt.isAfter(now()))
        throw ApiFailure(409, QStringLiteral("room has expired"));

    std::map<QString, qint64> counts;
    qint64 total = 0;
    for (const auto& [deck, count] : recipe) {
        if (!contains(deckNames(), deck))
            throw ApiFailure(422, QStringLiteral("unknown deck \"%1\" in recipe").arg(deck));
        if (count < 0)
            throw ApiFailure(422, QStringLiteral("recipe count for \"%1\" must not be negative").arg(deck));
        counts[deck] += count;
        total += count;
    }
    if (total < 1)
        throw ApiFailure(422, QStringLiteral("recipe must ask for at least one card"));
    for (const QString& deck : deckNames()) {
        const auto cards = m_cards.cardsOf(deck);
        const auto available = std::count_if(cards.begin(), cards.end(), [](const CatalogCard& c) { return c.isActive; });
        if (counts[deck] > available)
            throw ApiFailure(422, QStringLiteral("deck \"%1\" has only %2 cards").arg(deck).arg(available));
    }

    // Each deck's share is drawn at random and put in number order; decks in their fixed order.
    std::vector<QString> cardIds;
    for (const QString& deck : deckNames()) {
        std::vector<CatalogCard> pool;
        for (const CatalogCard& card : m_cards.cardsOf(deck)) {
            if (card.isActive)
                pool.push_back(card);
        }
        std::shuffle(pool.begin(), pool.end(), m_random);
        pool.resize(static_cast<std::size_t>(counts[deck]));
        std::sort(pool.begin(), pool.end(), [](const CatalogCard& a, const CatalogCard& b) { return a.number < b.number; });
        for (const CatalogCard& card : pool)
            cardIds.push_back(card.id);
    }

    Session session;
    session.id = newId();
    session.roomId = room.id;
    session.hostId = room.hostId;
    session.problem = room.problem;
    session.cardIds = std::move(cardIds);
    session.startedAt = now();
    const QString id = session.id;
    m_sessions[id] = std::move(session);
    room.runningSessionId = id;
    room.status = QStringLiteral("active");
    publishRoom(room, "rooms", "update");
    publishSession(m_sessions[id], "sessions", "insert");
    return sessionJson(m_sessions[id]);
}

Json TeamStore::session(const Account& caller, const QString& sessionId) const
{
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    return sessionJson(session);
}

Json TeamStore::sessionState(const Account& caller, const QString& sessionId) const
{
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    const Room& room = roomOf(session.roomId);

    Json state = Json::object();
    state["session"] = sessionJson(session);
    Json cards = Json::array();
    for (const SessionCard& card : session.cards)
        cards.push_back(sessionCardJson(card));
    state["session_cards"] = cards;
    Json members = Json::array();
    for (const Member& member : room.members)
        members.push_back(memberJson(room, member));
    state["members"] = members;
    Json answers = Json::array();
    int submitted = 0;
    for (const Answer& answer : session.answers) {
        if (mayRead(answer, caller))
            answers.push_back(answerJson(answer));
        if (session.currentSessionCardId && answer.sessionCardId == *session.currentSessionCardId
            && !answer.content.trimmed().isEmpty())
            ++submitted;
    }
    state["answers"] = answers;
    Json votes = Json::array();
    for (const Vote& vote : session.votes)
        votes.push_back(voteJson(vote));
    state["votes"] = votes;
    state["submitted_count"] = submitted;
    state["expected_count"] = std::count_if(room.members.begin(), room.members.end(),
                                            [](const Member& member) { return isPlayer(member.role); });
    state["timer"] = clockJson(session.timer);
    state["reactions_muted"] = session.reactionsMuted;
    return state;
}

Json TeamStore::advancePhase(const Account& caller, const QString& sessionId, const QString& phase)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("change the phase"));
    if (!contains(phaseNames(), phase))
        throw ApiFailure(422, QStringLiteral("unknown phase \"%1\"").arg(phase));
    requireRunning(session);
    session.phase = phase;
    publishSession(session, "sessions", "update");
    return sessionJson(session);
}

Json TeamStore::drawNextCard(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("draw cards"));
    requireRunning(session);
    const std::size_t index = session.cards.size();
    if (index >= session.cardIds.size())
        throw ApiFailure(409, QStringLiteral("no cards left to draw"));
    const CatalogCard* catalogCard = m_cards.byId(session.cardIds[index]);

    SessionCard card;
    card.id = newId();
    card.sessionId = session.id;
    card.cardId = session.cardIds[index];
    card.roundIndex = static_cast<int>(index);
    card.deck = catalogCard ? catalogCard->deck : session.cardIds[index].section(QLatin1Char('_'), 0, 0);
    card.drawnAt = now();
    session.cards.push_back(card);
    session.currentSessionCardId = card.id;
    session.currentRound = card.roundIndex;
    m_sessionIdsByCard[card.id] = session.id;
    publishSession(session, "session_cards", "insert", Json{{"id", s(card.id)}, {"session_card_id", s(card.id)}});
    publishSession(session, "sessions", "update");
    return sessionCardJson(card);
}

Json TeamStore::redrawCard(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("redraw cards"));
    requireRunning(session);
    if (!session.currentSessionCardId)
        throw ApiFailure(409, QStringLiteral("no card has been drawn yet"));
    const QString oldId = *session.currentSessionCardId;
    auto current = std::find_if(session.cards.begin(), session.cards.end(),
                                [&](const SessionCard& card) { return card.id == oldId; });
    if (current->isRevealed)
        throw ApiFailure(409, QStringLiteral("the card has already been revealed"));
    std::vector<QString> exclude = session.cardIds;
    exclude.insert(exclude.end(), session.replacedCardIds.begin(), session.replacedCardIds.end());
    bool found = false;
    const QString replacement = drawFrom(current->deck, exclude, &found);
    if (!found)
        throw ApiFailure(409, QStringLiteral("no other card is left in the deck \"%1\"").arg(current->deck));

    SessionCard card = *current;
    card.id = newId();
    card.cardId = replacement;
    card.isLocked = false;
    card.drawnAt = now();
    session.replacedCardIds.push_back(current->cardId);
    session.cardIds[static_cast<std::size_t>(card.roundIndex)] = replacement;
    *current = card;
    // What belonged to the replaced card goes with it.
    std::vector<QString> droppedAnswers;
    for (const Answer& answer : session.answers) {
        if (answer.sessionCardId == oldId)
            droppedAnswers.push_back(answer.id);
    }
    std::erase_if(session.answers, [&](const Answer& answer) { return answer.sessionCardId == oldId; });
    std::erase_if(session.reactions, [&](const Reaction& reaction) { return reaction.sessionCardId == oldId; });
    std::erase_if(session.votes, [&](const Vote& vote) { return vote.sessionCardId == oldId; });
    for (const QString& answerId : droppedAnswers)
        m_sessionIdsByAnswer.erase(answerId);
    m_sessionIdsByCard.erase(oldId);
    m_sessionIdsByCard[card.id] = session.id;
    session.currentSessionCardId = card.id;
    publishSession(session, "session_cards", "delete", Json{{"id", s(oldId)}, {"session_card_id", s(oldId)}});
    publishSession(session, "session_cards", "insert", Json{{"id", s(card.id)}, {"session_card_id", s(card.id)}});
    publishSession(session, "sessions", "update");
    return sessionCardJson(card);
}

TeamStore::Canvas& TeamStore::canvasOf(Session& session)
{
    if (!session.canvas) {
        Canvas canvas;
        canvas.id = newId();
        canvas.blocks[0] = session.problem;
        canvas.createdAt = now();
        canvas.updatedAt = canvas.createdAt;
        session.canvas = canvas;
    }
    return *session.canvas;
}

Json TeamStore::updateCanvasField(const Account& caller, const QString& sessionId, const QString& field,
                                  const QString& value)
{
    Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    const auto key = std::find_if(kCanvasKeys.begin(), kCanvasKeys.end(), [&](const CanvasKey& k) {
        return field == QLatin1String(k.name) || field == QLatin1String(k.jsonKey);
    });
    if (key == kCanvasKeys.end())
        throw ApiFailure(422, QStringLiteral("unknown canvas field \"%1\"").arg(field));
    checkLength(value, kMaxTextLength, "value");
    requireRunning(session);
    const bool created = !session.canvas;
    Canvas& canvas = canvasOf(session);
    canvas.blocks[static_cast<std::size_t>(key - kCanvasKeys.begin())] = value;
    canvas.updatedAt = now();
    publishSession(session, "opportunities", created ? "insert" : "update",
                   Json{{"id", s(canvas.id)}, {"field", key->name}});
    return canvasJson(session, canvas);
}

Json TeamStore::finishSession(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("finish the session"));
    requireRunning(session);

    // The team's decision: the most final votes; a tie decides nothing.
    std::map<QString, int> tally;
    for (const Vote& vote : session.votes) {
        if (vote.type == QLatin1String("final_decision"))
            ++tally[vote.targetId];
    }
    std::optional<QString> decision;
    int best = 0;
    bool tie = false;
    for (const QString& name : kDecisions) {
        const int count = tally[name];
        if (count > best) {
            best = count;
            decision = name;
            tie = false;
        } else if (count == best && count > 0) {
            tie = true;
        }
    }
    if (tie)
        decision.reset();

    const bool created = !session.canvas;
    Canvas& canvas = canvasOf(session);
    canvas.decision = decision;
    canvas.updatedAt = now();
    session.phase = QStringLiteral("completed");
    session.finishedAt = now();
    session.timer = {};
    Room& room = roomOf(session.roomId);
    room.runningSessionId.clear();
    room.status = QStringLiteral("finished");
    publishSession(session, "sessions", "update");
    publishSession(session, "opportunities", created ? "insert" : "update", Json{{"id", s(canvas.id)}});
    publishRoom(room, "rooms", "update");
    return canvasJson(session, canvas);
}

// ---------------------------------------------------------------- answers and reactions

Json TeamStore::answers(const Account& caller, const QString& sessionCardId) const
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionMember(*session, caller);
    Json list = Json::array();
    for (const Answer& answer : session->answers) {
        if (answer.sessionCardId == card->id && mayRead(answer, caller))
            list.push_back(answerJson(answer));
    }
    return list;
}

Json TeamStore::submitAnswer(const Account& caller, const QString& sessionCardId, const QString& content,
                             const QString& contentType)
{
    const auto [session, card] = cardOf(sessionCardId);
    const Member& member = requireSessionMember(*session, caller);
    if (!isPlayer(member.role))
        throw ApiFailure(403, QStringLiteral("observers cannot answer"));
    checkLength(content, kMaxTextLength, "content");
    checkLength(contentType, kMaxNameLength, "content_type");
    requireRunning(*session);
    if (card->isLocked || card->isRevealed)
        throw ApiFailure(409, QStringLiteral("answers to this card are locked"));

    auto existing = std::find_if(session->answers.begin(), session->answers.end(), [&](const Answer& answer) {
        return answer.sessionCardId == card->id && answer.userId == caller.id;
    });
    const bool created = existing == session->answers.end();
    if (created) {
        Answer answer;
        answer.id = newId();
        answer.sessionId = session->id;
        answer.sessionCardId = card->id;
        answer.userId = caller.id;
        answer.createdAt = now();
        session->answers.push_back(answer);
        m_sessionIdsByAnswer[answer.id] = session->id;
        existing = session->answers.end() - 1;
    }
    existing->content = content;
    existing->contentType = contentType.isEmpty() ? QStringLiteral("text") : contentType;
    publishSession(*session, "answers", created ? "insert" : "update",
                   Json{{"id", s(existing->id)}, {"session_card_id", s(card->id)}, {"user_id", s(caller.id)}});
    return answerJson(*existing);
}

Json TeamStore::lockAnswers(const Account& caller, const QString& sessionCardId)
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionHost(*session, caller, QStringLiteral("lock answers"));
    requireRunning(*session);
    card->isLocked = true;
    for (Answer& answer : session->answers) {
        if (answer.sessionCardId == card->id)
            answer.isLocked = true;
    }
    publishSession(*session, "session_cards", "update", Json{{"id", s(card->id)}, {"session_card_id", s(card->id)}});
    publishSession(*session, "answers", "update", Json{{"id", nullptr}, {"session_card_id", s(card->id)}});
    return sessionCardJson(*card);
}

Json TeamStore::revealAnswers(const Account& caller, const QString& sessionCardId)
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionHost(*session, caller, QStringLiteral("reveal answers"));
    requireRunning(*session);
    card->isLocked = true;
    if (!card->isRevealed) {
        card->isRevealed = true;
        card->revealedAt = now();
    }
    for (Answer& answer : session->answers) {
        if (answer.sessionCardId == card->id) {
            answer.isLocked = true;
            answer.isRevealed = true;
        }
    }
    publishSession(*session, "session_cards", "update", Json{{"id", s(card->id)}, {"session_card_id", s(card->id)}});
    publishSession(*session, "answers", "update", Json{{"id", nullptr}, {"session_card_id", s(card->id)}});
    return sessionCardJson(*card);
}

Json TeamStore::reactions(const Account& caller, const QString& sessionCardId) const
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionMember(*session, caller);
    Json list = Json::array();
    for (const Reaction& reaction : session->reactions) {
        if (reaction.sessionCardId == card->id)
            list.push_back(reactionJson(reaction));
    }
    return list;
}

Json TeamStore::react(const Account& caller, const QString& answerId, const QString& reactionText)
{
    const auto found = m_sessionIdsByAnswer.find(answerId);
    if (found == m_sessionIdsByAnswer.end())
        throw ApiFailure(404, QStringLiteral("answer not found"));
    Session& session = sessionOf(found->second);
    requireSessionMember(session, caller);
    const Answer& answer = *std::find_if(session.answers.begin(), session.answers.end(),
                                         [&](const Answer& a) { return a.id == answerId; });
    const QString text = reactionText.trimmed();
    if (text.isEmpty())
        throw ApiFailure(422, QStringLiteral("reaction is required"));
    checkLength(text, kMaxReactionLength, "reaction");
    requireRunning(session);
    if (!answer.isRevealed)
        throw ApiFailure(409, QStringLiteral("answer has not been revealed yet"));
    if (session.reactionsMuted)
        throw ApiFailure(409, QStringLiteral("reactions are muted in this session"));

    Reaction reaction;
    reaction.id = newId();
    reaction.answerId = answer.id;
    reaction.sessionCardId = answer.sessionCardId;
    reaction.userId = caller.id;
    reaction.reaction = text;
    reaction.createdAt = now();
    session.reactions.push_back(reaction);
    publishSession(session, "reactions", "insert",
                   Json{{"id", s(reaction.id)}, {"session_card_id", s(reaction.sessionCardId)},
                        {"answer_id", s(answer.id)}});
    return reactionJson(reaction);
}

// ---------------------------------------------------------------- votes and insights

Json TeamStore::submitVote(const Account& caller, const QString& sessionId,
                           const std::optional<QString>& sessionCardId, const QString& targetId,
                           const QString& voteType)
{
    Session& session = sessionOf(sessionId);
    const Member& member = requireSessionMember(session, caller);
    if (!isPlayer(member.role))
        throw ApiFailure(403, QStringLiteral("observers cannot vote"));
    if (!contains(kVoteTypes, voteType))
        throw ApiFailure(422, QStringLiteral("unknown vote_type \"%1\"").arg(voteType));
    if (targetId.trimmed().isEmpty())
        throw ApiFailure(422, QStringLiteral("target_id is required"));
    if (sessionCardId) {
        const auto [cardSession, card] = cardOf(*sessionCardId);
        if (cardSession != &session)
            throw ApiFailure(404, QStringLiteral("session card not found"));
    }
    if (voteType == QLatin1String("insight")) {
        if (!sessionCardId)
            throw ApiFailure(422, QStringLiteral("session_card_id is required for insight votes"));
        const auto answer = std::find_if(session.answers.begin(), session.answers.end(), [&](const Answer& a) {
            return a.id == targetId && a.sessionCardId == *sessionCardId;
        });
        if (answer == session.answers.end())
            throw ApiFailure(404, QStringLiteral("answer not found"));
        if (!answer->isRevealed)
            throw ApiFailure(409, QStringLiteral("answer has not been revealed yet"));
    }
    if (voteType == QLatin1String("final_decision") && !contains(kDecisions, targetId))
        throw ApiFailure(422, QStringLiteral("decision must be one of build, test, park, kill"));
    requireRunning(session);

    // One vote per player, kind and card: voting again moves the vote.
    auto existing = std::find_if(session.votes.begin(), session.votes.end(), [&](const Vote& vote) {
        return vote.userId == caller.id && vote.type == voteType && vote.sessionCardId == sessionCardId;
    });
    const bool created = existing == session.votes.end();
    if (created) {
        Vote vote;
        vote.id = newId();
        vote.sessionId = session.id;
        vote.sessionCardId = sessionCardId;
        vote.userId = caller.id;
        vote.type = voteType;
        session.votes.push_back(vote);
        existing = session.votes.end() - 1;
    }
    existing->targetId = targetId;
    existing->createdAt = now();
    Json extra{{"id", s(existing->id)}, {"vote_type", s(voteType)}};
    if (sessionCardId)
        extra["session_card_id"] = s(*sessionCardId);
    publishSession(session, "votes", created ? "insert" : "update", std::move(extra));
    return voteJson(*existing);
}

Json TeamStore::submitFinalVote(const Account& caller, const QString& sessionId, const QString& decision)
{
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    if (!contains(kDecisions, decision))
        throw ApiFailure(422, QStringLiteral("decision must be one of build, test, park, kill"));
    return submitVote(caller, sessionId, std::nullopt, decision, QStringLiteral("final_decision"));
}

Json TeamStore::voteTally(const Account& caller, const QString& sessionId, const QString& voteType,
                          const std::optional<QString>& sessionCardId) const
{
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    if (!contains(kVoteTypes, voteType))
        throw ApiFailure(422, QStringLiteral("unknown vote_type \"%1\"").arg(voteType));
    Json tally = Json::object();
    for (const Vote& vote : session.votes) {
        if (vote.type != voteType || (sessionCardId && vote.sessionCardId != sessionCardId))
            continue;
        const std::string key = s(vote.targetId);
        tally[key] = tally.value(key, 0) + 1;
    }
    return tally;
}

Json TeamStore::pinInsight(const Account& caller, const QString& sessionId, const QString& answerId)
{
    Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    const auto answer = std::find_if(session.answers.begin(), session.answers.end(),
                                     [&](const Answer& a) { return a.id == answerId; });
    if (answer == session.answers.end())
        throw ApiFailure(404, QStringLiteral("answer not found"));
    if (!mayRead(*answer, caller))
        throw ApiFailure(409, QStringLiteral("answer has not been revealed yet"));
    requireRunning(session);
    const auto pinned = std::find_if(session.notes.begin(), session.notes.end(),
                                     [&](const Note& note) { return note.answerId == answerId; });
    if (pinned != session.notes.end())
        return noteJson(session, *pinned);
    Note note;
    note.id = newId();
    note.answerId = answer->id;
    note.sessionCardId = answer->sessionCardId;
    note.content = answer->content;
    note.pinnedBy = caller.id;
    note.createdAt = now();
    session.notes.push_back(note);
    publishSession(session, "team_notes", "insert", Json{{"id", s(note.id)}, {"answer_id", s(answerId)}});
    return noteJson(session, note);
}

// ---------------------------------------------------------------- timer and reactions switch

namespace {

void checkSeconds(qint64 seconds)
{
    if (seconds < 1 || seconds > kMaxTimerSeconds)
        throw ApiFailure(422, QStringLiteral("seconds must be between 1 and %1").arg(kMaxTimerSeconds));
}

} // namespace

Json TeamStore::startTimer(const Account& caller, const QString& sessionId, qint64 seconds)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    checkSeconds(seconds);
    requireRunning(session);
    session.timer = {now() + std::chrono::seconds(seconds), false, std::nullopt};
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "started"}});
    return clockJson(session.timer);
}

Json TeamStore::addTime(const Account& caller, const QString& sessionId, qint64 seconds)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    checkSeconds(seconds);
    requireRunning(session);
    Timer& timer = session.timer;
    if (timer.paused) {
        timer.pausedRemainingMs = timer.pausedRemainingMs.value_or(0) + seconds * 1000;
    } else if (timer.deadlineAt) {
        // Time added to a timer that has run out counts from now.
        const qm::Instant from = std::max(*timer.deadlineAt, now());
        timer.deadlineAt = from + std::chrono::seconds(seconds);
    } else {
        throw ApiFailure(409, QStringLiteral("no timer is running"));
    }
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "added"}});
    return clockJson(timer);
}

Json TeamStore::pauseTimer(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    requireRunning(session);
    Timer& timer = session.timer;
    if (timer.paused)
        throw ApiFailure(409, QStringLiteral("the timer is already paused"));
    if (!timer.deadlineAt)
        throw ApiFailure(409, QStringLiteral("no timer is running"));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*timer.deadlineAt - now());
    timer = {std::nullopt, true, std::max<qint64>(0, left.count())};
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "paused"}});
    return clockJson(timer);
}

Json TeamStore::resumeTimer(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("run the timer"));
    requireRunning(session);
    Timer& timer = session.timer;
    if (!timer.paused)
        throw ApiFailure(409, QStringLiteral("the timer is not paused"));
    timer = {now() + std::chrono::milliseconds(timer.pausedRemainingMs.value_or(0)), false, std::nullopt};
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"timer", "resumed"}});
    return clockJson(timer);
}

Json TeamStore::setReactionsMuted(const Account& caller, const QString& sessionId, bool muted)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("mute reactions"));
    requireRunning(session);
    session.reactionsMuted = muted;
    publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"reactions_muted", muted}});
    Json reply = Json::object();
    reply["reactions_muted"] = muted;
    return reply;
}

} // namespace devserver
