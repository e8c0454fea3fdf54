#pragma once
// What the close-out of one finished solo session shows at one moment: the
// session's records as last watched and the player's working copy (the
// step, the next action being written, the bridge line, the summary's
// prompt). One value; CloseOutFlow replaces it on every change.

#include "domain/models/answer.h"
#include "domain/models/decision.h"
#include "domain/models/insight.h"
#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "features/closeout/action_field.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/close_plan.h"
#include "features/closeout/next_action.h"
#include "features/closeout/prompt_input.h"
#include "features/summary/prompt_diff.h"

#include "qm/async_value.h"
#include "qm/time.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace qm {

enum class CloseOutStep { decision, nextAction, plan, bridge, summary };
QString valueName(CloseOutStep step);

// The steps after the next action that this close-out has. A step left out
// is moved past to the next one there is; when none is left the close-out
// stays open (its draft waits on the home dashboard) and the flow leaves.
struct CloseOutSteps {
    bool plan = true;
    bool bridge = true;
    bool summary = true;
    bool operator==(const CloseOutSteps&) const = default;
};

// One close-out: the session and the steps it has.
struct CloseOutKey {
    QString sessionId;
    CloseOutSteps steps;
    bool operator==(const CloseOutKey&) const = default;
};

// The summary step's prompt: the input the canvas lacks that is being
// asked, then the first prompt's editor and what its last save found.
struct CloseOutPromptState {
    std::optional<PromptInput> focusedInput;
    QString inputText;
    std::optional<QString> inputError;
    // The editor's text, as typed.
    QString text;
    // The prompt as composed from the canvas when the editor was first filled.
    QString drafted;
    bool hydrated = false;
    // The comparison made at the last save.
    std::optional<PromptDiff> lastDiff;
    std::optional<QString> exampleNudge;
    bool exampleNudgeShown = false;

    bool operator==(const CloseOutPromptState&) const = default;
};

struct CloseOutState {
    using Step = CloseOutStep;

    QString sessionId;

    // --- What was watched ---------------------------------------------------------
    // Whether a session or a canvas is stored under the id; the canvas and
    // the records below are watched only once it is.
    bool known = false;
    // No session and no canvas are stored under the id: nothing to close.
    bool unknown = false;
    std::optional<SoloSession> session;
    // Loading until the session is known.
    qm::AsyncValue<Opportunity> canvas;
    qm::AsyncValue<NextAction> storedAction;
    qm::AsyncValue<QString> storedBridge;
    qm::AsyncValue<std::optional<CloseDraft>> storedDraft;
    qm::AsyncValue<QList<Answer>> answerRecords;
    qm::AsyncValue<QList<Insight>> insightRecords;
    // The owner named in the last committed next action of any session.
    QString lastOwner;

    // --- The working copy ---------------------------------------------------------------
    Step step = Step::decision;
    QHash<ActionField, QString> texts;
    std::optional<int> confidence;
    QString basis;
    QString killedBy;
    std::optional<qm::Instant> dueDate;
    int page = 0;
    QList<ActionField> buildPages;
    std::set<ActionField> prefilled;
    std::set<ActionField> defaulted;
    std::optional<ActionField> editing;
    bool draftOpen = false;
    std::set<ActionField> revealedExamples;
    std::optional<QString> actionError;
    bool showPlanReveal = false;
    // The bridge line as typed, and its error line.
    QString bridgeText;
    std::optional<QString> bridgeError;
    CloseOutPromptState prompt;
    // The close-out was left (done, or kept for later): home.
    bool left = false;

    // Done once each, as the records first arrive.
    bool actionHydrated = false;
    bool bridgeSeeded = false;
    bool resumeChecked = false;

    bool operator==(const CloseOutState&) const = default;

    // --- Derived ---------------------------------------------------------------------
    const QList<Answer>& answers() const;
    const QList<Insight>& insights() const;
    QString text(ActionField field) const;
    bool isRevealed(ActionField field) const { return revealedExamples.count(field) > 0; }
    NextAction currentAction() const;
    std::optional<Opportunity> opportunity() const;
    // The decision of the session's canvas as it stands.
    std::optional<Decision> decision() const;
    // The answers the player tagged as assumptions, oldest first.
    QList<Answer> assumptions() const;
    QList<ActionField> fields(std::optional<Decision> decision) const;
    // The pages the stepper shows for the decision (BUILD and TEST without the review).
    QList<ActionField> pages() const;
    // The prompt inputs a BUILD or TEST canvas still lacks; empty otherwise.
    QList<PromptInput> missingInputs() const;
    // Proposed values for the missing prompt inputs that already pass their check.
    QList<PromptInputSeed> promptSeeds(const Opportunity& opportunity) const;
};

} // namespace qm

template <>
struct std::hash<qm::CloseOutKey> {
    std::size_t operator()(const qm::CloseOutKey& key) const noexcept
    {
        return qHash(key.sessionId) ^ (std::size_t(key.steps.plan) | std::size_t(key.steps.bridge) << 1
                                       | std::size_t(key.steps.summary) << 2);
    }
};
