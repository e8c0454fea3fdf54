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
    explicit BasisPage(CloseOutFlow& flow, QWidget* parent = nullptr);

    SegmentedButton* segments() const { return m_segments; }
    void sync() override;

private:
    CloseOutFlow& m_flow;
    SegmentedButton* m_segments = nullptr;
};

} // namespace qm
