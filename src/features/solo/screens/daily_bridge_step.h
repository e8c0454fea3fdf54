#pragma once

#include "domain/models/thinking_card.h"

#include <QWidget>

namespace qm {

class DailyCardScreen;
class GrowingTextField;
class KitButton;
class ValidationLine;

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

} // namespace qm
