/*
 * Derives the permitted moves from one table of ordinary successors plus the host's shortcuts.
 * allowedFrom() collects both into a list, and canAdvanceTo() only searches that list, so a rule
 * added there applies to both.
 */
#include "features/multiplayer/engine/session_phase_machine.h"

#include <algorithm>
#include <optional>

namespace qm {

namespace {

std::optional<SessionPhase> successor(SessionPhase phase, bool moreCards)
{
    using P = SessionPhase;
    switch (phase) {
    case P::idle: return P::lobby;
    case P::lobby: return P::problemSetup;
    case P::problemSetup: return P::cardIntro;
    case P::cardIntro: return P::thinking;
    case P::thinking: return P::answering;
    case P::answering: return P::waiting;
    case P::waiting: return P::reveal;
    case P::reveal: return P::voting;
    case P::voting: return P::voteResult;
    case P::voteResult: return P::canvasUpdate;
    case P::canvasUpdate: return P::nextCard;
    // The only phase whose successor depends on moreCards: it either loops back for another card
    // or leaves the card cycle.
    case P::nextCard: return moreCards ? P::cardIntro : P::finalVote;
    case P::finalVote: return P::summary;
    case P::summary: return P::completed;
    case P::completed: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::vector<SessionPhase> SessionPhaseMachine::allowedFrom(SessionPhase from, bool moreCards)
{
    using P = SessionPhase;
    std::vector<SessionPhase> allowed;
    const auto add = [&](SessionPhase phase) {
        // Several rules may offer the same phase; the first one keeps its place. From nextCard
        // without more cards the result is finalVote, completed, cardIntro.
        if (std::find(allowed.begin(), allowed.end(), phase) == allowed.end())
            allowed.push_back(phase);
    };
    // This return also protects the dereference below, as completed is the one listed phase
    // without a successor.
    if (from == P::completed)
        return allowed;
    add(*successor(from, moreCards));
    add(P::completed);
    if (hasCard(from)) {
        add(P::canvasUpdate);
        add(P::nextCard);
    }
    if (from == P::thinking || from == P::answering)
        add(P::reveal);
    if (hasCard(from) || from == P::nextCard)
        add(P::finalVote);
    if (from == P::nextCard)
        add(P::cardIntro);
    if (from == P::lobby)
        add(P::problemSetup);
    if (from == P::problemSetup)
        add(P::lobby);
    // The card shortcuts offer canvasUpdate even from canvasUpdate itself, so the starting phase
    // is taken out at the end.
    std::erase(allowed, from);
    return allowed;
}

bool SessionPhaseMachine::canAdvanceTo(SessionPhase from, SessionPhase target, bool moreCards)
{
    const std::vector<SessionPhase> allowed = allowedFrom(from, moreCards);
    return std::find(allowed.begin(), allowed.end(), target) != allowed.end();
}

bool SessionPhaseMachine::hasCard(SessionPhase phase)
{
    // Relies on the enum declaring the card phases in one unbroken run; a phase inserted between
    // them would count as having a card.
    return phase >= SessionPhase::cardIntro && phase <= SessionPhase::canvasUpdate;
}

} // namespace qm
