// TeamStore: sessions, their cards, canvas, answers and reactions.

#include "team_store.h"

#include "team_store_rules.h"

#include <algorithm>
#include <map>
#include <random>

namespace devserver {

using namespace detail;

// Collects the active cards of the deck that are not in exclude and picks one with equal chance.
// An empty pool gives an empty id and sets *found to false, so the caller must test found before
// using the result.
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
    // Both bounds of the distribution are inclusive, hence size - 1. The empty pool has to be
    // ruled out first, because 0 - 1 wraps around to a huge unsigned number.
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    return pool[pick(m_random)].id;
}

// Runs every check before the first change to the room or the session map, so a refused start
// leaves both as they were. Only then are the cards drawn, the session stored and the room linked
// to it.
Json TeamStore::startSession(const Account& caller, const QString& roomId,
                             const std::vector<std::pair<QString, qint64>>& recipe)
{
    Room& room = roomOf(roomId);
    requireHost(room, caller, QStringLiteral("start a session"));
    if (!room.runningSessionId.isEmpty())
        throw ApiFailure(409, QStringLiteral("a session is already running in this room"));
    // A room serves one session: once it has ended, a new one needs a new room.
    if (room.status == QLatin1String("finished") || room.status == QLatin1String("closed"))
        throw ApiFailure(409, QStringLiteral("this room's session has ended: create a new room"));
    // A room whose expiry is exactly now already counts as expired.
    if (!room.expiresAt.isAfter(now()))
        throw ApiFailure(409, QStringLiteral("room has expired"));

    // Adds up repeated entries for the same deck: a recipe with 2 and then 1 for one deck asks for
    // 3 of it, and it is the sum that is checked against the deck.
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
    // A single zero count is accepted, since negatives are refused above; only a recipe that adds
    // up to nothing, or is empty, fails here.
    if (total < 1)
        throw ApiFailure(422, QStringLiteral("recipe must ask for at least one card"));
    // Goes over all known decks, not just those in the recipe; counts[deck] creates a zero for a
    // deck the recipe left out. This check must come before the draw, where resize would otherwise
    // fill a pool that is too short with default-made cards.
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
        // Shuffling and then cutting draws without repeats. With five active cards and a count of
        // 2, the first two after the shuffle stay, say numbers 4 and 1, and the sort below puts
        // them in the order 1, 4.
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
    // The position in this list is the round: drawNextCard takes the entries by index, and
    // redrawCard swaps one in place.
    session.cardIds = std::move(cardIds);
    session.startedAt = now();
    // A session begins with its problem to set and no card; its canvas
    // exists from the start, so that the team always has one to attach to.
    session.phase = QStringLiteral("problem_setup");
    // The id is copied out because the session is moved into the map on the next line.
    const QString id = session.id;
    m_sessions[id] = std::move(session);
    // Called on the stored session, so that the canvas lands in the map entry and not in the
    // moved-from local. The problem must be set by now, because canvasOf copies it into the first
    // block.
    canvasOf(m_sessions[id]);
    // While this id is set, startSession refuses a second session for the room; complete clears
    // it.
    room.runningSessionId = id;
    room.status = QStringLiteral("active");
    // Both events go out only after the room and the session are fully set up.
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

// Builds one snapshot of the session for the caller: the session, cards, members, answers, votes,
// progress counts and timer. Answers and votes depend on who asks, so the result for one member
// must not be reused for another.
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
    // Worked out once and handed to memberJson for each member.
    const std::set<QString> connected = connectedIn(room);
    for (const Member& member : room.members)
        members.push_back(memberJson(room, member, connected));
    state["members"] = members;
    Json answers = Json::array();
    // Counted against the members expected now: the answer of a member who
    // has gone does not count until it is back.
    const std::set<QString> expected = expectedVoters(session);
    int submitted = 0;
    for (const Answer& answer : session.answers) {
        // An answer the caller may not read is left out of the list but can still be counted
        // below, so submitted_count may be higher than the number of answers the caller sees for
        // this card.
        if (mayRead(answer, caller))
            answers.push_back(answerJson(answer));
        // Counts only answers to the card in play, with text other than whitespace, from expected
        // members. If A, B and C are expected, A wrote text, B only spaces, and D, who is not
        // expected, wrote text too, the result is 1 of 3.
        if (session.currentSessionCardId && answer.sessionCardId == *session.currentSessionCardId
            && !answer.content.trimmed().isEmpty() && expected.count(answer.userId))
            ++submitted;
    }
    state["answers"] = answers;
    // Who has voted in an open round shows, what they chose only to themselves.
    Json votes = Json::array();
    for (const Vote& vote : session.votes) {
        Json json = voteJson(vote);
        // The vote stays in the list with its target blanked, so clients can show that the member
        // has voted.
        if (vote.userId != caller.id && isSealed(session, vote))
            json["target_id"] = "";
        votes.push_back(std::move(json));
    }
    state["votes"] = votes;
    state["submitted_count"] = submitted;
    state["expected_count"] = expected.size();
    state["timer"] = clockJson(session.timer);
    state["reactions_muted"] = session.reactionsMuted;
    return state;
}

// Takes one of four paths: forcing the vote open, ending the final vote, completing the session,
// or simply setting the phase. The first three have rules or side effects of their own and return
// before the plain assignment. The phase in the reply can therefore differ from the one asked for.
Json TeamStore::advancePhase(const Account& caller, const QString& sessionId, const QString& phase, bool force)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("change the phase"));
    if (!contains(phaseNames(), phase))
        throw ApiFailure(422, QStringLiteral("unknown phase \"%1\"").arg(phase));
    if (force && phase != QLatin1String("voting"))
        throw ApiFailure(422, QStringLiteral("force applies only to opening the vote"));
    requireRunning(session);
    if (force) {
        // Both conditions matter: the forced vote is recorded on the card in play, so there must
        // be one.
        if (session.phase != QLatin1String("reveal") || !session.currentSessionCardId)
            throw ApiFailure(409, QStringLiteral("the vote can be forced open only from the reveal"));
        // The result is used without a test for end. This relies on currentSessionCardId naming an
        // entry of session.cards, which drawNextCard and redrawCard maintain whenever they set it.
        auto card = std::find_if(session.cards.begin(), session.cards.end(),
                                 [&](const SessionCard& c) { return c.id == *session.currentSessionCardId; });
        card->voteForced = true;
        session.phase = phase;
        publishSession(session, "session_cards", "update", Json{{"id", s(card->id)}, {"session_card_id", s(card->id)}});
        publishSession(session, "sessions", "update", Json{{"id", s(session.id)}, {"forced", true}});
        return sessionJson(session);
    }
    // Ending the final vote closes its round; after a tie it starts the re-vote.
    if (session.phase == QLatin1String("final_vote") && phase == QLatin1String("summary")) {
        FinalVote& vote = session.finalVote;
        // The tie was recorded by an earlier closeFinalRound. With build 2 and test 2, the first
        // request for the summary marks the tie and the second one lands here and opens round 2.
        // The phase stays final_vote both times.
        if (vote.round == 1 && vote.tied) {
            vote.round = 2;
            vote.tied = false;
            // The first round's ballots must go, or finalCounts would add them to the re-vote and
            // settleRounds could close it at once. Their counts live on in firstRound, and options
            // still holds the tied decisions.
            std::erase_if(session.votes, [](const Vote& v) { return v.type == QLatin1String("final_decision"); });
            publishSession(session, "votes", "delete", Json{{"id", nullptr}, {"vote_type", "final_decision"}});
            publishSession(session, "team_notes", "update", Json{{"id", nullptr}, {"part", "final_runoff"}});
            publishSession(session, "sessions", "update");
        } else {
            // Closes the round with the votes cast so far, without waiting for the members who
            // have not voted. It moves to the summary or, on a first tie, stays in final_vote.
            closeFinalRound(session);
        }
        return sessionJson(session);
    }
    // This phase is more than a name: complete also fixes the decision, stops the timer and ends
    // the room's session.
    if (phase == QLatin1String("completed")) {
        complete(session);
        return sessionJson(session);
    }
    session.phase = phase;
    publishSession(session, "sessions", "update");
    // Must follow the phase change, because settleRounds looks at the phase. If all expected
    // voters have already voted on the current card, entering voting moves straight on to
    // vote_result, and the reply shows that.
    settleRounds(session);
    return sessionJson(session);
}

// The next card is the entry of cardIds at the index equal to the number of cards drawn so far.
// With three ids and two cards drawn it takes index 2; with three drawn it fails with 409.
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
    // If the catalog no longer knows the card, the deck is taken from its id, as the text before
    // the first underscore: "abc_12" gives "abc".
    card.deck = catalogCard ? catalogCard->deck : session.cardIds[index].section(QLatin1Char('_'), 0, 0);
    card.drawnAt = now();
    // Stores a copy; the local card is used for the rest of the method. Adding to the vector can
    // move its elements, so no reference to an earlier card may be held across this line.
    session.cards.push_back(card);
    session.currentSessionCardId = card.id;
    session.currentRound = card.roundIndex;
    // Each card is introduced afresh, with no timer left from the one before.
    session.phase = QStringLiteral("card_intro");
    session.timer = {};
    // Must stay in step with session.cards: redrawCard removes the entry when it replaces the
    // card.
    m_sessionIdsByCard[card.id] = session.id;
    publishSession(session, "session_cards", "insert", Json{{"id", s(card.id)}, {"session_card_id", s(card.id)}});
    publishSession(session, "sessions", "update");
    return sessionCardJson(card);
}

// Replaces the card in play with another of the same deck, in the same round. The new card gets a
// new id, so whatever was tied to the old one has to be removed, and the lookup maps are updated
// along with the session.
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
    // Once revealed, a card can no longer be swapped. A card that is only locked can, and its
    // replacement starts unlocked.
    if (current->isRevealed)
        throw ApiFailure(409, QStringLiteral("the card has already been revealed"));
    // Leaves out the whole planned draw, including cards not drawn yet, and every card replaced
    // before, so no card comes up twice in a session. With a1 and a2 planned, a3 replaced earlier
    // and a deck of a1 to a4, only a4 is left.
    std::vector<QString> exclude = session.cardIds;
    exclude.insert(exclude.end(), session.replacedCardIds.begin(), session.replacedCardIds.end());
    bool found = false;
    const QString replacement = drawFrom(current->deck, exclude, &found);
    if (!found)
        throw ApiFailure(409, QStringLiteral("no other card is left in the deck \"%1\"").arg(current->deck));

    // Starts from a copy so that the round index and the deck carry over; the fields that must
    // differ are then overwritten.
    SessionCard card = *current;
    card.id = newId();
    card.cardId = replacement;
    card.isLocked = false;
    card.drawnAt = now();
    // Has to run before *current is overwritten below, while it still holds the old card's id.
    session.replacedCardIds.push_back(current->cardId);
    // drawNextCard sets roundIndex to the position in cardIds, so this replaces the same slot and
    // leaves the later rounds untouched.
    session.cardIds[static_cast<std::size_t>(card.roundIndex)] = replacement;
    *current = card;
    // What belonged to the replaced card goes with it.
    std::vector<QString> droppedAnswers;
    // The ids are gathered before the answers are erased, because they are the keys needed to
    // clean up m_sessionIdsByAnswer. A leftover key would lead react to a session that no longer
    // holds the answer.
    for (const Answer& answer : session.answers) {
        if (answer.sessionCardId == oldId)
            droppedAnswers.push_back(answer.id);
    }
    std::erase_if(session.answers, [&](const Answer& answer) { return answer.sessionCardId == oldId; });
    std::erase_if(session.reactions, [&](const Reaction& reaction) { return reaction.sessionCardId == oldId; });
    // Final votes have no card id. An empty optional does not equal oldId, so they survive the
    // redraw.
    std::erase_if(session.votes, [&](const Vote& vote) { return vote.sessionCardId == oldId; });
    for (const QString& answerId : droppedAnswers)
        m_sessionIdsByAnswer.erase(answerId);
    m_sessionIdsByCard.erase(oldId);
    m_sessionIdsByCard[card.id] = session.id;
    session.currentSessionCardId = card.id;
    session.phase = QStringLiteral("card_intro");
    session.timer = {};
    // The removal is announced before the new card, so a client that applies the events in order
    // does not hold two cards for one round.
    publishSession(session, "session_cards", "delete", Json{{"id", s(oldId)}, {"session_card_id", s(oldId)}});
    publishSession(session, "session_cards", "insert", Json{{"id", s(card.id)}, {"session_card_id", s(card.id)}});
    publishSession(session, "sessions", "update");
    return sessionCardJson(card);
}

// Returns the session's canvas and creates it on first use, with the problem in its first block.
// The reference points into the session passed in, so pass the stored session and not a copy. The
// new canvas is not published here; callers that may create one have to announce it.
TeamStore::Canvas& TeamStore::canvasOf(Session& session)
{
    if (!session.canvas) {
        Canvas canvas;
        canvas.id = newId();
        canvas.blocks[0] = session.problem;
        canvas.createdAt = now();
        canvas.updatedAt = canvas.createdAt;
        session.canvas = canvas;
        m_sessionIdsByOpportunity[canvas.id] = session.id;
    }
    return *session.canvas;
}

Json TeamStore::opportunity(const Account& caller, const QString& sessionId) const
{
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    // A const read cannot create the canvas the way canvasOf does, so a session without one is
    // reported as not found.
    if (!session.canvas)
        throw ApiFailure(404, QStringLiteral("the session has no canvas yet"));
    Json json = canvasJson(session, *session.canvas);
    // The two last-edit fields appear only after updateCanvasField has set them; a canvas nobody
    // has edited is returned without them.
    if (session.canvas->lastEditedBy)
        json["last_edited_by"] = s(*session.canvas->lastEditedBy);
    if (session.canvas->lastEditedField)
        json["last_edited_field"] = s(*session.canvas->lastEditedField);
    return json;
}

// Writes one block of the canvas and records who changed which field last. A later write to the
// same field replaces the earlier one; the texts are not merged.
Json TeamStore::updateCanvasField(const Account& caller, const QString& sessionId, const QString& field,
                                  const QString& value)
{
    Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    const CanvasKey* key = canvasKeyOf(field);
    if (!key)
        throw ApiFailure(422, QStringLiteral("unknown canvas field \"%1\"").arg(field));
    checkLength(value, kMaxTextLength, "value");
    requireRunning(session);
    // Must be read before canvasOf, which creates a missing canvas; afterwards it would be false
    // in every case, and the event would say update for a new canvas.
    const bool created = !session.canvas;
    Canvas& canvas = canvasOf(session);
    // The distance of key from the start of kCanvasKeys is the block's index: the third key gives
    // 2 and so blocks[2]. The order of the keys and that of the blocks therefore have to match.
    canvas.blocks[static_cast<std::size_t>(key - kCanvasKeys.data())] = value;
    canvas.updatedAt = now();
    canvas.lastEditedBy = caller.id;
    canvas.lastEditedField = QString::fromLatin1(key->name);
    publishSession(session, "opportunities", created ? "insert" : "update",
                   Json{{"id", s(canvas.id)}, {"field", key->name}, {"user_id", s(caller.id)}});
    return canvasJson(session, canvas);
}

Json TeamStore::finishSession(const Account& caller, const QString& sessionId)
{
    Session& session = sessionOf(sessionId);
    requireSessionHost(session, caller, QStringLiteral("finish the session"));
    requireRunning(session);
    complete(session);
    // The canvas can be dereferenced without a test because complete creates it if it is missing.
    return canvasJson(session, *session.canvas);
}

// Ends the session for good: settles the decision, writes it to the canvas, stops the timer and
// releases the room. It does not check that the session is running; finishSession and advancePhase
// do so before calling it.
void TeamStore::complete(Session& session)
{
    // The team's decision: the one the final vote closed on, else the most
    // final votes so far; a tie decides nothing.
    std::optional<QString> decision = session.finalVote.decision;
    if (!decision) {
        const auto counts = finalCounts(session);
        int best = 0;
        for (const auto& [name, count] : counts)
            best = std::max(best, count);
        // Counts how many decisions share the highest count. Build 3 and test 1 give one leader,
        // so build is decided; build 2 and test 2 give two leaders, and the decision stays empty.
        // Without any final votes, counts is empty and best stays 0.
        const auto leaders = std::count_if(counts.begin(), counts.end(), [&](const auto& c) { return c.second == best; });
        if (best > 0 && leaders == 1)
            decision = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.second == best; })->first;
    }

    // Taken before canvasOf for the same reason as in updateCanvasField: it selects insert or
    // update for the event below.
    const bool created = !session.canvas;
    Canvas& canvas = canvasOf(session);
    canvas.decision = decision;
    canvas.updatedAt = now();
    session.phase = QStringLiteral("completed");
    session.finishedAt = now();
    session.timer = {};
    Room& room = roomOf(session.roomId);
    // Clearing the id alone would not allow a new session, since startSession also refuses a room
    // marked finished.
    room.runningSessionId.clear();
    room.status = QStringLiteral("finished");
    // The events follow once the session, canvas and room all hold their final state.
    publishSession(session, "sessions", "update");
    publishSession(session, "opportunities", created ? "insert" : "update", Json{{"id", s(canvas.id)}});
    publishRoom(room, "rooms", "update");
}

// ---------------------------------------------------------------- answers and reactions

Json TeamStore::answers(const Account& caller, const QString& sessionCardId) const
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionMember(*session, caller);
    Json list = Json::array();
    for (const Answer& answer : session->answers) {
        // Answers the caller may not read yet are left out without an error, so a short or empty
        // list does not mean that nobody has answered.
        if (answer.sessionCardId == card->id && mayRead(answer, caller))
            list.push_back(answerJson(answer));
    }
    return list;
}

// Keeps one answer per member and card: a second submission overwrites the text and type of the
// first and keeps its id and creation time. It is accepted only until the card is locked or
// revealed.
Json TeamStore::submitAnswer(const Account& caller, const QString& sessionCardId, const QString& content,
                             const QString& contentType)
{
    const auto [session, card] = cardOf(sessionCardId);
    const Member& member = requireSessionMember(*session, caller);
    if (!isPlayer(member.role))
        throw ApiFailure(403, QStringLiteral("observers cannot answer"));
    checkLength(content, kMaxTextLength, "content");
    checkIdLength(contentType, kMaxNameLength, "content_type");
    requireRunning(*session);
    if (card->isLocked || card->isRevealed)
        throw ApiFailure(409, QStringLiteral("answers to this card are locked"));

    auto existing = std::find_if(session->answers.begin(), session->answers.end(),
                                 [&, cardId = card->id](const Answer& answer) {
        return answer.sessionCardId == cardId && answer.userId == caller.id;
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
        // react receives only an answer id and finds the session through this map, so each new
        // answer needs its entry.
        m_sessionIdsByAnswer[answer.id] = session->id;
        // The iterator is taken again because push_back may have moved the vector's elements and
        // made the old one invalid.
        existing = session->answers.end() - 1;
    }
    existing->content = content;
    // An empty type is stored as "text", also when it replaces another type.
    existing->contentType = contentType.isEmpty() ? QStringLiteral("text") : contentType;
    // Who answered is not told: the answers stay anonymous until the reveal.
    publishSession(*session, "answers", created ? "insert" : "update",
                   Json{{"id", s(existing->id)}, {"session_card_id", s(card->id)}});
    return answerJson(*existing);
}

// Closes the card to further answers without showing them. The flag on the card is what makes
// submitAnswer refuse; the flags on the answers mark each one as locked too. Repeating the call
// changes nothing but publishes again.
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
    // A null id stands for all the answers of this card, so one event is enough however many there
    // are.
    publishSession(*session, "answers", "update", Json{{"id", nullptr}, {"session_card_id", s(card->id)}});
    return sessionCardJson(*card);
}

Json TeamStore::revealAnswers(const Account& caller, const QString& sessionCardId)
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionHost(*session, caller, QStringLiteral("reveal answers"));
    requireRunning(*session);
    // Revealing locks as well, so the host need not call lockAnswers first, and no answer can
    // change once it has been shown.
    card->isLocked = true;
    // A repeated reveal keeps the time of the first one.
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
    // Revealing the card in play opens its reveal; a card already past it stays where it is.
    static const std::array<QString, 4> kBeforeReveal{QStringLiteral("card_intro"), QStringLiteral("thinking"),
                                                      QStringLiteral("answering"), QStringLiteral("waiting")};
    // Both tests are needed. Revealing an earlier card, or the current one while it is already in
    // voting, marks the answers as revealed but must not pull the session back to the reveal.
    if (session->currentSessionCardId == card->id && contains(kBeforeReveal, session->phase)) {
        session->phase = QStringLiteral("reveal");
        publishSession(*session, "sessions", "update");
    }
    return sessionCardJson(*card);
}

Json TeamStore::reactions(const Account& caller, const QString& sessionCardId) const
{
    const auto [session, card] = cardOf(sessionCardId);
    requireSessionMember(*session, caller);
    Json list = Json::array();
    // No read check per reaction, unlike in answers: react accepts reactions only on revealed
    // answers.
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
    // Dereferenced without a test for end: submitAnswer adds an answer and its map entry together,
    // and redrawCard removes both.
    const Answer& answer = *std::find_if(session.answers.begin(), session.answers.end(),
                                         [&](const Answer& a) { return a.id == answerId; });
    // Trimmed first, so that a reaction of spaces counts as empty and surrounding spaces do not
    // use up the length limit.
    const QString text = reactionText.trimmed();
    if (text.isEmpty())
        throw ApiFailure(422, QStringLiteral("reaction is required"));
    checkLength(text, kMaxReactionLength, "reaction");
    requireRunning(session);
    if (!answer.isRevealed)
        throw ApiFailure(409, QStringLiteral("answer has not been revealed yet"));
    if (session.reactionsMuted)
        throw ApiFailure(403, QStringLiteral("reactions are muted in this session"));
    // Counts per member and per answer, whatever the text, so repeating the same reaction uses up
    // the allowance too.
    const auto mine = std::count_if(session.reactions.begin(), session.reactions.end(), [&](const Reaction& r) {
        return r.answerId == answer.id && r.userId == caller.id;
    });
    if (mine >= kMaxReactionsPerMember)
        throw ApiFailure(409, QStringLiteral("at most %1 reactions per member on one answer").arg(kMaxReactionsPerMember));

    Reaction reaction;
    reaction.id = newId();
    reaction.answerId = answer.id;
    // The card id is copied from the answer so that reactions can filter by card and redrawCard
    // can erase by card.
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

} // namespace devserver
