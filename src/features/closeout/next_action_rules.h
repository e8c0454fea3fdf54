#pragma once
// The rules a next action must pass before it is saved. Every rule is a pure
// function that gives the message blocking a field, or none, and never
// throws. Messages to the field being filled are Thai; the one-sentence
// summary of what is missing is English. Lengths are visible lengths.

#include "domain/models/decision.h"
#include "features/closeout/action_field.h"
#include "features/closeout/next_action.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The fields the close-out asks for, in page order.
QList<ActionField> actionFieldsFor(std::optional<Decision> decision, bool hasAssumptions = false);

// The message that blocks this field for this decision, or none. Without a
// decision nothing blocks; notes never block.
std::optional<QString> fieldBlocker(std::optional<Decision> decision, ActionField field, const NextAction& action);

// An AI role must say what the AI does as a chain of at least two verbs, not
// name a tool.
std::optional<QString> aiRoleBlocker(const QString& aiRole);

// An example (of at least 12 visible characters) must have a real input and an
// acceptable output on the two sides of an arrow.
std::optional<QString> exampleIoBlocker(const QString& exampleIo);

// The park counter-argument must be a sentence, and not the reason to reopen
// said again.
std::optional<QString> parkCounterBlocker(const QString& counter, const QString& reason);

// "A TEST needs an owner, a due date and a confidence % before it is saved.",
// or none when nothing blocks.
std::optional<QString> nextActionBlocker(std::optional<Decision> decision, const NextAction& action,
                                         bool hasAssumptions);

// The first field of the pages that blocks, or none.
std::optional<ActionField> firstBlockedField(std::optional<Decision> decision, const NextAction& action,
                                             bool hasAssumptions);

// The default reopen date of a PARK: local midnight of the day 14 days after the moment.
qm::Instant defaultReopenDate(const qm::Instant& moment);

} // namespace qm
