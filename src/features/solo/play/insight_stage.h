#pragma once

#include "features/solo/controller/solo_game_state.h"

#include <QScrollArea>
#include <QString>

#include <optional>

namespace qm {

class CardPlayScreen;
class GrowingTextField;
class KitButton;
class PlaySlot;

// The stage after the answer is sent: it quotes the answer and asks for the
// one insight worth keeping, with the facilitator's follow-up and a worked
// example while the user still needs one. It reads the screen's view state
// and changes it through the screen; it keeps no copy of its own.
//
// Keys: insight_stage, insight_answer_quote, insight_field, insight_save,
// insight_pin; basis_summary, deck_worked_example, anchor_offer and
// canvas_fill_strip of their views.
class InsightStage : public QScrollArea {
    Q_OBJECT
public:
    InsightStage(CardPlayScreen& screen, const SoloGameState& state, const ThinkingCard& card,
                 QWidget* parent = nullptr);

    const ThinkingCard& card() const { return m_card; }
    // Follows the state and the screen's view state: the worked example, the
    // pin and the insight text.
    void refresh(const SoloGameState& state);

    GrowingTextField* field() const { return m_field; }
    KitButton* pinButton() const { return m_pin; }

private:
    CardPlayScreen* m_screen;
    ThinkingCard m_card;
    PlaySlot* m_exampleSlot = nullptr;
    std::optional<QString> m_exampleShown;
    PlaySlot* m_threadSlot = nullptr;
    std::optional<QString> m_threadShown;
    GrowingTextField* m_field = nullptr;
    KitButton* m_pin = nullptr;
    std::optional<bool> m_pinnedShown;
};

} // namespace qm
