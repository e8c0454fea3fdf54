/*
 * Derives new states from old ones and answers questions about a session from the stored fields. A
 * change goes through copyWith, which builds a fresh set of fields and leaves the original as it
 * was. The queries compute their results on demand from the session, the card, the members and the
 * notes, so there is no cached value to keep in step. The hash covers the same fields, with the
 * pinned ids taken without regard to order.
 */
#include "features/multiplayer/engine/team_game_state.h"

#include "features/multiplayer/engine/team_norms.h"

namespace qm {

namespace {

// An empty change means "leave it as it is", so emptying a field needs the flag. With 5 stored, no
// change keeps 5, and the flag gives nothing.
template <typename T>
std::optional<T> changedOptional(std::optional<T>&& change, const std::optional<T>& current, bool clear)
{
    // Clearing wins even if a new value was passed as well.
    if (clear)
        return std::nullopt;
    return change ? std::move(change) : current;
}

// For fields that always hold a value: there is nothing to clear, so an absent change keeps the
// current one.
template <typename T>
T changedValue(std::optional<T>&& change, const T& current)
{
    return change ? std::move(*change) : current;
}

// Folds the elements in one after another, so the order of the list matters. An empty list gives
// 0.
template <typename T>
std::size_t listHash(const QList<T>& list)
{
    std::size_t seed = static_cast<std::size_t>(list.size());
    for (const T& element : list)
        seed = hashCombine(seed, hashOf(element));
    return seed;
}

std::size_t setHash(const QSet<QString>& set)
{
    // A sum, so that the set's order does not count.
    std::size_t sum = static_cast<std::size_t>(set.size());
    // Equal sets may be walked in different orders; adding gives the same sum for "a, b" and "b,
    // a", where hashCombine might not.
    for (const QString& member : set)
        sum += hashOf(member);
    return sum;
}

std::size_t durationHash(const std::optional<std::chrono::milliseconds>& duration)
{
    // An absent duration hashes to 0, while one of 0 ms goes through hashCombine, so the two are
    // treated as different values.
    return duration ? hashCombine(1, hashOf(duration->count())) : 0;
}

} // namespace

TeamGameState::TeamGameState(QString sessionId, QString myUserId)
    : m_fields{.sessionId = std::move(sessionId), .myUserId = std::move(myUserId)}
{
}

// The changes are taken by value, so their contents can be moved into the new state.
TeamGameState TeamGameState::copyWith(Changes c) const
{
    // The session id has no change at all, and the session and the opportunity can be replaced but
    // not cleared. One flag may empty two fields: clearMyVote the vote and the final decision,
    // clearTimer the remaining and the total time. The paused flag is not touched by clearTimer.
    const Fields& f = m_fields;
    return TeamGameState(Fields{
        .sessionId = f.sessionId,
        .session = changedOptional(std::move(c.session), f.session, false),
        .members = changedValue(std::move(c.members), f.members),
        .sessionCards = changedValue(std::move(c.sessionCards), f.sessionCards),
        .card = changedOptional(std::move(c.card), f.card, c.clearCard),
        .myUserId = changedValue(std::move(c.myUserId), f.myUserId),
        .myAnswer = changedOptional(std::move(c.myAnswer), f.myAnswer, c.clearMyAnswer),
        .draftAnswer = changedValue(std::move(c.draftAnswer), f.draftAnswer),
        .pendingAnswer = changedOptional(std::move(c.pendingAnswer), f.pendingAnswer, c.clearPendingAnswer),
        .revealedAnswers = changedValue(std::move(c.revealedAnswers), f.revealedAnswers),
        .reactions = changedValue(std::move(c.reactions), f.reactions),
        .submittedCount = changedValue(std::move(c.submittedCount), f.submittedCount),
        .expectedCount = changedValue(std::move(c.expectedCount), f.expectedCount),
        .insightVote = changedValue(std::move(c.insightVote), f.insightVote),
        .finalVote = changedValue(std::move(c.finalVote), f.finalVote),
        .myVoteTargetId = changedOptional(std::move(c.myVoteTargetId), f.myVoteTargetId, c.clearMyVote),
        .myFinalDecision = changedOptional(std::move(c.myFinalDecision), f.myFinalDecision, c.clearMyVote),
        .pinnedAnswerIds = changedValue(std::move(c.pinnedAnswerIds), f.pinnedAnswerIds),
        .connection = changedValue(std::move(c.connection), f.connection),
        .timerRemaining = changedOptional(std::move(c.timerRemaining), f.timerRemaining, c.clearTimer),
        .timerTotal = changedOptional(std::move(c.timerTotal), f.timerTotal, c.clearTimer),
        .isTimerPaused = changedValue(std::move(c.isTimerPaused), f.isTimerPaused),
        .reactionsMuted = changedValue(std::move(c.reactionsMuted), f.reactionsMuted),
        .opportunity = changedOptional(std::move(c.opportunity), f.opportunity, false),
        .error = changedOptional(std::move(c.error), f.error, c.clearError),
        .isBusy = changedValue(std::move(c.isBusy), f.isBusy),
        .teamNotes = changedValue(std::move(c.teamNotes), f.teamNotes),
        .timerAdvisoryExpired = changedValue(std::move(c.timerAdvisoryExpired), f.timerAdvisoryExpired),
    });
}

// False until a session is loaded, so no host action or host step can begin before that.
bool TeamGameState::isHost() const
{
    return m_fields.session && m_fields.session->hostId() == m_fields.myUserId;
}

int TeamGameState::cardCount() const
{
    return m_fields.session ? static_cast<int>(m_fields.session->cardIds().size()) : 0;
}

bool TeamGameState::isLastCard() const
{
    const int count = cardCount();
    // Without any cards the comparison below would read 0 >= -1 and call the first round the last.
    if (count == 0)
        return false;
    const int round = m_fields.session ? m_fields.session->currentRound() : 0;
    // Rounds count from 0: of 3 cards, rounds 0 and 1 have a successor and round 2 is the last.
    return round >= count - 1;
}

bool TeamGameState::isLocked() const
{
    // Either is enough: the player's own answer is locked, or the card has been revealed, which
    // closes it even for someone who never answered.
    if (m_fields.myAnswer && m_fields.myAnswer->isLocked())
        return true;
    return m_fields.card && m_fields.card->isRevealed();
}

std::optional<TeamAnswer> TeamGameState::leadingIdea() const
{
    // Worked out from the revealed answers and their reactions, so it can change with each reload
    // that brings new reactions.
    return leadingAnswer(m_fields.revealedAnswers, m_fields.reactions);
}

std::optional<TeamNote> TeamGameState::dissent() const
{
    // A dissent note belongs to one card; with no card on the table there is none to show.
    if (!m_fields.card)
        return std::nullopt;
    return m_fields.teamNotes.dissentFor(m_fields.card->id());
}

std::optional<QString> TeamGameState::dissenterId() const
{
    if (!m_fields.card)
        return std::nullopt;
    // Whoever has written the dissent for this card is the dissenter. Only without such a note
    // does the designation by members and round decide.
    if (const auto note = dissent())
        return note->userId();
    return designatedDissenter(roomMembers(), m_fields.card->roundIndex());
}

bool TeamGameState::amDissenter() const
{
    const auto dissenter = dissenterId();
    // With no dissenter the result is false, not a match against an empty id.
    return dissenter && *dissenter == m_fields.myUserId;
}

TeamRoleMap TeamGameState::roles() const
{
    // The room's id is preferred as the seed, so sessions held in the same room share it. The
    // session's own id serves until the room is known.
    const bool hasRoom = m_fields.session && !m_fields.session->roomId().isEmpty();
    const QString& seed = hasRoom ? m_fields.session->roomId() : m_fields.sessionId;
    return effectiveRoles(m_fields.teamNotes.roles(), roomMembers(), seed);
}

// Strips the submitted flag from each member, because the team norms work on plain room members.
// The order is kept.
QList<RoomMember> TeamGameState::roomMembers() const
{
    QList<RoomMember> members;
    members.reserve(m_fields.members.size());
    for (const SessionMember& member : m_fields.members)
        members.append(member.member);
    return members;
}

// The lists and the pinned set are folded in separately through their own helpers. A field that
// takes part in equality may be left out here without harm, but one that does not must stay out,
// or equal states would hash differently.
std::size_t TeamGameState::hash() const
{
    const Fields& f = m_fields;
    std::size_t seed = hashValues(f.sessionId, f.session, f.card, f.myUserId, f.myAnswer, f.draftAnswer,
                                  f.pendingAnswer, f.submittedCount, f.expectedCount, f.insightVote,
                                  f.finalVote, f.myVoteTargetId, f.myFinalDecision, f.connection);
    seed = hashCombine(seed, listHash(f.members));
    seed = hashCombine(seed, listHash(f.sessionCards));
    seed = hashCombine(seed, listHash(f.revealedAnswers));
    seed = hashCombine(seed, listHash(f.reactions));
    seed = hashCombine(seed, setHash(f.pinnedAnswerIds));
    seed = hashCombine(seed, durationHash(f.timerRemaining));
    seed = hashCombine(seed, durationHash(f.timerTotal));
    return hashCombine(seed, hashValues(f.isTimerPaused, f.reactionsMuted, f.opportunity, f.error, f.isBusy,
                                        f.teamNotes, f.timerAdvisoryExpired));
}

} // namespace qm
