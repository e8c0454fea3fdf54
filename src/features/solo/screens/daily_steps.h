#pragma once
// The daily's bridge step and its done view, and the later button that the
// bridge and decision steps share.

#include "domain/models/deck_id.h"
#include "domain/models/thinking_card.h"
#include "features/retrieval/daily_decision.h"

#include "qm/time.h"

#include <QWidget>

#include <functional>

namespace qm {

class DailyCardScreen;
class GrowingTextField;
class KitButton;
class ValidationLine;

// "ทำทีหลัง · เก็บที่เขียนไว้" (key daily_later): keeps what is written as
// a daily draft and goes home.
KitButton* dailyLaterButton(DailyCardScreen& screen);

// The card's principle, carried over to another topic in one line. After a
// nudged answer, and on the first two un-nudged answers of a deck in a row,
// the user's own answer and a worked example come first.
//
// Keys: daily_bridge_step, daily_own_answer, daily_bridge_principle,
// daily_bridge_input, daily_error, daily_bridge_save, daily_later.
class DailyBridgeStep : public QWidget {
    Q_OBJECT
public:
    DailyBridgeStep(DailyCardScreen& screen, const ThinkingCard& card, QWidget* parent = nullptr);

private:
    void refresh();
    void rebuild();

    DailyCardScreen& m_screen;
    ThinkingCard m_card;
    QWidget* m_column = nullptr;
    bool m_withExample = false;
    GrowingTextField* m_field = nullptr;
    ValidationLine* m_error = nullptr;
    KitButton* m_save = nullptr;
    KitButton* m_later = nullptr;
};

// The deck's cover with a round check stamp over its top-right corner: the
// done view's picture while the animation loads or when it cannot.
class StampedCard : public QWidget {
    Q_OBJECT
public:
    explicit StampedCard(DeckId deck, QWidget* parent = nullptr);
    DeckId deck() const { return m_deck; }
    QSize sizeHint() const override;

private:
    DeckId m_deck;
};

// The end of the daily: the success animation, "Nice thinking.", the
// decision's line, when it comes back (keep with a due date, park with a
// reopen date), and DONE (home).
//
// Keys: daily_done, daily_done_line, daily_recurrence, daily_done_button.
class DailyDoneView : public QWidget {
    Q_OBJECT
public:
    DailyDoneView(DailyCardScreen& screen, const ThinkingCard& card, QWidget* parent = nullptr);

    // The line under the title for the decision.
    static QString decisionLine(DailyDecision decision);
    // The line saying when the idea comes back; none for kill and without a date.
    static std::optional<QString> recurrence(DailyDecision decision, const DailyClosure& closure,
                                             const qm::Instant& now);
};

} // namespace qm
