// TeamStore: team roles, the notes members write during a session (dissent,
// minority reasons, objections to the close) and the team close itself.

#include "team_store.h"

#include "team_store_rules.h"

#include <algorithm>

namespace devserver {

using namespace detail;

namespace {

// Handles what members write around a team session: it validates their input, stores it, and
// publishes an event for the change. Assigned roles live in the room, while notes and the close
// live in the session; teamNotes reads them back as one snapshot. The writing methods finish their
// checks before changing anything, so a rejected request leaves the stored state as it was. Notes
// share one list and are told apart by kind, author and, for some kinds, card or page. The first
// draft or page answer creates the close; once its closedAt is set, both are refused.
QString requireBody(const QString& body)
{
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        throw ApiFailure(422, QStringLiteral("body is required"));
    checkLength(trimmed, kMaxTextLength, "body");
    return trimmed;
}

// saveCloseDraft skips this check for an empty page. ackClosePage does not, because an answer is
// stored and found again by its page name.
void requirePage(const QString& page)
{
    if (!contains(TeamStore::closePages(), page))
        throw ApiFailure(422, QStringLiteral("unknown close page \"%1\"").arg(page));
}

} // namespace

// ---------------------------------------------------------------- roles

Json TeamStore::roomRoles(const Account& caller, const QString& roomId) const
{
    const Room& room = roomOf(roomId);
    requireMember(room, caller);
    return Json{{"room_id", s(room.id)}, {"roles", rolesJson(room)}};
}

// Applies a partial update: a role missing from the request keeps its holder, and null clears it.
// For example, {"scribe": "u1", "timekeeper": null} sets slot 1, empties slot 2 and leaves the
// owner in slot 0 alone. One member may hold several roles, as nothing here compares the slots.
Json TeamStore::setRoomRoles(const Account& caller, const QString& roomId, const Json& roles)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("assign roles"));
    // Edits go to a copy, so a bad entry late in the request cannot leave the earlier ones half
    // applied.
    std::array<std::optional<QString>, 3> next = room.roles;
    for (const auto& [key, value] : roles.items()) {
        const QString name = QString::fromStdString(key);
        const auto role = std::find(kRoleKeys.begin(), kRoleKeys.end(), name);
        if (role == kRoleKeys.end())
            throw ApiFailure(422, QStringLiteral("unknown role \"%1\"; roles are owner, scribe, timekeeper").arg(name));
        // The position in kRoleKeys is also the slot in room.roles: owner 0, scribe 1, timekeeper
        // 2. Reordering that array would hand stored roles to the wrong slots.
        std::optional<QString>& holder = next[static_cast<std::size_t>(role - kRoleKeys.begin())];
        if (value.is_null()) {
            holder.reset();
            continue;
        }
        if (!value.is_string())
            throw ApiFailure(422, QStringLiteral("role \"%1\" must be a user id or null").arg(name));
        const QString userId = QString::fromStdString(value.get<std::string>());
        if (!memberOf(room, userId))
            throw ApiFailure(422, QStringLiteral("role \"%1\" must go to a member of this room").arg(name));
        holder = userId;
    }
    // Repeating the current assignment publishes nothing.
    if (next != room.roles) {
        room.roles = next;
        publishRoom(room, "rooms", "update", Json{{"part", "roles"}});
        // A running session gets its own event as well, because teamNotes reports the room's roles
        // as part of the session's notes. The null id says that no single note changed.
        if (!room.runningSessionId.isEmpty())
            publishSession(m_sessions.at(room.runningSessionId), "team_notes", "update",
                           Json{{"id", nullptr}, {"part", "roles"}});
    }
    return Json{{"room_id", s(room.id)}, {"roles", rolesJson(room)}};
}

// ---------------------------------------------------------------- team notes

Json TeamStore::teamNotes(const Account& caller, const QString& sessionId) const
{
    // Roles and presence come from the room, the rest from the session, so both are looked up.
    // Membership is checked against the session.
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    const Room& room = roomOf(session.roomId);

    Json json = Json::object();
    json["session_id"] = s(session.id);
    json["roles"] = rolesJson(room);
    Json notes = Json::array();
    for (const TeamNote& note : session.teamNotes)
        notes.push_back(teamNoteJson(session, note));
    json["notes"] = notes;
    // Only members count: a socket of someone who has left says nothing.
    Json presentIds = Json::array();
    for (const QString& userId : presentIn(room, QStringLiteral("session:") + session.id))
        presentIds.push_back(s(userId));
    json["present_user_ids"] = presentIds;

    const FinalVote& vote = session.finalVote;
    // No options means there is no runoff to show, and clients get null rather than an object with
    // empty lists.
    if (vote.options.empty()) {
        json["final_runoff"] = nullptr;
    } else {
        Json runoff = Json::object();
        Json options = Json::array();
        for (const QString& option : vote.options)
            options.push_back(s(option));
        runoff["options"] = options;
        Json firstRound = Json::object();
        for (const auto& [decision, count] : vote.firstRound)
            firstRound[s(decision)] = count;
        runoff["first_round"] = firstRound;
        runoff["round"] = vote.round;
        runoff["forced_park"] = vote.forcedPark;
        // The key is left out when no owner is set; unlike final_runoff and close, it is not sent
        // as null.
        if (vote.parkOwnerId)
            runoff["park_owner_id"] = s(*vote.parkOwnerId);
        json["final_runoff"] = runoff;
    }
    json["close"] = session.close ? closeJson(session, *session.close) : Json(nullptr);
    return json;
}

// Stores a member's counter-argument to a revealed card, optionally aimed at one answer. Malformed
// input (empty body, wrong target) gives 422 before the session's state is looked at; a session
// that is not running or a card still hidden is refused after that.
Json TeamStore::postDissent(const Account& caller, const QString& sessionCardId, const QString& body,
                            const std::optional<QString>& targetId)
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionMember(*session, caller);
    const QString text = requireBody(body);
    if (targetId) {
        // The id alone is not enough: an answer from the same session but given to another card is
        // rejected too.
        const auto target = std::find_if(session->answers.begin(), session->answers.end(),
                                         [&, cardId = card->id](const Answer& answer) {
            return answer.id == *targetId && answer.sessionCardId == cardId;
        });
        if (target == session->answers.end())
            throw ApiFailure(422, QStringLiteral("target_id must name an answer to this card"));
    }
    requireRunning(*session);
    if (!card->isRevealed)
        throw ApiFailure(409, QStringLiteral("answers to this card have not been revealed yet"));

    // One counter-argument per member and card: writing again replaces it.
    auto note = std::find_if(session->teamNotes.begin(), session->teamNotes.end(),
                             [&, cardId = card->id](const TeamNote& n) {
        return n.kind == QLatin1String("dissent") && n.userId == caller.id && n.sessionCardId == cardId;
    });
    // Must be worked out before the push_back below, since it later chooses between an "insert"
    // and an "update" event.
    const bool created = note == session->teamNotes.end();
    if (created) {
        session->teamNotes.push_back({newId(), QStringLiteral("dissent"), caller.id, {}, card->id, {}, now()});
        // push_back can invalidate iterators, so the new note is looked up again from the end.
        note = session->teamNotes.end() - 1;
    }
    note->body = text;
    // Overwritten on each save, so rewriting a dissent without a target clears the earlier one.
    note->targetId = targetId;
    publishSession(*session, "team_notes", created ? "insert" : "update",
                   Json{{"id", s(note->id)}, {"part", "notes"}, {"kind", "dissent"}, {"user_id", s(caller.id)},
                        {"session_card_id", s(card->id)}});
    return teamNoteJson(*session, *note);
}

// Accepts a reason only from a member whose final ballot lost. It needs that ballot, then a round
// that is no longer sealed, then a result the ballot differs from; each missing step gives its own
// 409.
Json TeamStore::postMinority(const Account& caller, const QString& sessionId, const QString& body)
{
    Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    const QString text = requireBody(body);
    const auto ballot = std::find_if(session.votes.begin(), session.votes.end(), [&](const Vote& vote) {
        return vote.type == QLatin1String("final_decision") && vote.userId == caller.id;
    });
    if (ballot == session.votes.end())
        throw ApiFailure(409, QStringLiteral("cast a final vote before giving a minority reason"));
    // The minority: a ballot for none of the options the closed round put ahead.
    const FinalVote& round = session.finalVote;
    if (isSealed(session, *ballot))
        throw ApiFailure(409, QStringLiteral("a minority reason waits until the final vote has closed"));
    // With a tie, all the tied options are ahead; otherwise only the decision is. If "build" and
    // "test" tie, a "park" ballot is in the minority and a "test" ballot is not. If "build" wins
    // outright, a "test" ballot is.
    std::vector<QString> ahead = round.tied ? round.options : std::vector<QString>();
    if (!round.tied && round.decision)
        ahead.push_back(*round.decision);
    // An empty list means the round has neither a tie nor a decision, so there is no minority to
    // belong to yet.
    if (ahead.empty() || std::find(ahead.begin(), ahead.end(), ballot->targetId) != ahead.end())
        throw ApiFailure(409, QStringLiteral("only a member who voted with the minority gives a minority reason"));

    // One reason per member: writing again replaces it.
    auto note = std::find_if(session.teamNotes.begin(), session.teamNotes.end(), [&](const TeamNote& n) {
        return n.kind == QLatin1String("minority") && n.userId == caller.id;
    });
    const bool created = note == session.teamNotes.end();
    if (created) {
        session.teamNotes.push_back({newId(), QStringLiteral("minority"), caller.id, {}, {}, {}, now()});
        note = session.teamNotes.end() - 1;
    }
    note->body = text;
    publishSession(session, "team_notes", created ? "insert" : "update",
                   Json{{"id", s(note->id)}, {"part", "notes"}, {"kind", "minority"}, {"user_id", s(caller.id)}});
    return teamNoteJson(session, *note);
}

// ---------------------------------------------------------------- the team close

void TeamStore::requireCloseWriter(const Session& session, const Account& caller, const QString& action) const
{
    // The writer is the scribe; the host or the owner may take over (the
    // clients offer it while the scribe is away). Nobody else writes.
    const Room& room = roomOf(session.roomId);
    // Slots follow the order of kRoleKeys, so 0 is the owner and 1 the scribe. The timekeeper in
    // slot 2 gets no write access from that role.
    const std::array<QString, 3> roles = effectiveRoles(room);
    if (caller.id == room.hostId || caller.id == roles[0] || caller.id == roles[1])
        return;
    throw ApiFailure(403, QStringLiteral("only the writer of the team close can %1 (the scribe, or the host or the "
                                         "owner taking over)").arg(action));
}

// Replaces the whole draft; nothing is merged with the earlier one, so the last writer's version
// stands. The page is stored with it and may be empty.
Json TeamStore::saveCloseDraft(const Account& caller, const QString& sessionId, const Json& draft, const QString& page)
{
    Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    // A writer who has not moved off the first page yet names none.
    if (!page.isEmpty())
        requirePage(page);
    // Measured on the serialized text in bytes, not in characters as checkLength does. The limit
    // works out at 9 * 4000 * 9 + 65536 = 389536 bytes, and a draft of exactly that size passes.
    if (draft.dump().size() > static_cast<std::size_t>(kMaxDraftBytes))
        throw ApiFailure(422, QStringLiteral("the close draft must be at most %1 bytes of JSON").arg(kMaxDraftBytes));
    if (session.close && session.close->closedAt)
        throw ApiFailure(409, QStringLiteral("the team close is already done"));
    requireCloseWriter(session, caller, QStringLiteral("save the close draft"));
    // Creates the close on first use. ackClosePage does the same, so either call may come first
    // and neither wipes what the other stored.
    Close& close = session.close ? *session.close : session.close.emplace(Close{});
    close.draft = draft;
    close.page = page;
    close.updatedBy = caller.id;
    close.updatedAt = now();
    publishSession(session, "team_notes", "update", Json{{"id", nullptr}, {"part", "close"}, {"user_id", s(caller.id)}});
    return closeJson(session, close);
}

// Records whether a member agrees with one page of the close, and keeps the matching objection
// note in step. Any session member may answer; requireCloseWriter guards only the draft.
Json TeamStore::ackClosePage(const Account& caller, const QString& sessionId, const QString& page, bool agree,
                             const std::optional<QString>& note)
{
    Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    requirePage(page);
    // A missing note and one of blanks both become empty text, which is allowed here: a member may
    // disagree without giving a reason.
    const QString text = note.value_or(QString()).trimmed();
    checkLength(text, kMaxObjectionLength, "note");
    if (session.close && session.close->closedAt)
        throw ApiFailure(409, QStringLiteral("the team close is already done"));

    Close& close = session.close ? *session.close : session.close.emplace(Close{});
    // One answer per member and page: answering again replaces it.
    auto ack = std::find_if(close.acks.begin(), close.acks.end(),
                            [&](const CloseAck& a) { return a.userId == caller.id && a.page == page; });
    if (ack == close.acks.end()) {
        close.acks.push_back({caller.id, page, agree, {}, now()});
        ack = close.acks.end() - 1;
    }
    ack->agree = agree;
    // A note sent along with agreement is dropped, though its length has already been checked.
    ack->note = agree ? QString() : text;
    ack->at = now();
    publishSession(session, "team_notes", "update", Json{{"id", nullptr}, {"part", "close"}, {"user_id", s(caller.id)}});

    // An objection with a note is also an objection note on that page; agreeing withdraws it.
    auto objection = std::find_if(session.teamNotes.begin(), session.teamNotes.end(), [&](const TeamNote& n) {
        return n.kind == QLatin1String("objection") && n.userId == caller.id && n.targetId == page;
    });
    if (agree && objection != session.teamNotes.end()) {
        // Copied first, because erase destroys the note and the delete event still has to name it.
        const QString id = objection->id;
        session.teamNotes.erase(objection);
        publishSession(session, "team_notes", "delete",
                       Json{{"id", s(id)}, {"part", "notes"}, {"kind", "objection"}, {"user_id", s(caller.id)}});
    } else if (!agree && !text.isEmpty()) {
        const bool created = objection == session.teamNotes.end();
        if (created) {
            session.teamNotes.push_back({newId(), QStringLiteral("objection"), caller.id, {}, {}, page, now()});
            objection = session.teamNotes.end() - 1;
        }
        objection->body = text;
        publishSession(session, "team_notes", created ? "insert" : "update",
                       Json{{"id", s(objection->id)}, {"part", "notes"}, {"kind", "objection"}, {"user_id", s(caller.id)}});
    }
    return closeJson(session, close);
}

} // namespace devserver
