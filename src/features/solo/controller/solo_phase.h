#pragma once

#include "domain/models/enum_names.h"

namespace qm {

// The phases of the solo card loop. The phase is never stored: every load
// derives it again from the stored session.
enum class SoloPhase {
    cardIntro,  // dealt, not yet turned over
    thinking,   // turned over; the user reads and thinks
    answering,  // the answer input is open
    insight,    // the answer is recorded; an insight may follow
    next,       // the move to the next card is being stored
    finished,   // the session is completed
    error,      // the session cannot be played (see the state's error message)
};

template <>
struct EnumNames<SoloPhase> {
    static constexpr std::string_view typeName = "SoloPhase";
    static constexpr std::array<EnumEntry<SoloPhase>, 7> entries{{
        {SoloPhase::cardIntro, "cardIntro"},
        {SoloPhase::thinking, "thinking"},
        {SoloPhase::answering, "answering"},
        {SoloPhase::insight, "insight"},
        {SoloPhase::next, "next"},
        {SoloPhase::finished, "finished"},
        {SoloPhase::error, "error"},
    }};
};

// True while the current card shows its face: thinking, answering, insight, next.
constexpr bool isCardRevealed(SoloPhase phase)
{
    return phase == SoloPhase::thinking || phase == SoloPhase::answering || phase == SoloPhase::insight
        || phase == SoloPhase::next;
}

} // namespace qm
