#pragma once

#include "features/solo/closeout/stepper_page.h"

namespace qm {

class KitText;
class PercentSlider;
class CloseOutFlow;

// How sure the player is, 0 to 100 in tens (key "confidence_slider"). An
// untouched slider rests at 50 while the value (key "confidence_value")
// reads "—" and the page still refuses to go on; the first move counts,
// wherever it lands.
class ConfidencePage : public StepperPage {
    Q_OBJECT
public:
    ConfidencePage(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent = nullptr);

    PercentSlider* slider() const { return m_slider; }
    KitText* valueText() const { return m_value; }
    void sync(const CloseOutState& state) override;

private:
    KitText* m_value = nullptr;
    PercentSlider* m_slider = nullptr;
};

} // namespace qm
