#pragma once

#include "domain/models/decision.h"
#include "features/closeout/close_plan.h"
#include "features/solo/closeout/stepper_page.h"

#include <QList>

#include <optional>

namespace qm {

class ActionTextPage;
class CloseOutFlow;

// The last page of a BUILD or TEST next action: every field with its value
// and where the value came from ("จากที่คุณเขียนไว้" for the player's own
// writing, "ค่าเริ่มต้น" for a default), each row opening the field for
// editing (key "review_edit_" + the field's name); the prompt inputs the
// save will also write to the canvas; and the free notes field.
class ActionReviewPage : public StepperPage {
    Q_OBJECT
public:
    ActionReviewPage(CloseOutFlow& flow, const CloseOutState& state, const QList<PromptInputSeed>& seeds,
                     QWidget* parent = nullptr);

    void sync(const CloseOutState& state) override;

private:
    ActionTextPage* m_notes = nullptr;
};

} // namespace qm
