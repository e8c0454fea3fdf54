#pragma once
// The rules of the team close: which pages each decision asks for, when a
// page keeps the close from passing, the draft the writer edits and the JSON
// it travels in through the server, the first draft of a fresh close, the
// note and the watchers' reading of each page, the close block of the
// Markdown export and the team's prompt. Plain functions of their arguments;
// the per-field checks are the solo close-out's, so a team plan meets the
// same bar as a solo one.

#include "domain/models/decision.h"
#include "domain/models/enum_names.h"
#include "domain/models/opportunity.h"
#include "features/closeout/action_field.h"
#include "features/closeout/next_action.h"
#include "features/closeout/prompt_input.h"

#include "qm/json.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

// The page a page string names; none for any other text (exact match).
std::optional<TeamCloseField> teamCloseFieldNamed(const QString& page);

// The next-action field the page edits, from the field table; the reopen page
// has none of its own.
std::optional<ActionField> teamCloseActionField(TeamCloseField page);

// What the writer edits: the plan (every field but killedBy), the day a
// parked idea is looked at again, and the owner's user id when the owner is
// a member of the room.
class TeamCloseDraft {
public:
    struct Fields {
        NextAction action;
        std::optional<qm::Instant> reopenOn;
        std::optional<QString> ownerId;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TeamCloseDraft() = default;
    explicit TeamCloseDraft(Fields fields) : m_fields(std::move(fields)) {}

    const NextAction& action() const { return m_fields.action; }
    const std::optional<qm::Instant>& reopenOn() const { return m_fields.reopenOn; }
    const std::optional<QString>& ownerId() const { return m_fields.ownerId; }
    const Fields& fields() const { return m_fields; }

    // An empty plan and neither date nor id.
    bool isEmpty() const;

    friend bool operator==(const TeamCloseDraft&, const TeamCloseDraft&) = default;

private:
    Fields m_fields;
};

// The pages shown for the decision, in order: BUILD and TEST nine required
// pages then notes, PARK reason, counterArgument and reopenOn, KILL reason.
QList<TeamCloseField> teamClosePagesFor(Decision decision);
// The pages tested for blockers: the shown pages without notes.
QList<TeamCloseField> teamCloseRequiredPages(Decision decision);

// The Thai message that keeps the page from passing, or none. A page the
// decision does not require never blocks. The reopen page also holds the
// PARK owner: a member id or a typed name of two visible characters.
std::optional<QString> teamCloseBlocker(Decision decision, TeamCloseField page, const TeamCloseDraft& draft);
std::optional<TeamCloseField> teamCloseFirstBlocked(Decision decision, const TeamCloseDraft& draft);
// How many required pages still block; 0 means complete.
int teamCloseRemaining(Decision decision, const TeamCloseDraft& draft);
// The first blocking page's message, or none when the close is complete.
std::optional<QString> teamCloseProblem(Decision decision, const TeamCloseDraft& draft);

// How a plan's texts go to the team server: the close draft carries them as
// typed, each only when not empty; a saved experiment carries them trimmed,
// a blank one only when the field table says it is always sent, and its
// choices as picked.
enum class TeamPlanTexts { asTyped, trimmed };

// Puts the plan's fields that travel into object in the server's key order,
// the dates as their calendar day and the confidence as an integer, each
// only when present; after each field, after may add keys of its own.
void putTeamPlan(qm::Json& object, const NextAction& plan, TeamPlanTexts texts,
                 const std::function<void(ActionField)>& after);

// Keys in the server's order, each only when present: a text when it is not
// empty (spaces count), "owner_id" whenever an id is held (even empty),
// the dates as their calendar day, "confidence" as an integer. killedBy never
// travels. The empty draft is the empty object.
qm::Json teamCloseDraftToJson(const TeamCloseDraft& draft);
// Reads any value: a key of the wrong kind reads as empty or absent, a
// confidence is any number rounded, an owner id only a non-empty text.
TeamCloseDraft teamCloseDraftFromJson(const qm::Json& json);

// The first draft of a close the server does not hold yet: for BUILD and
// TEST the canvas's MVP (else the winning answer) as the experiment, its
// metric and AI role, and the winning answer as the example when it splits
// on an arrow; for PARK the forced-PARK owner.
TeamCloseDraft teamClosePrefill(Decision decision, const Opportunity& opportunity,
                                const std::optional<QString>& parkOwnerId = std::nullopt,
                                const std::optional<QString>& parkOwnerName = std::nullopt,
                                const std::optional<QString>& winningAnswer = std::nullopt);


// One row of the summary's plan: its label, its value and its view key.
struct TeamSummaryRow {
    QString label;
    QString value;
    QString key;
    friend bool operator==(const TeamSummaryRow&, const TeamSummaryRow&) = default;
};

// The plan's rows on the summary, in order, each only when its value is not blank.
QList<TeamSummaryRow> teamSummaryRows(const TeamCloseDraft& draft, const qm::Instant& now);

// The page's text copy (the reason's depends on the decision); none for the
// date, confidence, basis and reopen pages.
std::optional<TeamTextCopy> teamCloseTextCopy(TeamCloseField page, Decision decision);

// The principle note under the page.
QString teamClosePrinciple(TeamCloseField page);

// The page's label in capitals; the reason reads as the decision asks.
QString teamClosePageLabel(TeamCloseField page, Decision decision);

// What the watchers see for the page (untrimmed; dates read from now's year).
QString teamCloseFieldValue(TeamCloseField page, const TeamCloseDraft& draft, const qm::Instant& now);

// The "## Team close" block of the export (with the prompt draft when there
// is one), or the empty text when the plan holds nothing the opportunity
// export does not already carry.
QString teamCloseMarkdown(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft);

// The canvas with the draft's AI role (and its metric when the canvas has
// none) folded in, for the prompt rules only.
Opportunity teamPromptOpportunity(const Opportunity& opportunity, const TeamCloseDraft& draft);
// The prompt of a BUILD or TEST close whose inputs are all there, else none.
std::optional<QString> teamPromptDraft(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft);
QList<PromptInput> teamPromptMissing(const Opportunity& opportunity, const TeamCloseDraft& draft);

} // namespace qm
