#pragma once
// Carrying a decided session to a complete close-out: which pages of the
// action stepper still need the player, what can be filled in advance from
// the player's own writing during play and from defaults, the owner named
// last time, proposals for the prompt's inputs, and how many steps are left.
// Pure: nothing here reads or writes the store, and nothing throws.

#include "domain/models/answer.h"
#include "domain/models/decision.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "features/closeout/action_field.h"
#include "features/closeout/next_action.h"
#include "features/closeout/prompt_input.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The owner proposed when nobody else is known.
inline const QString defaultOwner = QStringLiteral("คุณ");

// The action stepper's pages: for BUILD and TEST only the fields that still
// block (notes never), for the other decisions every field they ask for.
QList<ActionField> closePages(std::optional<Decision> decision, const NextAction& action);

// The action with its blank fields filled: experiment, metric, pre-mortem and
// AI role from the canvas and the answers to the seed cards, the example from
// a build card, the proposed owner (else "คุณ") and the default due date.
// Fields that are not blank are left exactly as they are. answers are the
// session's, oldest first: the first that qualifies wins.
NextAction prefillCloseAction(const NextAction& action, const QList<Answer>& answers,
                              const std::optional<Opportunity>& canvas, std::optional<Decision> decision,
                              const QString& proposedOwner, const qm::Instant& now);

// Local midnight 7 days (TEST) or 14 days (BUILD) after now; none otherwise.
std::optional<qm::Instant> defaultDueDate(std::optional<Decision> decision, const qm::Instant& now);

// The trimmed owner of the newest next action of another session, or "".
QString lastCommittedOwner(const QList<Insight>& insights, const QString& sessionId);

struct PromptInputSeed {
    PromptInput input;
    QString value;
    bool operator==(const PromptInputSeed&) const = default;
};

// Proposed values for the blocked prompt inputs, in declared order; the
// proposals are not checked here.
QList<PromptInputSeed> promptInputSeeds(const Opportunity& canvas, const NextAction& action,
                                        const QList<Answer>& answers, const QString& problem);

// The canvas with every proposal that passes its check filled in. Nothing is saved.
Opportunity seedCanvasForPrompt(const Opportunity& canvas, const NextAction& action, const QList<Answer>& answers,
                                const QString& problem);

// Blocking fields, plus one without a bridge line, plus for BUILD and TEST
// with a canvas the prompt inputs still missing after seeding.
int closeStepsLeft(const NextAction& action, const QList<Answer>& answers, const std::optional<Opportunity>& canvas,
                   std::optional<Decision> decision, bool hasAssumptions, bool hasBridgeLine,
                   const QString& problem);

} // namespace qm
