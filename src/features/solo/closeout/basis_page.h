#pragma once

#include "features/solo/closeout/stepper_page.h"

namespace qm {

class SegmentedButton;
class CloseOutFlow;

// What the confidence rests on: a fact observed (key "basis_fact") or an
// assumption (key "basis_assumption"). Pressing the chosen one again
// unchooses it, so the basis may be empty.
class BasisPage : public StepperPage {
    Q_OBJECT
public:
    BasisPage(CloseOutFlow& flow, const CloseOutState& state, QWidget* parent = nullptr);

    SegmentedButton* segments() const { return m_segments; }
    void sync(const CloseOutState& state) override;

private:
    SegmentedButton* m_segments = nullptr;
};

} // namespace qm
