#pragma once
// What the pages of the action stepper say: the text pages' labels, hints,
// sizes, worked examples and keys, the principle under each page and the
// review page's labels and values.

#include "domain/models/decision.h"
#include "features/closeout/action_field.h"
#include "features/closeout/next_action.h"
#include "features/closeout/prompt_input.h"

#include "qm/time.h"

#include <QString>

#include <optional>

namespace qm {


// The text page of a field typed as text (the reason's copy depends on the
// decision); none for the date, confidence, basis and killed-by pages.
std::optional<ActionTextCopy> actionTextCopy(ActionField field, std::optional<Decision> decision);

// The notes field at the foot of the review page.
ActionTextCopy notesCopy();

// The principle sentence under the field's page.
QString principleFor(ActionField field);

// The calibration sentence under the confidence, basis and killed-by pages.
QString calibrationPrinciple();

// The review row's label, and its value ("" when blank).
QString reviewLabel(ActionField field);
QString reviewValue(ActionField field, const NextAction& action, const qm::Instant& now);

// How the review page names a prompt input it proposes.
QString promptSeedLabel(PromptInput input);

} // namespace qm
