// TeamStore: votes, the final decision and pinned insights.

#include "team_store.h"

#include "team_store_rules.h"

#include <algorithm>

namespace devserver {

using namespace detail;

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

} // namespace devserver
