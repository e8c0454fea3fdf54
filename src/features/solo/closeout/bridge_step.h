#pragma once

#include "domain/models/deck_id.h"

#include <QCoroTask>
#include <QWidget>

namespace qm {

class GrowingTextField;
class KitText;
class SummaryScreen;
class ValidationLine;

// The bridge step: the principle the session exercised most (by the deck
// with the most answered cards) and one line carrying it to a real situation
// elsewhere. The line and its error live in the screen.
class BridgeStep : public QWidget {
    Q_OBJECT
public:
    explicit BridgeStep(SummaryScreen& screen, QWidget* parent = nullptr);

    DeckId deck() const { return m_deck; }

    // Checks the line, stores it as the session's bridge record, finishes the
    // close draft when no prompt input is missing, then opens the summary.
    static QCoro::Task<> save(SummaryScreen& screen, DeckId deck);

private:
    void sync();

    SummaryScreen& m_screen;
    DeckId m_deck = DeckId::think;
    KitText* m_caption = nullptr;
    KitText* m_principle = nullptr;
    GrowingTextField* m_field = nullptr;
    ValidationLine* m_error = nullptr;
};

} // namespace qm
