#pragma once

#include "domain/models/deck_id.h"

#include <QWidget>

namespace qm {

class GrowingTextField;
class KitText;
class CloseOutFlow;
class ValidationLine;

// The bridge step: the principle the session exercised most (by the deck
// with the most answered cards) and one line carrying it to a real situation
// elsewhere. The line and its error live in the flow.
class BridgeStep : public QWidget {
    Q_OBJECT
public:
    explicit BridgeStep(CloseOutFlow& flow, QWidget* parent = nullptr);

    DeckId deck() const { return m_deck; }

private:
    void sync();

    CloseOutFlow& m_flow;
    DeckId m_deck = DeckId::think;
    KitText* m_caption = nullptr;
    KitText* m_principle = nullptr;
    GrowingTextField* m_field = nullptr;
    ValidationLine* m_error = nullptr;
};

} // namespace qm
