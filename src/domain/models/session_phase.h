/*
 * Defines the phases of a team session and ties each to its text names, so that code converting
 * enums can look them up in one table.
 */
#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The fifteen phases of a team session, positions 0 to 14.
enum class SessionPhase {
    // The order sets the positions: idle is 0, voting 8 and completed 14. A phase inserted in the
    // middle shifts every later one.
    idle, lobby, problemSetup, cardIntro, thinking, answering, waiting, reveal,
    voting, voteResult, canvasUpdate, nextCard, finalVote, summary, completed
};

template <>
struct EnumNames<SessionPhase> {
    static constexpr std::string_view typeName = "SessionPhase";
    // Phases of more than one word carry a second, snake_case spelling, such as "card_intro"
    // beside "cardIntro"; single-word phases need just one.
    static constexpr std::array<EnumEntry<SessionPhase>, 15> entries{{
        {SessionPhase::idle, "idle"},
        {SessionPhase::lobby, "lobby"},
        {SessionPhase::problemSetup, "problemSetup", "problem_setup"},
        {SessionPhase::cardIntro, "cardIntro", "card_intro"},
        {SessionPhase::thinking, "thinking"},
        {SessionPhase::answering, "answering"},
        {SessionPhase::waiting, "waiting"},
        {SessionPhase::reveal, "reveal"},
        {SessionPhase::voting, "voting"},
        {SessionPhase::voteResult, "voteResult", "vote_result"},
        {SessionPhase::canvasUpdate, "canvasUpdate", "canvas_update"},
        {SessionPhase::nextCard, "nextCard", "next_card"},
        {SessionPhase::finalVote, "finalVote", "final_vote"},
        {SessionPhase::summary, "summary"},
        {SessionPhase::completed, "completed"},
    }};
};

} // namespace qm
