#pragma once

#include "features/solo/controller/solo_game_state.h"

class QWidget;

namespace qm {

// The entering-a-deck banner and the hand-off from the deck just left, as
// the compact entrance block and the wide intro panel show them; null when
// the card does not open a deck.
QWidget* buildDeckEntrance(const SoloGameState& state);

} // namespace qm
