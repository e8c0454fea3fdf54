#pragma once
// How the play screens present the four solo modes.

#include "domain/models/deck_id.h"
#include "domain/models/solo_mode.h"

#include <QString>

#include <vector>

namespace qm {

struct SoloModeInfo {
    QString label;
    QString timeText;
    QString description;
    // Drawn on the mode's cover, bottom first; the last one tints the cover.
    std::vector<DeckId> coverDecks;
    bool recommended = false;

    DeckId tintDeck() const { return coverDecks.back(); }

    static const SoloModeInfo& of(SoloMode mode);
};

// The modes in the order they are offered.
inline constexpr SoloMode kSoloModes[] = {SoloMode::quickFlip, SoloMode::guidedSprint, SoloMode::deepSession,
                                          SoloMode::dailyThinking};

} // namespace qm
