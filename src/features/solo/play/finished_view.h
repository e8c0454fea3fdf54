#pragma once

#include "features/solo/controller/solo_game_state.h"

#include <QString>
#include <QWidget>

namespace qm {

class CardPlayScreen;

// A completed session: its counts, SEE THE SUMMARY and OPEN THE CANVAS.
//
// Keys: play_finished, finished_counts, finished_summary, finished_canvas.
class FinishedView : public QWidget {
    Q_OBJECT
public:
    FinishedView(CardPlayScreen& screen, const SoloGameState& state, QWidget* parent = nullptr);

    // "3 of 5 cards answered · 2 insights kept"
    static QString countsLine(const SoloGameState& state);
};

} // namespace qm
