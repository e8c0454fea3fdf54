#pragma once

#include "features/solo/closeout/action_page_copy.h"
#include "features/solo/closeout/stepper_page.h"

namespace qm {

class CloseOutFlow;
class ExampleReveal;

// A page that asks for one field as text: the label in small capitals, the
// field (keyed as its copy says) and, for a field with a worked example, the
// "ดูตัวอย่าง" button (key "show_example"), which stays off while the field is
// blank; once pressed the example (key "worked_example") stays for the visit.
class ActionTextPage : public StepperPage {
    Q_OBJECT
public:
    ActionTextPage(CloseOutFlow& flow, const CloseOutState& state, ActionField field, ActionTextCopy copy,
                   QWidget* parent = nullptr);

    QWidget* field() const { return m_field; }
    void sync(const CloseOutState& state) override;

private:
    ActionField m_fieldName;
    QWidget* m_field = nullptr;
    ExampleReveal* m_example = nullptr;
};

} // namespace qm
