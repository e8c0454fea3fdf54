#pragma once

#include "features/solo/controller/solo_game_state.h"

#include <QString>

class QWidget;

namespace qm {

class CardPlayScreen;

// The phase buttons at the foot of the card play screen (nothing in phase
// next, or while the answering stage brings its own).
//
// Keys: play_actions, play_flip, play_skip, play_write, play_next.
QWidget* buildBottomActions(CardPlayScreen& screen, const SoloGameState& state);

// "FLIP THE CARD", or "BREAK THE RULES" for a wild card after its deck's first.
QString flipLabel(const SoloGameState& state);

} // namespace qm
