#pragma once

#include "features/solo/controller/close_out_state.h"

#include <QWidget>

namespace qm {

// A close-out step's view: built from the state it opens on, then handed
// every later state of the close-out while it is the step shown.
class CloseOutStepView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void render(const CloseOutState& state) = 0;
};

} // namespace qm
