// TeamStore: votes, the final decision and pinned insights.

#include "team_store.h"

#include "team_store_rules.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace devserver {

using namespace detail;

// Handles all vote types in one place. It first checks that the request makes sense in itself,
// then that the session is running and the matching round is open, and only then stores the vote.
// Storing it may close the round at once.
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
    checkIdLength(targetId, kMaxIdLength, "target_id");
    const bool final = voteType == QLatin1String("final_decision");
    if (final && sessionCardId)
        throw ApiFailure(422, QStringLiteral("a final vote is one per member for the whole session: send it without session_card_id"));
    if (sessionCardId) {
        const auto [cardSession, card] = cardOf(*sessionCardId);
        // Compares addresses, which works because both point to the stored session. A card of
        // another session gets the same answer as one that does not exist.
        if (cardSession != &session)
            throw ApiFailure(404, QStringLiteral("session card not found"));
    }
    if (voteType == QLatin1String("insight")) {
        if (!sessionCardId)
            throw ApiFailure(422, QStringLiteral("session_card_id is required for insight votes"));
        // The target of an insight vote is an answer id, and the answer must belong to the very
        // card named in the request.
        const auto answer = std::find_if(session.answers.begin(), session.answers.end(), [&](const Answer& a) {
            return a.id == targetId && a.sessionCardId == *sessionCardId;
        });
        if (answer == session.answers.end())
            throw ApiFailure(404, QStringLiteral("answer not found"));
        if (!answer->isRevealed)
            throw ApiFailure(409, QStringLiteral("answer has not been revealed yet"));
    }
    if (final && !contains(kDecisions, targetId))
        throw ApiFailure(422, QStringLiteral("decision must be one of build, test, park, kill"));
    const bool canvasField = voteType == QLatin1String("canvas_field");
    if (canvasField && !canvasKeyOf(targetId))
        throw ApiFailure(422, QStringLiteral("unknown canvas field \"%1\"").arg(targetId));
    requireRunning(session);
    if (canvasField && session.phase != QLatin1String("canvas_update"))
        throw ApiFailure(409, QStringLiteral("the canvas vote is open only while the canvas is updated"));
    // Compares two optionals. sessionCardId is known to be set for an insight vote, so having no
    // current card also counts as a mismatch.
    if (voteType == QLatin1String("insight")
        && (session.phase != QLatin1String("voting") || session.currentSessionCardId != sessionCardId))
        throw ApiFailure(409, QStringLiteral("the insight vote is open only for the card in play, while it is voting"));
    if (final) {
        const FinalVote& round = session.finalVote;
        if (session.phase != QLatin1String("final_vote"))
            throw ApiFailure(409, QStringLiteral("the final vote is not open"));
        // While the tie stands, the phase is still final_vote, so the phase check above does not
        // keep votes out; this one does, until advancePhase starts round 2.
        if (round.tied)
            throw ApiFailure(409, QStringLiteral("the vote ended in a tie; the host ends the vote again to run a re-vote"));
        // After a tie between build and test, options holds just these two, so a re-vote for park
        // is refused although it is a known decision.
        if (round.round == 2 && std::find(round.options.begin(), round.options.end(), targetId) == round.options.end())
            throw ApiFailure(422, QStringLiteral("the re-vote is between %1 only").arg(QStringList(round.options.begin(), round.options.end()).join(QStringLiteral(", "))));
    }

    // One vote per player, kind and card (the final vote: per session):
    // voting again moves the vote.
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
        // Taken again because push_back may have invalidated the earlier iterator.
        existing = session.votes.end() - 1;
    }
    existing->targetId = targetId;
    // Moving a vote renews its time as well; only the id, voter, type and card stay.
    existing->createdAt = now();
    Json extra{{"id", s(existing->id)}, {"vote_type", s(voteType)}};
    if (sessionCardId)
        extra["session_card_id"] = s(*sessionCardId);
    publishSession(session, "votes", created ? "insert" : "update", std::move(extra));
    // The reply describes the stored vote and not the session, so a round closed on the next line
    // reaches clients through the published events.
    const Json reply = voteJson(*existing);
    settleRounds(session);
    return reply;
}

// Closes the open round once every expected voter has voted: the insight vote moves to
// vote_result, the final vote goes to closeFinalRound. In other phases it does nothing, so it can
// be called after any vote or phase change.
void TeamStore::settleRounds(Session& session)
{
    const std::set<QString> expected = expectedVoters(session);
    // Without this return, an empty expected set would count as fully included and close a round
    // for which nobody is present.
    if (expected.empty())
        return;
    const auto everyone = [&](const QString& type, const std::optional<QString>& cardId) {
        std::set<QString> voters;
        for (const Vote& vote : session.votes) {
            if (vote.type == type && vote.sessionCardId == cardId)
                voters.insert(vote.userId);
        }
        // std::includes needs both ranges sorted, which std::set provides. Extra voters do no
        // harm: expected A and B with votes from A, B and C is complete, but with votes from A
        // alone it is not.
        return std::includes(voters.begin(), voters.end(), expected.begin(), expected.end());
    };
    if (session.phase == QLatin1String("voting") && session.currentSessionCardId
        && everyone(QStringLiteral("insight"), session.currentSessionCardId)) {
        session.phase = QStringLiteral("vote_result");
        publishSession(session, "sessions", "update");
    } else if (session.phase == QLatin1String("final_vote") && !session.finalVote.tied
               && everyone(QStringLiteral("final_decision"), std::nullopt)) {
        closeFinalRound(session);
    }
}

// Lists the decisions with at least one vote, in the order of kDecisions. No votes gives an empty
// list, which closeFinalRound and complete rely on to tell "no votes" from a tie. Votes count even
// if their voter is no longer expected.
std::vector<std::pair<QString, int>> TeamStore::finalCounts(const Session& session) const
{
    std::vector<std::pair<QString, int>> counts;
    for (const QString& decision : kDecisions) {
        const auto count = std::count_if(session.votes.begin(), session.votes.end(), [&](const Vote& vote) {
            return vote.type == QLatin1String("final_decision") && vote.targetId == decision;
        });
        if (count > 0)
            counts.emplace_back(decision, static_cast<int>(count));
    }
    return counts;
}

std::optional<QString> TeamStore::ownerOf(const Session& session) const
{
    const Room& room = roomOf(session.roomId);
    // The holder of the first role, if still a member of the room; otherwise the session's host
    // stands in.
    const auto& owner = room.roles[0];
    if (owner && memberOf(room, *owner))
        return owner;
    return session.hostId;
}

// Decides what the counts mean. One leader wins in either round. No votes in round 1 ends without
// a decision, and a tie there waits for a re-vote. In round 2 a tie or no votes leads to park, so
// there is no third round.
void TeamStore::closeFinalRound(Session& session)
{
    FinalVote& vote = session.finalVote;
    const auto counts = finalCounts(session);
    int best = 0;
    for (const auto& [name, count] : counts)
        best = std::max(best, count);
    std::vector<QString> leaders;
    for (const auto& [name, count] : counts) {
        if (count == best)
            leaders.push_back(name);
    }
    // Build 2, test 1 gives the single leader build. With no votes, leaders is empty, and round 1
    // then settles on no decision.
    if (leaders.size() == 1 || (leaders.empty() && vote.round == 1)) {
        settleDecision(session, leaders.empty() ? std::nullopt : std::optional<QString>(leaders.front()));
        return;
    }
    if (vote.round == 1) {
        // A tie decides nothing: the round stays closed until the host ends
        // the vote again, which starts the re-vote between the leaders.
        vote.tied = true;
        // submitVote limits the re-vote to these options. The counts are saved beside them because
        // advancePhase deletes the first round's votes.
        vote.options = leaders;
        vote.firstRound = counts;
        publishSession(session, "team_notes", "update", Json{{"id", nullptr}, {"part", "final_runoff"}});
        return;
    }
    // The re-vote tied too (or ended without a vote): the idea is parked,
    // owned by the team's owner.
    vote.forcedPark = true;
    // Both fields are set before the events go out, so that a client reading the session on the
    // first event finds them.
    vote.parkOwnerId = ownerOf(session);
    publishSession(session, "team_notes", "update", Json{{"id", nullptr}, {"part", "final_runoff"}});
    settleDecision(session, QStringLiteral("park"));
}

void TeamStore::settleDecision(Session& session, const std::optional<QString>& decision)
{
    session.finalVote.decision = decision;
    // Without a decision the canvas is left alone, and no canvas event is sent.
    if (decision) {
        Canvas& canvas = canvasOf(session);
        canvas.decision = decision;
        canvas.updatedAt = now();
        publishSession(session, "opportunities", "update", Json{{"id", s(canvas.id)}});
    }
    // Leaving final_vote is what closes the vote, as submitVote accepts final votes only in that
    // phase.
    session.phase = QStringLiteral("summary");
    publishSession(session, "sessions", "update");
}

Json TeamStore::submitFinalVote(const Account& caller, const QString& sessionId, const QString& decision)
{
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    if (!contains(kDecisions, decision))
        throw ApiFailure(422, QStringLiteral("decision must be one of build, test, park, kill"));
    // submitVote does the rest, including the role and phase checks. The card id is left empty
    // because a final vote with one is refused.
    return submitVote(caller, sessionId, std::nullopt, decision, QStringLiteral("final_decision"));
}

Json TeamStore::voteTally(const Account& caller, const QString& sessionId, const QString& voteType,
                          const std::optional<QString>& sessionCardId) const
{
    const Session& session = sessionOf(sessionId);
    requireSessionMember(session, caller);
    if (!contains(kVoteTypes, voteType))
        throw ApiFailure(422, QStringLiteral("unknown vote_type \"%1\"").arg(voteType));
    // Counts by option only of rounds that have closed: an open round's
    // ballots stay their voters' own.
    Json tally = Json::object();
    for (const Vote& vote : session.votes) {
        // Without a card id, votes of this type are added up over all cards; with one, only that
        // card counts. Sealed votes are skipped, so an open round looks the same as one without
        // votes.
        if (vote.type != voteType || (sessionCardId && vote.sessionCardId != sessionCardId) || isSealed(session, vote))
            continue;
        const std::string key = s(vote.targetId);
        // A target seen for the first time starts from 0, so two votes for build and one for kill
        // give build 2 and kill 1, and options without votes do not appear.
        tally[key] = tally.value(key, 0) + 1;
    }
    return tally;
}

// Turns an answer into a team note. Any member may pin what they can read, and an answer is pinned
// at most once per session.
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
    // Pinning again returns the existing note, still under the name of whoever pinned it first,
    // and publishes nothing.
    if (pinned != session.notes.end())
        return noteJson(session, *pinned);
    Note note;
    note.id = newId();
    note.answerId = answer->id;
    note.sessionCardId = answer->sessionCardId;
    // The note carries its own copy of the text and card id, so it can be shown without looking up
    // the answer.
    note.content = answer->content;
    note.pinnedBy = caller.id;
    note.createdAt = now();
    session.notes.push_back(note);
    publishSession(session, "team_notes", "insert", Json{{"id", s(note.id)}, {"answer_id", s(answerId)}});
    return noteJson(session, note);
}

} // namespace devserver
