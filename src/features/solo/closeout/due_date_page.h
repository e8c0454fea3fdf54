#pragma once

#include "features/solo/closeout/stepper_page.h"

namespace qm {

class DateField;
class IconButton;
class CloseOutFlow;

// The due date (for PARK the reopen date): a box with the date or "Pick a
// date" that opens the date picker (key "due_field"), and while a date is
// set a clear button (key "due_clear").
class DueDatePage : public StepperPage {
    Q_OBJECT
public:
    DueDatePage(CloseOutFlow& flow, const CloseOutState& state, bool park, QWidget* parent = nullptr);

    DateField* field() const { return m_field; }
    void sync(const CloseOutState& state) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeClear();

    DateField* m_field = nullptr;
    IconButton* m_clear = nullptr;
};

} // namespace qm
