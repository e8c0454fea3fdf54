#pragma once
// The stage of a flipped card while the user writes the answer: the card's
// header and question, the deck's guidance and the card's own answer input,
// the basis tag on build and prove cards and the evidence nudge; its actions
// (BACK, DONE and, for an empty answer, SKIP) sit at the foot. It reads the
// screen's view state and changes it through the screen; it keeps no copy
// of its own.

#include "features/solo/controller/solo_game_state.h"

#include <QScrollArea>
#include <QString>

#include <optional>

namespace qm {

class AdvisoryTimer;
class AnswerInput;
class BasisTag;
class CardPlayScreen;
class PlaySlot;

// Keys: answer_stage, answer_card_header, answer_timer, answer_question,
// answer_guidance; the answer input's own keys.
class AnsweringStage : public QScrollArea {
    Q_OBJECT
public:
    AnsweringStage(CardPlayScreen& screen, const SoloGameState& state, const ThinkingCard& card,
                   QWidget* parent = nullptr);

    const ThinkingCard& card() const { return m_card; }
    // Follows the screen's view state: focus, basis and nudge.
    void refresh(const SoloGameState& state);
    void focusAnswerField();

    AnswerInput* input() const { return m_input; }
    AdvisoryTimer* timer() const { return m_timer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CardPlayScreen* m_screen;
    ThinkingCard m_card;
    AdvisoryTimer* m_timer = nullptr;
    QWidget* m_quiet = nullptr; // previous answer and guidance
    QWidget* m_note = nullptr;  // the one-insight note
    AnswerInput* m_input = nullptr;
    BasisTag* m_basis = nullptr;
    PlaySlot* m_nudgeSlot = nullptr;
    std::optional<QString> m_nudgeShown;
};

// The blocker line (with SKIP for an empty answer), then BACK and DONE.
//
// Keys: answer_actions, done_blocker, answer_skip, answer_back, answer_done.
QWidget* buildAnsweringActions(CardPlayScreen& screen, const std::optional<QString>& blocker, bool showSkip);

} // namespace qm
