#pragma once

#include "features/solo/controller/solo_game_state.h"

#include <QScrollArea>

class QVBoxLayout;

namespace qm {

class AnswerGuidance;

// The wide layout's panel beside the card in every phase but answering and
// insight, for one card: it scrolls, and shows the deck's entrance (on the
// first card of a deck) in card intro and the deck's answer guidance in
// thinking; nothing in any other phase. It follows the card's phases
// instead of being made again for each, and one made in card intro builds
// the guidance, hidden, once the screen is idle after its first paint: the
// flip then only shows it. Building it was the slow part of the press, as
// the first one of a run loads fonts no earlier view has used.
//
// Key: wide_intro_panel.
class WideIntroPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit WideIntroPanel(const SoloGameState& state, QWidget* parent = nullptr);

    // Shows what the state's phase shows; the state is of the same card.
    void showPhase(const SoloGameState& state);

    // The parts as built so far, shown or not (tests); null when not built.
    QWidget* entrance() const { return m_entrance; }
    AnswerGuidance* guidance() const { return m_guidance; }

private:
    // At rest in card intro, after the first paint: builds the guidance.
    void prepare();
    void buildGuidance();

    std::optional<DeckId> m_deck;
    SoloPhase m_phase;
    QVBoxLayout* m_column;
    QWidget* m_entrance = nullptr;
    bool m_entranceBuilt = false;
    AnswerGuidance* m_guidance = nullptr;
};

} // namespace qm
