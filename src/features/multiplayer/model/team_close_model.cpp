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
    if (!text.isEmpty())
        object[key] = qm::json::toJson(text);
}

std::optional<int> readConfidence(const qm::Json& object)
{
    const qm::Json* value = qm::json::presentValue(object, "confidence");
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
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
    const QString name = valueName(page);
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        if (spec.teamPage && name == QLatin1String(spec.teamPage))
            return spec.field;
    }
    return std::nullopt;
}

bool TeamCloseDraft::isEmpty() const
{
    return m_fields.action == NextAction::empty() && !m_fields.reopenOn && !m_fields.ownerId;
}

QList<TeamCloseField> teamCloseRequiredPages(Decision decision)
{
    switch (decision) {
    case Decision::build:
    case Decision::test:
        return {F::experiment, F::owner,    F::dueDate,    F::metric, F::preMortem,
                F::aiRole,     F::exampleIo, F::confidence, F::basis};
    case Decision::park: return {F::reason, F::counterArgument, F::reopenOn};
    case Decision::kill: return {F::reason};
    }
    return {};
}

QList<TeamCloseField> teamClosePagesFor(Decision decision)
{
    QList<TeamCloseField> pages = teamCloseRequiredPages(decision);
    if (isBuildOrTest(decision))
        pages.append(F::notes);
    return pages;
}

std::optional<QString> teamCloseBlocker(Decision decision, TeamCloseField page, const TeamCloseDraft& draft)
{
    if (!teamCloseRequiredPages(decision).contains(page))
        return std::nullopt;
    if (page == F::reopenOn) {
        if (!draft.reopenOn())
            return QStringLiteral("เลือกวันที่จะกลับมาดูไอเดียนี้อีกครั้ง — ไม่มีวัน ก็ไม่มีวันกลับมาเปิด");
        const bool memberOwner = draft.ownerId() && !draft.ownerId()->trimmed().isEmpty();
        if (!memberOwner && visibleLength(draft.action().owner()) < 2)
            return QStringLiteral("PARK ต้องมีเจ้าของ — คนที่จะได้รับแจ้งเมื่อถึงวันกลับมาดู");
        return std::nullopt;
    }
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
    return teamCloseBlocker(decision, *page, draft);
}

void putTeamPlan(qm::Json& object, const NextAction& plan, TeamPlanTexts texts,
                 const std::function<void(ActionField)>& after)
{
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
            putText(object, spec.teamKey, plan.fields().*spec.text);
            break;
        case ActionPageKind::text:
            if (texts == TeamPlanTexts::asTyped) {
                putText(object, spec.teamKey, plan.fields().*spec.text);
            } else {
                const QString trimmed = (plan.fields().*spec.text).trimmed();
                if (spec.sentWhenBlank || !trimmed.isEmpty())
                    object[spec.teamKey] = qm::json::toJson(trimmed);
            }
            break;
        }
        after(field);
    }
}

qm::Json teamCloseDraftToJson(const TeamCloseDraft& draft)
{
    qm::Json object = qm::Json::object();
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
    if (QString id = qm::json::lenientText(json, "owner_id"); !id.isEmpty())
        ownerId = std::move(id);
    NextAction::Fields action;
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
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
        action.experiment = mvp.isEmpty() ? winning : mvp;
        action.metric = opportunity.successMetric().trimmed();
        action.aiRole = opportunity.aiRole().trimmed();
        if (!winning.isEmpty() && !exampleIoBlocker(winning))
            action.exampleIo = winning;
    } else if (decision == Decision::park) {
        if (parkOwnerName)
            action.owner = *parkOwnerName;
        fields.ownerId = parkOwnerId;
    }
    fields.action = NextAction(std::move(action));
    return TeamCloseDraft(std::move(fields));
}

namespace {

// What the team close says about one page.
struct TeamPageCopy {
    TeamCloseField page;
    QString label;
    // The PARK's label, where it asks differently.
    QString parkLabel;
    // The principle note; empty: the implementation-intention note.
    QString principle;
    // The text page; none for a page asked for with another control.
    std::optional<TeamTextCopy> text;
    // The PARK's text page, where it asks differently.
    std::optional<TeamTextCopy> parkText;
};

const TeamPageCopy& teamPageCopy(TeamCloseField page)
{
    static const QString availability = QStringLiteral("ความจำหยิบภาพที่นึกออกง่ายมาแทนความจริง (availability) — "
                                                       "ตัวเลขหนึ่งตัวดึงเรากลับไปที่เหตุการณ์จริง");
    static const QString hindsight = QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" "
                                                    "(prospective hindsight)");
    static const QString preMortemQuestion = QStringLiteral("ถ้าผ่านไป 1 เดือนแล้วมันล้มเหลว สาเหตุคืออะไร?");
    static const QList<TeamPageCopy> copies = {
        {F::experiment, QStringLiteral("EXPERIMENT"), {}, {},
         TeamTextCopy{{}, QStringLiteral("What will you actually try? ทำอะไร กับอะไร กี่ชิ้น"), 2,
                      QStringLiteral("ให้ AI จัดอันดับลีดขาเข้า 20 รายทุกเช้า เป็นเวลา 1 สัปดาห์"),
                      QStringLiteral("team_close_experiment")}},
        {F::owner, QStringLiteral("OWNER"), {}, {},
         TeamTextCopy{{}, QStringLiteral("One name, not a team"), 1, std::nullopt, QStringLiteral("team_close_owner")}},
        {F::dueDate, QStringLiteral("DUE"), {}, {}},
        {F::metric, QStringLiteral("METRIC"), {}, availability,
         TeamTextCopy{{}, QStringLiteral("One number that tells you it worked — \"ไม่เกิน 1 วัน\""), 2,
                      QStringLiteral("ลีดอันดับ HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%"),
                      QStringLiteral("team_close_metric")}},
        {F::preMortem, QStringLiteral("PRE-MORTEM"), {}, hindsight,
         TeamTextCopy{preMortemQuestion, preMortemQuestion, 3,
                      QStringLiteral("ทีมขายไม่เชื่อคะแนน เพราะมันขัดกับความรู้สึก เลยไม่มีใครเปิดดูหลังสัปดาห์แรก"),
                      QStringLiteral("team_close_pre_mortem")}},
        {F::aiRole, QStringLiteral("WHAT THE AI DOES"), {},
         QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — "
                        "พูดความสามารถก่อน ค่อยเลือกเครื่องมือ"),
         TeamTextCopy{QStringLiteral("AI ทำอะไร — เป็นลำดับกริยาอย่างน้อยสองขั้น ไม่ใช่ชื่อเครื่องมือ"),
                      QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"), 3,
                      QStringLiteral("อ่านอีเมลลูกค้าใหม่ → ดึงชื่อบริษัทและงบ → จัดอันดับความเร่ง → แจ้งเซลส์ที่ดูแลเขตนั้น"),
                      QStringLiteral("team_close_ai_role")}},
        {F::exampleIo, QStringLiteral("ONE EXAMPLE: INPUT → ACCEPTED OUTPUT"), {}, availability,
         TeamTextCopy{QStringLiteral("input จริงหนึ่งชิ้น และ output ที่ทีมจะกด \"ใช้ได้\" — คั่นด้วยลูกศร"),
                      QStringLiteral("Input: … → Output: …"), 4,
                      QStringLiteral("Input: อีเมลจากบริษัท A งบ 2 ล้าน ขอเดโมภายในสัปดาห์นี้ → Output: HIGH, "
                                     "แจ้งหัวหน้าเซลส์ โทรภายในวันนี้"),
                      QStringLiteral("team_close_example_io")}},
        {F::confidence, QStringLiteral("HOW SURE ARE WE?"), {},
         QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)")},
        {F::basis, QStringLiteral("FACT OR ASSUMPTION?"), {}, QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?")},
        {F::reason, QStringLiteral("WHY STOP HERE"), QStringLiteral("WHAT WOULD REOPEN IT"), {},
         TeamTextCopy{{}, QStringLiteral("หนึ่งบรรทัด: ทำไมถึงพอแค่นี้"), 2, std::nullopt, QStringLiteral("team_close_reason")},
         TeamTextCopy{{}, QStringLiteral("อะไรจะทำให้กลับมาเปิดไอเดียนี้อีก"), 2, std::nullopt,
                      QStringLiteral("team_close_reason")}},
        {F::counterArgument, QStringLiteral("THE CASE AGAINST REOPENING"), {}, hindsight,
         TeamTextCopy{QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก?"),
                      QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก"), 3,
                      QStringLiteral("ปัญหานี้เกิดเดือนละครั้งและแก้ได้ใน 20 นาที — ต่อให้ AI ทำได้ "
                                     "ค่าดูแลระบบก็แพงกว่าเวลาที่ประหยัด"),
                      QStringLiteral("team_close_counter")}},
        {F::reopenOn, QStringLiteral("LOOK AGAIN ON"), {}, {}},
        {F::notes, QStringLiteral("NOTES (ไม่บังคับ)"), {}, {},
         TeamTextCopy{{}, QStringLiteral("Anything else worth remembering"), 4, std::nullopt,
                      QStringLiteral("team_close_notes")}},
    };
    for (const TeamPageCopy& copy : copies) {
        if (copy.page == page)
            return copy;
    }
    throw ArgumentError(QStringLiteral("no copy for the team close page ") + valueName(page));
}

} // namespace

std::optional<TeamTextCopy> teamCloseTextCopy(TeamCloseField page, Decision decision)
{
    const TeamPageCopy& copy = teamPageCopy(page);
    if (decision == Decision::park && copy.parkText)
        return copy.parkText;
    return copy.text;
}

QString teamClosePrinciple(TeamCloseField page)
{
    const QString& principle = teamPageCopy(page).principle;
    if (!principle.isEmpty())
        return principle;
    return QStringLiteral("แผนที่ระบุคน วัน และเงื่อนไข ทำสำเร็จมากกว่าความตั้งใจลอย ๆ "
                          "(implementation intention) — MVP 7 วันคือแผนแบบนั้น");
}

QString teamClosePageLabel(TeamCloseField page, Decision decision)
{
    const TeamPageCopy& copy = teamPageCopy(page);
    return decision == Decision::park && !copy.parkLabel.isEmpty() ? copy.parkLabel : copy.label;
}

QString teamCloseFieldValue(TeamCloseField page, const TeamCloseDraft& draft, const qm::Instant& now)
{
    const NextAction& action = draft.action();
    const std::optional<ActionField> field = teamCloseActionField(page);
    if (field && actionFieldSpec(*field).kind == ActionPageKind::text)
        return actionFieldText(*field, action.fields());
    switch (page) {
    case F::dueDate: return action.dueDate() ? formatDate(*action.dueDate(), now) : QString();
    case F::confidence: return action.confidence() ? percent(*action.confidence()) : QString();
    case F::basis:
        if (action.basis() == u"fact")
            return QStringLiteral("ข้อเท็จจริง (fact)");
        if (action.basis() == u"assumption")
            return QStringLiteral("สมมติฐาน (assumption)");
        return {};
    case F::reopenOn: {
        QStringList parts;
        if (draft.reopenOn())
            parts.append(formatDate(*draft.reopenOn(), now));
        if (!action.owner().trimmed().isEmpty())
            parts.append(QStringLiteral("เจ้าของ: ") + action.owner().trimmed());
        return parts.join(QStringLiteral(" · "));
    }
    // The text pages are read from the field table above.
    case F::experiment:
    case F::owner:
    case F::metric:
    case F::preMortem:
    case F::aiRole:
    case F::exampleIo:
    case F::reason:
    case F::counterArgument:
    case F::notes: break;
    }
    return {};
}

QList<TeamSummaryRow> teamSummaryRows(const TeamCloseDraft& draft, const qm::Instant& now)
{
    const NextAction& action = draft.action();
    QString confidence;
    if (action.confidence()) {
        confidence = QString::number(*action.confidence()) + QStringLiteral("%");
        if (!action.basis().isEmpty())
            confidence += QStringLiteral(" · ") + action.basis();
    }
    struct Row {
        const char* label;
        QString value;
        const char* key;
    };
    const std::vector<Row> rows = {
        {"Experiment", action.experiment(), "team_summary_experiment"},
        {"Owner", action.owner(), "team_summary_owner"},
        {"Due", action.dueDate() ? formatDate(*action.dueDate(), now) : QString(), "team_summary_due"},
        {"Metric", action.metric(), "team_summary_metric"},
        {"Pre-mortem", action.preMortem(), "team_summary_pre_mortem"},
        {"AI does", action.aiRole(), "team_summary_ai_role"},
        {"Example", action.exampleIo(), "team_summary_example_io"},
        {"Confidence", confidence, "team_summary_confidence"},
        {"Reason", action.reason(), "team_summary_reason"},
        {"Case against", action.parkCounter(), "team_summary_counter"},
        {"Look again", draft.reopenOn() ? formatDate(*draft.reopenOn(), now) : QString(), "team_summary_look_again"},
        {"Notes", action.notes(), "team_summary_notes"},
    };
    QList<TeamSummaryRow> shown;
    for (const Row& row : rows) {
        if (!row.value.trimmed().isEmpty())
            shown.append({QString::fromLatin1(row.label), row.value, QString::fromLatin1(row.key)});
    }
    return shown;
}

QString teamCloseMarkdown(const Opportunity& opportunity, Decision decision, const TeamCloseDraft& draft)
{
    const NextAction& action = draft.action();
    QString lines;
    const auto line = [&lines](const QString& label, const QString& value) {
        const QString text = markdownLines(value, 2);
        if (!text.isEmpty())
            lines += QStringLiteral("- **") + label + QStringLiteral(":** ") + text + u'\n';
    };
    line(QStringLiteral("AI does"), action.aiRole());
    line(QStringLiteral("Example (input → accepted output)"), action.exampleIo());
    line(QStringLiteral("Pre-mortem"), action.preMortem());
    if (action.confidence()) {
        QString confidence = percent(*action.confidence());
        if (!action.basis().isEmpty())
            confidence += QStringLiteral(" · ") + action.basis();
        line(QStringLiteral("Confidence"), confidence);
    }
    line(decision == Decision::kill ? QStringLiteral("Why stop") : QStringLiteral("Reopen when"), action.reason());
    line(QStringLiteral("Strongest reason it should not come back"), action.parkCounter());
    if (draft.reopenOn())
        line(QStringLiteral("Look again on"), isoDay(*draft.reopenOn()));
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
    const Opportunity folded = teamPromptOpportunity(opportunity, draft);
    if (!canComposePrompt(folded))
        return std::nullopt;
    return composePrompt(folded, draft.action());
}

QList<PromptInput> teamPromptMissing(const Opportunity& opportunity, const TeamCloseDraft& draft)
{
    return missingPromptInputs(teamPromptOpportunity(opportunity, draft));
}

} // namespace qm
