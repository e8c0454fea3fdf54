#pragma once

#include "features/solo/controller/solo_game_state.h"

#include <QString>
#include <QWidget>

namespace qm {

class CardPlayScreen;

// The top of the card play screen: the exit button, the progress and the
// canvas button, then the deck arc, the problem spine and (in a guided
// sprint) the lens line.
//
// Keys: play_top_bar, play_exit, play_progress, play_progress_count,
// play_progress_tagline.
class PlayTopBar : public QWidget {
    Q_OBJECT
public:
    PlayTopBar(CardPlayScreen& screen, const SoloGameState& state, QWidget* lensLine = nullptr,
               QWidget* parent = nullptr);

    // "Card 2 of 6. THINK: Where can AI actually help."
    static QString progressLabel(const SoloGameState& state);
    // The 1-based position shown, over the number of dealt cards.
    static int shownIndex(const SoloGameState& state);
};

} // namespace qm
