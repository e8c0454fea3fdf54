#pragma once

#include "domain/models/deck_id.h"
#include "features/solo/closeout/close_out_step_view.h"

#include <QWidget>

namespace qm {

class GrowingTextField;
class KitText;
class CloseOutFlow;
class ValidationLine;

// The bridge step: the principle the session exercised most (by the deck
// with the most answered cards) and one line carrying it to a real situation
// elsewhere. The line and its error live in the close-out's state.
class BridgeStep : public CloseOutStepView {
    Q_OBJECT
public:
    BridgeStep(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent = nullptr);

    DeckId deck() const { return m_deck; }
    void render(const CloseOutState& state) override;

private:
    DeckId m_deck = DeckId::think;
    KitText* m_caption = nullptr;
    KitText* m_principle = nullptr;
    GrowingTextField* m_field = nullptr;
    ValidationLine* m_error = nullptr;
};

} // namespace qm
