#pragma once

#include <QWidget>

namespace qm {

struct CloseOutState;

// One page of the action stepper. It is built for one field (or the review)
// and refreshed in place from the close-out's state after every change, so a
// field being typed in keeps its cursor.
class StepperPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void sync(const CloseOutState&) {}
};

} // namespace qm
