// TeamGameEngine: the reload, and every derivation of the state from what
// the server holds.

#include "features/multiplayer/engine/team_game_engine.h"

#include "data/providers/remote_data_providers.h"
#include "features/multiplayer/engine/engine_errors.h"
#include "features/multiplayer/engine/team_game_engine_detail.h"
#include "features/multiplayer/engine/team_norms.h"

#include "qm/errors.h"

#include <QDebug>

#include <algorithm>

namespace qm {

using team_engine::cardIdOf;

namespace {

// Gives both branches of the choice in load() the same task type, so the result is awaited one way
// whether or not reactions were asked for.
QCoro::Task<QList<Reaction>> noReactions()
{
    co_return QList<Reaction>();
}

} // namespace

// Builds the next state on top of the one passed in: first the server's session state, then the
// votes, reactions and notes that depend on it, then the timer and the host step. Nothing is
// published here; the caller gets the state and the step together.
QCoro::Task<TeamGameEngine::Loaded> TeamGameEngine::load(TeamGameState from)
{
    auto self = keepAlive(this);
    // Remembered before the first wait. Each later comparison tells whether this load still
    // belongs to the engine's current generation.
    const std::uint64_t generation = m_generation;
    const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
    const std::optional<TeamSessionState> server = co_await repository->sessionState(m_sessionId);
    // An outdated load returns the state it was given and no step, so it has no effect on the
    // room, the cards or m_build.
    if (!isCurrent(generation))
        co_return Loaded{from, {}};
    const ConnState connection = m_channel ? m_channel->lastConnection() : from.connection();
    if (!server) {
        // The rest of the old state stays beside the error, and with no step the host's automatic
        // steps stop here.
        co_return Loaded{from.copyWith({.connection = connection, .error = TeamGameError::of(SessionMissingError())}), {}};
    }

    // Empty on the first load; once known, the id is carried from state to state.
    const QString userId = from.myUserId().isEmpty() ? currentUserId() : from.myUserId();
    const std::optional<SessionCard> card = server->currentCard();
    // The room id is known only from the session just read, so the room cannot be watched any
    // earlier.
    watchRoomOnce(server->session.roomId());
    registerCards(server->sessionCards);
    if (card && m_channel)
        m_channel->watchCard(card->id());

    // The server's list may hold answers to other cards. Those are left out here, so everything
    // derived below concerns the current card.
    QList<TeamAnswer> cardAnswers;
    if (card) {
        for (const TeamAnswer& answer : server->answers) {
            if (answer.sessionCardId() == card->id())
                cardAnswers.append(answer);
        }
    }
    // The player's own answer counts before it is revealed, the others' only after. An own answer
    // that is revealed lands in both.
    std::optional<TeamAnswer> mine;
    QList<TeamAnswer> revealed;
    for (const TeamAnswer& answer : cardAnswers) {
        if (answer.userId() == userId)
            mine = answer;
        if (answer.isRevealed())
            revealed.append(answer);
    }
    if (card)
        revealed = revealOrder(revealed, card->id());
    // The server holds the answer, so the submission is over. The test on pendingAnswer further
    // down relies on this.
    if (mine)
        m_build.submitting = false;

    std::optional<QString> myVote;
    std::optional<Decision> myFinal;
    for (const Vote& vote : server->votes) {
        if (vote.userId() != userId)
            continue;
        // An insight vote counts for the card it was cast on, so a vote on the previous card does
        // not show as one on this card. The final decision concerns the whole session and needs no
        // card.
        if (vote.type() == VoteType::insight && card && vote.sessionCardId() == card->id())
            myVote = vote.targetId();
        else if (vote.type() == VoteType::finalDecision)
            myFinal = fromWireName<Decision>(vote.targetId());
    }

    const SessionPhase phase = server->session.phase();
    // The secondary reads go out together (tasks start at once): a reload
    // waits for one round trip after the state's, not for one per read.
    // None of them fails: each falls back on its own.
    QCoro::Task<VoteOutcome> insightAsked = tally(phase, card, VoteType::insight, from.insightVote());
    // No card is passed, because the final vote is taken on the session as a whole.
    QCoro::Task<VoteOutcome> finalAsked = tally(phase, std::nullopt, VoteType::finalDecision, from.finalVote());
    // Before the reveal there are no visible answers to react to, so nothing is requested and the
    // list stays empty.
    const bool wantsReactions = card && card->isRevealed();
    QCoro::Task<QList<Reaction>> reactionsAsked = wantsReactions ? reactionsOrEmpty(card->id()) : noReactions();
    QCoro::Task<TeamNotes> notesAsked = teamNotesOr(from.teamNotes());
    // The order of the awaits does not matter for the time taken: all four tasks are already
    // running, and the slowest sets the wait.
    VoteOutcome insightVote = co_await std::move(insightAsked);
    VoteOutcome finalVote = co_await std::move(finalAsked);
    const QList<Reaction> reactions = co_await std::move(reactionsAsked);
    const TeamNotes notes = co_await std::move(notesAsked);
    // While a round is open the server shows who has voted, not the counts.
    // Only the ballots of members here count, as the server expects only
    // them; with nobody marked connected, the server expects everyone.
    QSet<QString> here;
    for (const RoomMember& member : server->members) {
        if (member.isConnected())
            here.insert(member.userId());
    }
    // With A and B connected and C gone, votes from all three count as 2. Insight ballots must
    // also be for the current card.
    const auto ballotsOf = [&](VoteType type) {
        return static_cast<int>(std::count_if(server->votes.cbegin(), server->votes.cend(), [&](const Vote& vote) {
            return vote.type() == type && (type != VoteType::insight || (card && vote.sessionCardId() == card->id()))
                   && (here.isEmpty() || here.contains(vote.userId()));
        }));
    };
    // tally() does not ask for insight counts during voting, so the number of ballots stands in.
    // Counts that did arrive are never replaced.
    if (phase == SessionPhase::voting && insightVote.counts().empty())
        insightVote = VoteOutcome::sealed(ballotsOf(VoteType::insight));
    if (phase == SessionPhase::finalVote && finalVote.counts().empty())
        finalVote = VoteOutcome::sealed(ballotsOf(VoteType::finalDecision));
    // The secondary reads were waits too, so the load may have become outdated since the first
    // check.
    if (!isCurrent(generation))
        co_return Loaded{from, {}};

    // Starting from the old fields keeps what the server does not send, such as the pinned
    // answers, the opportunity and the busy flag.
    TeamGameState::Fields next = from.fields();
    next.session = server->session;
    next.members = buildMembers(server->members, revealed, mine, userId);
    next.sessionCards = server->sessionCards;
    next.card = card;
    next.myUserId = userId;
    next.myAnswer = mine;
    // The pending answer survives just one case: a submission is under way and the server does not
    // show the answer yet. Dropping it then would make the player's text vanish until the next
    // reload.
    if (mine || !m_build.submitting)
        next.pendingAnswer.reset();
    next.revealedAnswers = revealed;
    next.reactions = reactions;
    next.submittedCount = server->submittedCount;
    next.expectedCount = server->expectedCount;
    next.insightVote = insightVote;
    next.finalVote = finalVote;
    next.myVoteTargetId = myVote;
    next.myFinalDecision = myFinal;
    next.reactionsMuted = server->reactionsMuted;
    next.teamNotes = notes;
    // Read again, because the connection may have changed during the waits.
    next.connection = m_channel ? m_channel->lastConnection() : from.connection();
    // A reload that got this far replaces the last failure, so an old error does not outlive it.
    next.error.reset();
    // A draft belongs to its card. Reloading the same card keeps what is being typed; another
    // card, or none, clears it.
    if (cardIdOf(from.card()) != cardIdOf(card))
        next.draftAnswer.clear();

    // The timer comes first, so that the host step is chosen from the finished state that is
    // returned with it.
    TeamGameState synced = syncTimer(TeamGameState(std::move(next)), server->timer);
    std::function<void()> step = driveSpine(synced);
    co_return Loaded{std::move(synced), std::move(step)};
}

// Marks who has submitted, from the revealed answers and the player's own. Before the reveal the
// others therefore read as not submitted, even where submittedCount already includes them.
QList<SessionMember> TeamGameEngine::buildMembers(const QList<RoomMember>& members, const QList<TeamAnswer>& revealed,
                                                  const std::optional<TeamAnswer>& mine, const QString& userId) const
{
    QSet<QString> submitted;
    for (const TeamAnswer& answer : revealed)
        submitted.insert(answer.userId());
    if (mine)
        submitted.insert(userId);
    QList<SessionMember> result;
    for (const RoomMember& member : members)
        result.append(SessionMember{member, submitted.contains(member.userId())});
    return result;
}

// The card and the previous outcome are taken by value, so the coroutine owns them while it waits.
QCoro::Task<VoteOutcome> TeamGameEngine::tally(SessionPhase phase, std::optional<SessionCard> card, VoteType type,
                                               VoteOutcome previous)
{
    bool wanted = false;
    // Insight counts are asked for once voting on the card is over, and only if there is a card to
    // ask about.
    if (type == VoteType::insight)
        wanted = card && (phase == SessionPhase::voteResult || phase == SessionPhase::canvasUpdate ||
                          phase == SessionPhase::nextCard);
    else if (type == VoteType::finalDecision)
        // Also while the final vote runs: the waiting count and the minority
        // box read it before the summary.
        wanted = phase == SessionPhase::finalVote || phase == SessionPhase::summary || phase == SessionPhase::completed;
    // Empty and not the previous outcome, so that one card's result does not carry over into the
    // next card's round.
    if (!wanted)
        co_return VoteOutcome::empty();
    try {
        const std::optional<QString> cardId = card ? std::optional<QString>(card->id()) : std::nullopt;
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        const std::map<QString, int> counts = co_await repository->voteTally(m_sessionId, cardId, type);
        co_return VoteOutcome::fromTally(counts);
    } catch (...) {
        // A failed read keeps the last known outcome and does not fail the reload.
        qDebug().noquote() << "load vote tally failed:" << qm::errorText(std::current_exception());
        co_return previous;
    }
}

QCoro::Task<QList<Reaction>> TeamGameEngine::reactionsOrEmpty(QString sessionCardId)
{
    // On failure the list becomes empty; unlike the votes and the notes, the earlier reactions are
    // not kept.
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        // Awaited inside the try block, because a failure surfaces at the await and must be caught
        // here.
        co_return co_await repository->reactions(sessionCardId);
    } catch (...) {
        qDebug().noquote() << "load reactions failed:" << qm::errorText(std::current_exception());
        co_return QList<Reaction>();
    }
}

QCoro::Task<TeamNotes> TeamGameEngine::teamNotesOr(TeamNotes previous)
{
    // Falling back to the previous notes keeps the roles and the dissent, which the state derives
    // from them, through a failed read.
    try {
        const std::shared_ptr<TeamSessionRepository> repository = sessionRepository();
        co_return co_await repository->teamNotes(m_sessionId);
    } catch (...) {
        qDebug().noquote() << "load team notes failed:" << qm::errorText(std::current_exception());
        co_return previous;
    }
}

} // namespace qm
