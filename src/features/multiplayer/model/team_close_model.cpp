/*
 * Takes a decision and a TeamCloseDraft and works out the pages to fill, what still blocks them,
 * the JSON that travels, and the texts shown and exported. The first blocked page, the count left
 * and the message all walk teamCloseRequiredPages and ask teamCloseBlocker, so they agree with
 * each other. Labels, keys and copy come from the closeout field table by way of pageSpec; the
 * reopen page has no row there, so each function deals with it apart, before the lookup. A draft
 * starts in teamClosePrefill or teamCloseDraftFromJson, and the prompt is composed from a copy of
 * the opportunity with the draft folded in.
 */
#include "features/multiplayer/model/team_close_model.h"

#include "features/closeout/action_field.h"
#include "features/closeout/next_action_rules.h"
#include "features/closeout/text_measures.h"
#include "features/multiplayer/model/team_experiment.h"

#include "qm/date_utils.h"
#include "qm/errors.h"
#include "qm/lenient_json.h"
#include "qm/markdown_text.h"

#include <QStringList>

#include <cmath>

namespace qm {

namespace {

using F = TeamCloseField;

void putText(qm::Json& object, const char* key, const QString& text)
{
    // Tested without trimming, so a text of spaces is still written; an empty text leaves its key
    // out.
    if (!text.isEmpty())
        object[key] = qm::json::toJson(text);
}

std::optional<int> readConfidence(const qm::Json& object)
{
    const qm::Json* value = qm::json::presentValue(object, "confidence");
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->get<double>();
    // lround has no defined result for NaN or infinity, so these read as no confidence before any
    // rounding.
    if (!std::isfinite(number))
        return std::nullopt;
    // Halves go away from zero: 72.5 reads as 73, 72.4 as 72.
    return static_cast<int>(std::lround(number));
}

QString percent(int value)
{
    return QString::number(value) + u'%';
}

} // namespace

std::optional<TeamCloseField> teamCloseFieldNamed(const QString& page)
{
    return fromValueName<TeamCloseField>(page);
}

std::optional<ActionField> teamCloseActionField(TeamCloseField page)
{
    if (const ActionFieldSpec* spec = teamPageSpec(page))
        return spec->field;
    return std::nullopt;
}

bool TeamCloseDraft::isEmpty() const
{
    // Only the presence of the owner id counts, so a draft holding an empty id is not empty.
    return m_fields.action == NextAction::empty() && !m_fields.reopenOn && !m_fields.ownerId;
}

QList<TeamCloseField> teamCloseRequiredPages(Decision decision)
{
    // The order of each list matters: teamCloseFirstBlocked stops at the first page that blocks,
    // and teamCloseProblem shows that page's message.
    switch (decision) {
    case Decision::build:
    case Decision::test:
        return buildOrTestTeamPages();
    case Decision::park: return {F::reason, F::counterArgument, F::reopenOn};
    case Decision::kill: return {F::reason};
    }
    // A decision without a case above asks for no pages, so nothing would block its close.
    return {};
}

QList<TeamCloseField> teamClosePagesFor(Decision decision)
{
    QList<TeamCloseField> pages = teamCloseRequiredPages(decision);
    // Notes join the shown pages only. teamCloseBlocker looks at the required list, so an unfilled
    // notes page does not hold up the close.
    if (isBuildOrTest(decision))
        pages.append(F::notes);
    return pages;
}

std::optional<QString> teamCloseBlocker(Decision decision, TeamCloseField page, const TeamCloseDraft& draft)
{
    // This test comes first, so a page left over from another decision gives no message, whatever
    // the draft holds.
    if (!teamCloseRequiredPages(decision).contains(page))
        return std::nullopt;
    if (page == F::reopenOn) {
        // The date is asked for before the owner: a PARK with neither shows the date message, and
        // the owner message appears once a date is set.
        if (!draft.reopenOn())
            return QStringLiteral("เลือกวันที่จะกลับมาดูไอเดียนี้อีกครั้ง — ไม่มีวัน ก็ไม่มีวันกลับมาเปิด");
        // A member id stands in for the typed name. An id of only spaces does not count, and then
        // the name must reach two visible characters: "A" blocks, "Al" passes.
        const bool memberOwner = draft.ownerId() && !draft.ownerId()->trimmed().isEmpty();
        if (!memberOwner && visibleLength(draft.action().owner()) < 2)
            return QStringLiteral("PARK ต้องมีเจ้าของ — คนที่จะได้รับแจ้งเมื่อถึงวันกลับมาดู");
        return std::nullopt;
    }
    // Relies on the reopen page having returned above, since it has no action field. Any page
    // added to the required lists needs a row in the field table, or this dereferences an empty
    // optional.
    return fieldBlocker(decision, *teamCloseActionField(page), draft.action());
}

std::optional<TeamCloseField> teamCloseFirstBlocked(Decision decision, const TeamCloseDraft& draft)
{
    for (TeamCloseField page : teamCloseRequiredPages(decision)) {
        if (teamCloseBlocker(decision, page, draft))
            return page;
    }
    return std::nullopt;
}

int teamCloseRemaining(Decision decision, const TeamCloseDraft& draft)
{
    // Counts pages, not problems: a reopen page that lacks both its date and its owner adds one,
    // not two.
    int remaining = 0;
    for (TeamCloseField page : teamCloseRequiredPages(decision)) {
        if (teamCloseBlocker(decision, page, draft))
            ++remaining;
    }
    return remaining;
}

std::optional<QString> teamCloseProblem(Decision decision, const TeamCloseDraft& draft)
{
    const std::optional<TeamCloseField> page = teamCloseFirstBlocked(decision, draft);
    if (!page)
        return std::nullopt;
    // Asks again for the message of the page just found; the draft is unchanged between the two
    // calls, so a found page has a message.
    return teamCloseBlocker(decision, *page, draft);
}

void putTeamPlan(qm::Json& object, const NextAction& plan, TeamPlanTexts texts,
                 const std::function<void(ActionField)>& after)
{
    // The keys are put in the order of teamWireFields, and each field listed there needs a team
    // key, because the key is used below without a null check.
    for (ActionField field : teamWireFields()) {
        const ActionFieldSpec& spec = actionFieldSpec(field);
        switch (spec.kind) {
        case ActionPageKind::date:
            if (plan.dueDate())
                object[spec.teamKey] = qm::json::toJson(isoDay(*plan.dueDate()));
            break;
        case ActionPageKind::confidence:
            if (plan.confidence())
                object[spec.teamKey] = *plan.confidence();
            break;
        case ActionPageKind::choice:
            // A choice ignores the text mode: it is a picked value, so it is neither trimmed nor
            // sent when empty.
            putText(object, spec.teamKey, plan.fields().*spec.text);
            break;
        case ActionPageKind::text:
            if (texts == TeamPlanTexts::asTyped) {
                putText(object, spec.teamKey, plan.fields().*spec.text);
            } else {
                const QString trimmed = (plan.fields().*spec.text).trimmed();
                // A text of spaces trims to empty here. Its key is then left out, unless
                // sentWhenBlank is set, in which case an empty string is sent.
                if (spec.sentWhenBlank || !trimmed.isEmpty())
                    object[spec.teamKey] = qm::json::toJson(trimmed);
            }
            break;
        }
        // Runs for each field, also one that wrote no key, so a caller can add its own key beside
        // an empty field. The function must hold a target, as calling an empty std::function
        // throws.
        after(field);
    }
}

qm::Json teamCloseDraftToJson(const TeamCloseDraft& draft)
{
    qm::Json object = qm::Json::object();
    // The two extra keys hang on the owner and reason fields, which fixes their place after those
    // texts. If either field left teamWireFields, its extra key would no longer be sent.
    putTeamPlan(object, draft.action(), TeamPlanTexts::asTyped, [&object, &draft](ActionField field) {
        if (field == ActionField::owner && draft.ownerId())
            object["owner_id"] = qm::json::toJson(*draft.ownerId());
        if (field == ActionField::reason && draft.reopenOn())
            object["reopen_on"] = qm::json::toJson(isoDay(*draft.reopenOn()));
    });
    return object;
}

TeamCloseDraft teamCloseDraftFromJson(const qm::Json& json)
{
    if (!json.is_object())
        return TeamCloseDraft();
    std::optional<QString> ownerId;
    // An empty id reads as none, so a draft that was written with an empty owner id comes back
    // without one.
    if (QString id = qm::json::lenientText(json, "owner_id"); !id.isEmpty())
        ownerId = std::move(id);
    NextAction::Fields action;
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        // Rows with no text member, such as the date and the confidence, are read separately
        // below; rows with no team key have nothing to read.
        if (spec.text && spec.teamKey)
            action.*spec.text = qm::json::lenientText(json, spec.teamKey);
    }
    action.dueDate = qm::json::lenientTime(json, actionFieldSpec(ActionField::dueDate).teamKey);
    action.confidence = readConfidence(json);
    return TeamCloseDraft({
        .action = NextAction(std::move(action)),
        .reopenOn = qm::json::lenientTime(json, "reopen_on"),
        .ownerId = std::move(ownerId),
    });
}

TeamCloseDraft teamClosePrefill(Decision decision, const Opportunity& opportunity,
                                const std::optional<QString>& parkOwnerId,
                                const std::optional<QString>& parkOwnerName,
                                const std::optional<QString>& winningAnswer)
{
    const QString winning = winningAnswer ? winningAnswer->trimmed() : QString();
    NextAction::Fields action;
    TeamCloseDraft::Fields fields;
    if (isBuildOrTest(decision)) {
        const QString mvp = opportunity.mvp().trimmed();
        // Both candidates are already trimmed, so an MVP of only spaces gives way to the winning
        // answer, which may itself be empty.
        action.experiment = mvp.isEmpty() ? winning : mvp;
        action.metric = opportunity.successMetric().trimmed();
        action.aiRole = opportunity.aiRole().trimmed();
        // The answer becomes the example only when exampleIoBlocker has no complaint. With a blank
        // MVP the same answer fills both the experiment and the example.
        if (!winning.isEmpty() && !exampleIoBlocker(winning))
            action.exampleIo = winning;
    } else if (decision == Decision::park) {
        // Name and id are copied independently: the id alone satisfies the owner rule in
        // teamCloseBlocker, while the name is what teamCloseFieldValue can show.
        if (parkOwnerName)
            action.owner = *parkOwnerName;
        fields.ownerId = parkOwnerId;
    }
    // KILL takes neither branch above, so its draft starts with nothing filled in.
    fields.action = NextAction(std::move(action));
    return TeamCloseDraft(std::move(fields));
}

namespace {

// What the team close says about one page.
// The reopen page edits the draft's own date, so the field table has no row for it.
const QString& reopenPageLabel()
{
    // Static, so that the reference returned stays valid after the call.
    static const QString label = QStringLiteral("LOOK AGAIN ON");
    return label;
}

// Throws for a page without a table row, so callers must handle the reopen page before they call
// this.
const ActionFieldSpec& pageSpec(TeamCloseField page)
{
    if (const ActionFieldSpec* spec = teamPageSpec(page))
        return *spec;
    throw ArgumentError(QStringLiteral("no field for the team close page ") + valueName(page));
}

} // namespace

std::optional<TeamTextCopy> teamCloseTextCopy(TeamCloseField page, Decision decision)
{
    if (page == F::reopenOn)
        return std::nullopt;
    const ActionFieldSpec& spec = pageSpec(page);
    // Only PARK has a variant, and only on rows that carry one; other decisions and rows use the
    // common copy.
    if (decision == Decision::park && spec.teamParkText)
        return spec.teamParkText;
    return spec.teamText;
}

QString teamClosePrinciple(TeamCloseField page)
{
    // The order of the test matters: the reopen page must be ruled out before pageSpec, which
    // would throw for it. That page and rows without a principle share the general note below.
    if (page != F::reopenOn && !pageSpec(page).teamPrinciple.isEmpty())
        return pageSpec(page).teamPrinciple;
    return QStringLiteral("แผนที่ระบุคน วัน และเงื่อนไข ทำสำเร็จมากกว่าความตั้งใจลอย ๆ "
                          "(implementation intention) — MVP 7 วันคือแผนแบบนั้น");
}

QString teamClosePageLabel(TeamCloseField page, Decision decision)
{
    if (page == F::reopenOn)
        return reopenPageLabel();
    const ActionFieldSpec& spec = pageSpec(page);
    return decision == Decision::park && !spec.teamParkLabel.isEmpty() ? spec.teamParkLabel : spec.teamLabel;
}

QString teamCloseFieldValue(TeamCloseField page, const TeamCloseDraft& draft, const qm::Instant& now)
{
    const NextAction& action = draft.action();
    const std::optional<ActionField> field = teamCloseActionField(page);
    // Text pages return here, so the switch below handles only pages whose value needs formatting.
    if (field && actionFieldSpec(*field).kind == ActionPageKind::text)
        return actionFieldText(*field, action.fields());
    switch (page) {
    case F::dueDate: return action.dueDate() ? formatDate(*action.dueDate(), now) : QString();
    case F::confidence: return action.confidence() ? percent(*action.confidence()) : QString();
    // Shows only the two known words; any other stored basis gives an empty text.
    case F::basis:
        if (action.basis() == u"fact")
            return QStringLiteral("ข้อเท็จจริง (fact)");
        if (action.basis() == u"assumption")
            return QStringLiteral("สมมติฐาน (assumption)");
        return {};
    // Shows the owner beside the date because a PARK owner is asked for on this page. An owner
    // held only as an id is not shown, and the separator appears only when both parts exist.
    case F::reopenOn: {
        QStringList parts;
        if (draft.reopenOn())
            parts.append(formatDate(*draft.reopenOn(), now));
        if (!action.owner().trimmed().isEmpty())
            parts.append(QStringLiteral("เจ้าของ: ") + action.owner().trimmed());
        return parts.join(QStringLiteral(" · "));
    }
    // The text pages are read from the field table above.
    default: break;
    }
    return {};
}

namespace {

// The confidence as the team summary and the close block show it: the
// percentage, then the basis as picked.
QString confidenceWithBasis(const NextAction& action)
{
    // A basis without a confidence shows nothing. 70 with "fact" gives "70% · fact".
    if (!action.confidence())
        return {};
    QString confidence = percent(*action.confidence());
    if (!action.basis().isEmpty())
        confidence += QStringLiteral(" · ") + action.basis();
    return confidence;
}

// The value a team summary row or close line shows for a page's field; the
// basis shows within the confidence, the date as each caller writes dates.
QString pageValue(const ActionFieldSpec& spec, const NextAction& action)
{
    switch (spec.kind) {
    case ActionPageKind::text: return actionFieldText(spec.field, action.fields());
    case ActionPageKind::confidence: return confidenceWithBasis(action);
    // Callers format the date themselves before coming here, and they drop blank values, so a
    // choice gets no row of its own.
    case ActionPageKind::date:
    case ActionPageKind::choice: return {};
    }
    return {};
}

} // namespace

QList<TeamSummaryRow> teamSummaryRows(const TeamCloseDraft& draft, const qm::Instant& now)
{
    QList<TeamSummaryRow> rows;
    // Rows follow the order of the EnumNames entries, so reordering those reorders the summary.
    for (const auto& entry : EnumNames<TeamCloseField>::entries) {
        TeamSummaryRow row;
        if (entry.value == F::reopenOn) {
            row = {QStringLiteral("Look again"), draft.reopenOn() ? formatDate(*draft.reopenOn(), now) : QString(),
                   QStringLiteral("team_summary_look_again")};
        } else {
            const ActionFieldSpec& spec = pageSpec(entry.value);
            // A row without a summary label is left out on purpose of the table, whatever value
            // the draft holds.
            if (spec.teamSummaryLabel.isEmpty())
                continue;
            const std::optional<qm::Instant>& due = draft.action().dueDate();
            const QString value = spec.kind == ActionPageKind::date ? (due ? formatDate(*due, now) : QString())
                                                                    : pageValue(spec, draft.action());
            row = {spec.teamSummaryLabel, value, spec.teamSummaryKey};
        }
        if (!row.value.trimmed().isEmpty())
            rows.append(row);
    }
    return rows;
}

QString teamCloseMarkdown(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft)
{
    QString lines;
    const auto line = [&lines](const QString& label, const QString& value) {
        // Empty values add no line, which lets the check after the loop tell whether the plan held
        // anything.
        const QString text = markdownLines(value, 2);
        if (!text.isEmpty())
            lines += QStringLiteral("- **") + label + QStringLiteral(":** ") + text + u'\n';
    };
    for (TeamCloseField page : teamMarkdownOrder()) {
        if (page == F::reopenOn) {
            if (draft.reopenOn())
                line(QStringLiteral("Look again on"), isoDay(*draft.reopenOn()));
            continue;
        }
        const ActionFieldSpec& spec = pageSpec(page);
        const std::optional<qm::Instant>& due = draft.action().dueDate();
        const QString value = spec.kind == ActionPageKind::date ? (due ? isoDay(*due) : QString())
                                                                : pageValue(spec, draft.action());
        // Only the label changes for KILL; the value is still the reason.
        const bool killReason = spec.field == ActionField::reason && decision == Decision::kill;
        line(killReason ? QStringLiteral("Why stop") : spec.teamMarkdownLabel, value);
    }
    // Comes before the prompt is tried: a plan with no lines gives no block, even if the
    // opportunity alone could compose a prompt.
    if (lines.isEmpty())
        return {};

    QString block = QStringLiteral("## Team close\n\n") + lines;
    if (const std::optional<QString> prompt = teamPromptDraft(opportunity, decision, draft))
        block += QStringLiteral("\n## Prompt draft\n\n") + markdownCodeBlock(*prompt) + u'\n';
    return block;
}

Opportunity teamPromptOpportunity(const Opportunity& opportunity, const TeamCloseDraft& draft)
{
    Opportunity folded = opportunity;
    const NextAction& action = draft.action();
    // The two fields fold differently: a role in the draft replaces the canvas's, while a metric
    // only fills a blank one. With metric "10 users" on the canvas and "20 users" in the draft,
    // the prompt keeps "10 users".
    if (!action.aiRole().trimmed().isEmpty())
        folded = folded.withField(u"aiRole", action.aiRole());
    if (folded.successMetric().trimmed().isEmpty() && !action.metric().trimmed().isEmpty())
        folded = folded.withField(u"successMetric", action.metric());
    return folded;
}

std::optional<QString> teamPromptDraft(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft)
{
    if (!isBuildOrTest(decision))
        return std::nullopt;
    // Folded before the check, so inputs typed only in the draft count towards a complete prompt.
    const Opportunity folded = teamPromptOpportunity(opportunity, draft);
    if (!canComposePrompt(folded))
        return std::nullopt;
    return composePrompt(folded, draft.action());
}

QList<PromptInput> teamPromptMissing(const Opportunity& opportunity, const TeamCloseDraft& draft)
{
    // Uses the same folded copy as teamPromptDraft, so both judge the same inputs. The decision is
    // not looked at here; that is left to the caller.
    return missingPromptInputs(teamPromptOpportunity(opportunity, draft));
}

} // namespace qm
