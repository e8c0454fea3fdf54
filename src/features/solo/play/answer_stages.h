#pragma once
// The two stages of a flipped card on the card play screen. The answering
// stage shows the card's header and question, the deck's guidance and the
// card's own answer input, the basis tag on build and prove cards and the
// evidence nudge; its actions (BACK, DONE and, for an empty answer, SKIP)
// sit at the foot. The insight stage quotes the sent answer and asks for the
// one insight worth keeping, with the facilitator's follow-up and a worked
// example while the user still needs one. Both read the screen's view state
// and change it through the screen; neither keeps a copy of its own.

#include "features/solo/controller/solo_game_state.h"

#include "qm/state.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <optional>

namespace qm {

class AdvisoryTimer;
class AnswerInput;
class BasisTag;
class CardPlayScreen;
class FacilitatorPanel;
class GrowingTextField;
class KitButton;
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

// Shows the facilitator's follow-up for the card in play, and only for it.
//
// Key: facilitator_section.
class FacilitatorSection : public QWidget {
    Q_OBJECT
public:
    FacilitatorSection(CardPlayScreen& screen, QString cardId, QWidget* parent = nullptr);

    FacilitatorPanel* panel() const { return m_panel; }

private:
    void render(qm::WidgetRef& ref);

    CardPlayScreen* m_screen;
    QString m_cardId;
    FacilitatorPanel* m_panel = nullptr;
    qm::WidgetRef m_ref; // last: its subscriptions end first
};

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
