/*
 * Turns the close of a daily session into stored records and reads such records back as two
 * figures: the daily still waiting for a decision, and the parked ideas that are due again. One
 * table ties each field to its JSON key, its value and its check, and validation, drafts and
 * records all work from it. A close stores the next action of a keep first and the decision record
 * last, since that record ends the pending state. The providers read insights grouped by session
 * and pass them through memos, while the cut by due date is made anew on each run.
 */
#include "features/retrieval/daily_decision.h"

#include "data/local/store_order.h"
#include "data/providers/derived_memo.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/next_action_rules.h"
#include "features/closeout/next_action_store.h"
#include "features/closeout/text_measures.h"
#include "qm/date_utils.h"
#include "qm/lenient_json.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace qm {

namespace {

const QString kOwner = QStringLiteral("คุณ");
// Counted in graphemes, not in QChars, and without the ellipsis that a shortened title gains.
constexpr int kTitleLength = 60;

// The order matters to callers: firstBlockedDailyField reports the earliest blocked field and
// dailyClosePages returns its pages in this order. It differs from the record's key order in
// recordFieldsOf; a keep has aiRole third here and last there.
QList<DailyField> fieldsOf(DailyDecision decision)
{
    switch (decision) {
    case DailyDecision::keep:
        return {DailyField::counter, DailyField::nextStep, DailyField::aiRole,
                DailyField::dueDate, DailyField::metric,   DailyField::confidence};
    case DailyDecision::park:
        return {DailyField::reopenReason, DailyField::parkCounter, DailyField::reopenDate};
    case DailyDecision::kill:
        return {DailyField::killWhy};
    }
    return {};
}

// One entry per daily field, in the key order of the closure's JSON: its key,
// where its value lives, and, for a next-action field under another name, the
// field it is held to the solo close-out's bar for, under the decision given,
// with the daily card's own message where it has one. The reopen date and the
// kill reason have checks of their own.
struct DailyFieldSpec {
    DailyField field;
    const char* key;
    // At most one of the two member pointers is set. Code that walks the table takes a row with
    // neither as the confidence, so a new field of another type needs its own branch in those
    // places.
    QString DailyClosure::Fields::*text = nullptr;
    std::optional<qm::Instant> DailyClosure::Fields::*date = nullptr;
    // Empty for a field that is not checked as a next-action field; dailyFieldBlocker then falls
    // through to its switch, and actionFields skips the row.
    std::optional<ActionField> action;
    Decision checkedAs = Decision::test;
    QString message;  // empty: the close-out's message
};

const QList<DailyFieldSpec>& dailyFieldSpecs()
{
    using D = DailyField;
    using A = ActionField;
    using Fields = DailyClosure::Fields;
    static const QList<DailyFieldSpec> specs = {
        {D::counter, "counter", &Fields::counter, nullptr, A::preMortem, Decision::test,
         QStringLiteral("หนึ่งบรรทัด: ถ้าความคิดนี้ผิด มันจะผิดเพราะอะไร")},
        {D::nextStep, "next_step", &Fields::nextStep, nullptr, A::experiment, Decision::test,
         QStringLiteral("ขั้นต่อไปที่ทำได้จริง — ทำอะไร กับใคร หรือกับอะไร")},
        {D::dueDate, "due_date", nullptr, &Fields::dueDate, A::dueDate},
        {D::metric, "metric", &Fields::metric, nullptr, A::metric},
        {D::confidence, "confidence", nullptr, nullptr, A::confidence},
        {D::reopenReason, "reopen_reason", &Fields::reopenReason, nullptr, A::reason, Decision::park},
        {D::reopenDate, "reopen_date", nullptr, &Fields::reopenDate},
        {D::killWhy, "why", &Fields::killWhy},
        {D::parkCounter, "park_counter", &Fields::parkCounter, nullptr, A::parkCounter, Decision::park},
        {D::aiRole, "ai_role", &Fields::aiRole, nullptr, A::aiRole},
    };
    // Built on the first call and shared afterwards, so references to its rows stay valid.
    return specs;
}

// Precondition: the table has a row for the field, because the search result is dereferenced
// directly. A new DailyField therefore needs a row before it can appear in recordFieldsOf.
const DailyFieldSpec& dailyFieldSpec(DailyField field)
{
    const QList<DailyFieldSpec>& specs = dailyFieldSpecs();
    return *std::find_if(specs.begin(), specs.end(), [field](const DailyFieldSpec& spec) { return spec.field == field; });
}

// The closure's values of the given fields as the next action they stand
// for; the texts trimmed or as typed.
NextAction::Fields actionFields(const DailyClosure& closure, const QList<DailyField>& only, bool trimmed)
{
    NextAction::Fields action;
    for (const DailyFieldSpec& spec : dailyFieldSpecs()) {
        // The reopen date and the kill reason have no action field, so they never reach a next
        // action, even when the caller lists them.
        if (!spec.action || !only.contains(spec.field))
            continue;
        if (spec.text) {
            const QString& text = closure.fields().*spec.text;
            // Two member pointers meet here: the daily row says where to read in the closure, and
            // the action field's row says where to write in the next action.
            action.*actionFieldSpec(*spec.action).text = trimmed ? text.trimmed() : text;
        } else if (spec.date) {
            action.dueDate = closure.fields().*spec.date;
        } else {
            action.confidence = closure.confidence();
        }
    }
    return action;
}

// The closure as the next action its checks read, every value as typed.
NextAction checkedAction(const DailyClosure& closure)
{
    // Passes the values of all fields, not just the one being checked, since fieldBlocker is given
    // a whole next action. Texts stay untrimmed here, unlike in dailyNextAction.
    static constexpr auto every = allValues<DailyField>();
    return NextAction(actionFields(closure, QList<DailyField>(every.begin(), every.end()), false));
}

// Changes the wording and not the verdict: a field that passes stays without a message.
std::optional<QString> replaced(const std::optional<QString>& blocked, const QString& message)
{
    if (blocked)
        return message;
    return std::nullopt;
}

std::string isoOrEmpty(const std::optional<qm::Instant>& date)
{
    return date ? date->toIso8601().toStdString() : std::string();
}

// A missing confidence is written as null rather than a number. DailyClosure::fromJson accepts
// numbers alone, so null reads back as no confidence and stays distinct from 0.
qm::Json confidenceJson(std::optional<int> confidence)
{
    return confidence ? qm::Json(*confidence) : qm::Json(nullptr);
}

Insight decisionInsight(const QString& sessionId, const qm::Json& json, const qm::Instant& savedAt)
{
    // The id comes from the session alone, so a park decision and the later answer to its reopen
    // are recorded under the same id.
    return ReservedRecords::record<StoredDailyDecisionCodec>(ReservedInsight::dailyDecisionId(sessionId), sessionId,
                                                             json, savedAt);
}

// The fields a decision's record carries, in its key order; the owner
// follows the next step of a keep.
QList<DailyField> recordFieldsOf(DailyDecision decision)
{
    using D = DailyField;
    // A kill lists nothing because its one text, the reason, is written by decisionJson under the
    // fixed key "why".
    switch (decision) {
    case DailyDecision::keep: return {D::counter, D::nextStep, D::dueDate, D::metric, D::confidence, D::aiRole};
    case DailyDecision::park: return {D::reopenReason, D::parkCounter, D::reopenDate};
    case DailyDecision::kill: return {};
    }
    return {};
}

// The decision JSON of a close; the records are made outside the coroutines.
qm::Json decisionJson(const QString& cardId, const DailyClosure& closure, DailyDecision decision)
{
    qm::Json json = qm::Json::object();
    json["card_id"] = cardId.toStdString();
    json["decision"] = wireName(decision).toStdString();
    // The key is present for all three decisions; a keep and a park carry an empty text.
    json["why"] = decision == DailyDecision::kill ? closure.killWhy().trimmed().toStdString() : std::string();
    for (DailyField field : recordFieldsOf(decision)) {
        const DailyFieldSpec& spec = dailyFieldSpec(field);
        if (spec.text)
            json[spec.key] = (closure.fields().*spec.text).trimmed().toStdString();
        else if (spec.date)
            json[spec.key] = isoOrEmpty(closure.fields().*spec.date);
        else
            json[spec.key] = confidenceJson(closure.confidence());
        // The owner is no field of the closure but a constant, so it is added by hand right after
        // the next step. Since only a keep lists that step, a park or a kill has no owner.
        if (field == DailyField::nextStep)
            json["owner"] = kOwner.toStdString();
    }
    return json;
}

// Writes the park decision again with the user's answer. With a new date the idea stays parked and
// falls due again then; without one the old date stays and reopened_at is stamped, which makes
// parkedReopensOf leave the record out from then on.
qm::Json reopenJson(const DueReopen& reopen, const std::optional<QString>& parkCounterVerdict,
                    const std::optional<qm::Instant>& newDate, const qm::Instant& now)
{
    qm::Json json = qm::Json::object();
    json["card_id"] = reopen.cardId.toStdString();
    json["decision"] = "park";
    json["why"] = "";
    json["reopen_reason"] = reopen.reopenReason.toStdString();
    // The counter and its verdict are left out when there is none, whereas "why" is written even
    // though it is empty.
    if (!reopen.parkCounter.isEmpty())
        json["park_counter"] = reopen.parkCounter.toStdString();
    if (parkCounterVerdict)
        json["park_counter_verdict"] = parkCounterVerdict->toStdString();
    json["reopen_date"] = (newDate ? *newDate : reopen.reopenDate).toIso8601().toStdString();
    if (!newDate)
        json["reopened_at"] = now.toIso8601().toStdString();
    return json;
}

} // namespace

DailyClosure DailyClosure::copyWith(const Changes& changes) const
{
    // A change that is not set keeps the present value. For the two dates this means an empty
    // value cannot clear a date, while a text can be replaced by an empty one.
    Fields next = m_fields;
    if (changes.aiRole)
        next.aiRole = *changes.aiRole;
    if (changes.dueDate)
        next.dueDate = changes.dueDate;
    if (changes.metric)
        next.metric = *changes.metric;
    if (changes.reopenDate)
        next.reopenDate = changes.reopenDate;
    return DailyClosure(std::move(next));
}

qm::Json DailyClosure::toJson() const
{
    qm::Json json = qm::Json::object();
    // Writes all fields, whatever the decision, and keeps the texts as typed, so a draft comes
    // back unaltered. The trimmed form with just the decision's own fields is made by
    // decisionJson.
    for (const DailyFieldSpec& spec : dailyFieldSpecs()) {
        if (spec.text)
            json[spec.key] = (m_fields.*spec.text).toStdString();
        else if (spec.date)
            json[spec.key] = isoOrEmpty(m_fields.*spec.date);
        else
            json[spec.key] = confidenceJson(m_fields.confidence);
    }
    return json;
}

DailyClosure DailyClosure::fromJson(const qm::Json& json)
{
    // Anything but an object gives an empty closure, not a failure.
    if (!json.is_object())
        return {};
    std::optional<int> confidence;
    const auto number = json.find("confidence");
    if (number != json.end() && number->is_number()) {
        // The fraction is dropped, so 72.9 becomes 72. The value is then tested for being finite
        // and clamped to the range of int before the cast, because casting a double outside that
        // range is undefined behaviour in C++.
        const double value = std::trunc(number->get<double>());
        if (std::isfinite(value))
            confidence = static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
    }
    Fields fields;
    for (const DailyFieldSpec& spec : dailyFieldSpecs()) {
        if (spec.text)
            fields.*spec.text = qm::json::lenientText(json, spec.key);
        else if (spec.date)
            fields.*spec.date = qm::json::lenientTime(json, spec.key);
    }
    fields.confidence = confidence;
    return DailyClosure(std::move(fields));
}

QString DailyDraft::encode() const
{
    qm::Json json = qm::Json::object();
    // Null stands for a draft without a choice; tryDecode skips it because it is not a string.
    json["decision"] = decision ? qm::Json(wireName(*decision).toStdString()) : qm::Json(nullptr);
    json["closure"] = closure.toJson();
    json["bridge"] = bridge.toStdString();
    return qm::toJsonText(json);
}

std::optional<DailyDraft> DailyDraft::tryDecode(const QString& text)
{
    // Just blank text or text that is no JSON object fails as a whole. Past this point a missing
    // or mistyped decision or closure leaves the draft's default, so the other parts of a damaged
    // draft survive.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const auto json = qm::tryParseObject(text);
    if (!json)
        return std::nullopt;
    DailyDraft draft;
    const auto decision = json->find("decision");
    if (decision != json->end() && decision->is_string())
        draft.decision = fromWireName<DailyDecision>(qm::textOf(*decision));
    const auto closure = json->find("closure");
    if (closure != json->end() && closure->is_object())
        draft.closure = DailyClosure::fromJson(*closure);
    draft.bridge = qm::json::lenientText(*json, "bridge");
    return draft;
}

std::optional<StoredDailyDecision> StoredDailyDecision::tryDecode(const Insight& insight)
{
    // Stricter than the draft's decoder: the record must carry the decision marker, hold an object
    // and name a known decision. The remaining values are read leniently.
    if (insight.cardId() != ReservedInsight::dailyDecisionMarker)
        return std::nullopt;
    const auto json = qm::tryParseObject(insight.text());
    if (!json)
        return std::nullopt;
    const auto decision = json->find("decision");
    if (decision == json->end() || !decision->is_string())
        return std::nullopt;
    const auto parsed = fromWireName<DailyDecision>(qm::textOf(*decision));
    if (!parsed)
        return std::nullopt;
    return StoredDailyDecision{
        .parkCounter = qm::json::lenientText(*json, "park_counter"),
        .cardId = qm::json::lenientText(*json, "card_id"),
        .decision = *parsed,
        .reopenReason = qm::json::lenientText(*json, "reopen_reason"),
        .reopenDate = qm::json::lenientTime(*json, "reopen_date"),
        .reopenedAt = qm::json::lenientTime(*json, "reopened_at"),
    };
}

QString PendingDaily::label() const
{
    return QStringLiteral("ยังไม่ได้ตัดสินใจ: ") + title;
}

std::optional<QString> dailyDecisionError(const QString& why)
{
    // The reason needs at least six visible characters: a length of 5 is refused and 6 passes.
    if (visibleLength(why) > 5)
        return std::nullopt;
    return QStringLiteral("ทิ้งได้ — แต่เขียนหนึ่งบรรทัดว่าทำไม");
}

std::optional<QString> dailyFieldBlocker(DailyField field, const DailyClosure& closure)
{
    // Fields with an action field are settled in this loop by the close-out's check, under the
    // decision named in their row. The row's own message replaces the check's message when it has
    // one.
    for (const DailyFieldSpec& spec : dailyFieldSpecs()) {
        if (spec.field != field || !spec.action)
            continue;
        const std::optional<QString> blocked = fieldBlocker(spec.checkedAs, *spec.action, checkedAction(closure));
        return spec.message.isEmpty() ? blocked : replaced(blocked, spec.message);
    }
    // Reached by the reopen date and the kill reason. The other cases are listed without a
    // default, so the compiler can warn when a new field is not handled.
    switch (field) {
    case DailyField::reopenDate:
        if (closure.reopenDate())
            return std::nullopt;
        return QStringLiteral("เลือกวันที่จะกลับมาเปิดดู — ไม่มีวัน ก็ไม่มีวันกลับมา");
    case DailyField::killWhy:
        return dailyDecisionError(closure.killWhy());
    // Checked as next-action fields above.
    case DailyField::counter:
    case DailyField::nextStep:
    case DailyField::dueDate:
    case DailyField::metric:
    case DailyField::confidence:
    case DailyField::reopenReason:
    case DailyField::parkCounter:
    case DailyField::aiRole: break;
    }
    return std::nullopt;
}

std::optional<DailyField> firstBlockedDailyField(DailyDecision decision, const DailyClosure& closure)
{
    // Stops at the first failing field, so the answer points to where the user should go next; no
    // value means the closure can be saved.
    for (const DailyField field : fieldsOf(decision)) {
        if (dailyFieldBlocker(field, closure))
            return field;
    }
    return std::nullopt;
}

QList<DailyField> dailyClosePages(DailyDecision decision, const DailyClosure& closure)
{
    // A park or a kill gets all its pages, even for fields that are filled in already, such as a
    // prefilled reopen date.
    if (decision != DailyDecision::keep)
        return fieldsOf(decision);
    QList<DailyField> pages;
    for (const DailyField field : fieldsOf(decision)) {
        // A keep asks just for what still fails. Confidence gets no page even when it is blocked,
        // but firstBlockedDailyField still checks it, so an empty page list does not mean that the
        // closure passes.
        if (field != DailyField::confidence && dailyFieldBlocker(field, closure))
            pages.append(field);
    }
    return pages;
}

std::pair<DailyClosure, QSet<DailyField>> prefillDailyClosure(DailyDecision decision, const DailyClosure& closure,
                                                               const QString& answer, const qm::Instant& now)
{
    // Suggests values for empty fields and returns the set of those it filled, so the caller can
    // tell them from the user's own. A field that already has a value is left alone and is not in
    // the set.
    const QString trimmed = answer.trimmed();
    DailyClosure::Changes changes;
    QSet<DailyField> filled;
    switch (decision) {
    case DailyDecision::keep:
        if (!closure.dueDate()) {
            // 168 hours are seven days; dateOnly then reduces the moment to its date.
            changes.dueDate = dateOnly(now + std::chrono::hours(168));
            filled.insert(DailyField::dueDate);
        }
        // The answer becomes the metric only if it would pass the metric's check on its own,
        // tested on a closure that holds nothing else. Otherwise the field stays empty and keeps
        // its page.
        if (closure.metric().trimmed().isEmpty() && !trimmed.isEmpty()
            && !dailyFieldBlocker(DailyField::metric, DailyClosure({.metric = trimmed}))) {
            changes.metric = trimmed;
            filled.insert(DailyField::metric);
        }
        // Tested apart from the metric, so one answer can fill both fields, one of them or
        // neither.
        if (closure.aiRole().trimmed().isEmpty() && !trimmed.isEmpty() && !aiRoleBlocker(trimmed)) {
            changes.aiRole = trimmed;
            filled.insert(DailyField::aiRole);
        }
        break;
    case DailyDecision::park:
        if (!closure.reopenDate()) {
            changes.reopenDate = defaultReopenDate(now);
            filled.insert(DailyField::reopenDate);
        }
        break;
    case DailyDecision::kill:
        break;
    }
    return {closure.copyWith(changes), filled};
}

QString dailyFieldPrinciple(DailyField field)
{
    switch (field) {
    case DailyField::counter:
    case DailyField::parkCounter:
        return QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" (prospective hindsight)");
    case DailyField::nextStep:
    case DailyField::dueDate:
        return QStringLiteral("แผนที่ระบุคน วัน และเงื่อนไข ทำสำเร็จมากกว่าความตั้งใจลอย ๆ (implementation intention) — MVP 7 วันคือแผนแบบนั้น");
    case DailyField::metric:
        return QStringLiteral("ความจำหยิบภาพที่นึกออกง่ายมาแทนความจริง (availability) — ตัวเลขหนึ่งตัวดึงเรากลับไปที่เหตุการณ์จริง");
    case DailyField::confidence:
        return QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)");
    case DailyField::reopenReason:
    case DailyField::reopenDate:
        return QStringLiteral("ดึงความคิดเดิมกลับมาทดสอบหลังเว้นระยะ จำและใช้ได้จริงกว่าคิดครั้งเดียว (retrieval + spacing)");
    case DailyField::killWhy:
        return QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?");
    case DailyField::aiRole:
        return QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — พูดความสามารถก่อน ค่อยเลือกเครื่องมือ");
    }
    return {};
}

std::optional<NextAction> dailyNextAction(DailyDecision decision, const DailyClosure& closure)
{
    // A park and a kill have no next action, which makes saveDailyDecision skip its first write.
    if (decision != DailyDecision::keep)
        return std::nullopt;
    // Texts are trimmed here because this action is the one to be stored, while the checks read
    // them as typed. The owner is set afterwards, since it has no row in the table.
    NextAction::Fields action = actionFields(closure, fieldsOf(DailyDecision::keep), true);
    action.owner = kOwner;
    return NextAction(std::move(action));
}

// The texts and the closure are taken by value because the coroutine may still need them after the
// caller's statement has ended. The repository and the clock are references and must outlive the
// task.
QCoro::Task<> saveDailyDecision(SessionRepository& sessions, QString cardId, DailyClosure closure,
                                DailyDecision decision, QString sessionId, const qm::Clock& clock)
{
    const std::optional<NextAction> action = dailyNextAction(decision, closure);
    // The decision record is what takes the daily off the pending list, so it
    // goes last: if the next action cannot be stored, the user can try again.
    if (action)
        co_await saveNextAction(sessions, sessionId, *action, clock);
    const Insight record = decisionInsight(sessionId, decisionJson(cardId, closure, decision), clock.now());
    co_await sessions.saveInsight(record);
}

QString dailyDraftId(const QString& sessionId)
{
    return ReservedInsight::dailyDraftId(sessionId);
}

QCoro::Task<> saveDailyDraft(SessionRepository& sessions, QString sessionId, DailyDraft draft, const qm::Clock& clock)
{
    const Insight record =
        ReservedRecords::record<DailyDraftCodec>(dailyDraftId(sessionId), sessionId, draft, clock.now());
    co_await sessions.saveInsight(record);
}

QString dailySessionTitle(const QString& prefix, const QString& text)
{
    // Trimmed, every run of white space (line breaks included) one blank.
    QString line = text.simplified();

    // Steps by grapheme so a cut never parts a base letter from its combining marks, as Thai
    // vowels and tone marks would be when counting QChars.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() >= 0) {
        // The place of the 60th boundary is just remembered; the text is shortened once a 61st
        // grapheme proves to exist. So 60 graphemes stay whole, and 61 become the first 60 plus
        // the ellipsis.
        if (++count == kTitleLength)
            cut = graphemes.position();
        else if (count > kTitleLength) {
            line = line.left(cut) + QStringLiteral("…");
            break;
        }
    }

    // The separator appears only between two parts that both have text; with one part blank the
    // other stands alone, and with both blank the title is empty.
    const QString head = prefix.trimmed();
    if (head.isEmpty())
        return line;
    if (line.isEmpty())
        return head;
    return head + QStringLiteral(" · ") + line;
}

namespace {

// The open dailies (active, with a first card), newest started first, equal
// starts in the sessions' order: the order of the pending list.
QList<SoloSession> openDailies(const QList<SoloSession>& sessions)
{
    QList<SoloSession> open;
    for (const SoloSession& session : sessions) {
        // The test for a card here is what allows pendingDaily to take the first card id without
        // checking for an empty list.
        if (session.mode() == SoloMode::dailyThinking && session.status() == SessionStatus::active
            && !session.cardIds().isEmpty())
            open.append(session);
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const SoloSession& a, const SoloSession& b) { return a.startedAt().isAfter(b.startedAt()); });
    return open;
}

// What a daily's own insights (newest first) give its pending entry; the
// session says which card's answer counts, so every card's first is kept.
struct DailyNotes {
    bool decided = false;
    QList<Insight> answers;  // the first with text of each card, in the insights' order
    std::optional<DailyDraft> draft;
    QString bridge;
};

DailyNotes dailyNotes(const QList<Insight>& own)
{
    // One pass from newest to oldest, in which the first match of each kind counts.
    DailyNotes notes;
    bool bridgeSeen = false;
    bool draftSeen = false;
    for (const Insight& insight : own) {
        // Any decision record, decodable or not, settles the daily.
        if (insight.cardId() == ReservedInsight::dailyDecisionMarker)
            return DailyNotes{.decided = true};
        // Marked as seen before decoding, so a newer record that cannot be decoded is not passed
        // over for an older one. Its raw text serves as the bridge instead.
        if (!bridgeSeen && insight.cardId() == BridgeLineCodec::marker) {
            bridgeSeen = true;
            const auto line = BridgeLineCodec::decode(insight);
            notes.bridge = line && *line ? (*line)->text() : insight.text();
        } else if (!draftSeen && insight.cardId() == DailyDraftCodec::marker) {
            // As with the bridge, the newest draft decides: if it cannot be decoded there is no
            // draft, even when an older one is readable.
            draftSeen = true;
            notes.draft = DailyDraftCodec::decode(insight);
        }
        // Bridge and draft records come through here as well and may be kept under their marker as
        // the card id. They do not stand in for an answer, since pendingDaily looks for the id of
        // the session's first card.
        const bool cardAnswered = std::any_of(notes.answers.cbegin(), notes.answers.cend(), [&](const Insight& answer) {
            return answer.cardId() == insight.cardId();
        });
        // A blank insight does not count as the card's answer, so an older one with text can still
        // supply it.
        if (!cardAnswered && !insight.text().trimmed().isEmpty())
            notes.answers.append(insight);
    }
    return notes;
}

std::optional<PendingDaily> pendingDaily(const SoloSession& session, const DailyNotes& notes)
{
    // A daily is pending when it has no decision record and its first card has an answer with
    // text; answers to other cards do not make it pending.
    if (notes.decided)
        return std::nullopt;
    const QString& firstCard = session.cardIds().first();
    const auto answer = std::find_if(notes.answers.cbegin(), notes.answers.cend(),
                                     [&](const Insight& insight) { return insight.cardId() == firstCard; });
    if (answer == notes.answers.cend())
        return std::nullopt;
    // A session without a problem text takes the answer as its title.
    const QString title = session.problem().trimmed().isEmpty() ? answer->text() : session.problem();
    return PendingDaily{session.id(), firstCard, notes.draft, title, answer->text(), notes.bridge};
}

// A parked decision and where its record stands in allInsights' order.
struct ParkedReopen {
    DueReopen reopen;
    qm::Instant recordedAt;
    QString recordId;
};

// The session's parked decisions with a reopen date, not yet reopened, in
// the order of its insights, each with its answer: the first insight of its
// card.
QList<ParkedReopen> parkedReopensOf(const QList<Insight>& own, const ReservedRecords& records)
{
    QList<ParkedReopen> parked;
    for (const Reserved<StoredDailyDecision>& record : records.of<StoredDailyDecisionCodec>(own)) {
        const StoredDailyDecision& decision = record.value;
        // A record with reopened_at has been dealt with, and one without a date can never fall
        // due, so both are dropped along with keeps and kills.
        if (decision.decision != DailyDecision::park || !decision.reopenDate || decision.reopenedAt)
            continue;
        // Takes the first insight of the card even if its text is blank, unlike dailyNotes. A card
        // without an insight gives an empty answer and the reopen stays in the list.
        const auto answer = std::find_if(own.cbegin(), own.cend(),
                                         [&](const Insight& note) { return note.cardId() == decision.cardId; });
        parked.append({DueReopen{record.insight.sessionId(), decision.cardId, decision.parkCounter,
                                 answer == own.cend() ? QString() : answer->text(), decision.reopenReason,
                                 *decision.reopenDate},
                       record.insight.createdAt(), record.insight.id()});
    }
    return parked;
}

// Earliest reopen date first; equal dates in allInsights' order of their
// records: newest first, equal times in the order of the box's stored keys
// (shorter keys first, so "s9" before "s10").
bool reopensBefore(const ParkedReopen& a, const ParkedReopen& b)
{
    if (!a.reopen.reopenDate.isAtSameMomentAs(b.reopen.reopenDate))
        return a.reopen.reopenDate.isBefore(b.reopen.reopenDate);
    if (!a.recordedAt.isAtSameMomentAs(b.recordedAt))
        return a.recordedAt.isAfter(b.recordedAt);
    // The last tie-break, on the record's id, makes the order independent of how the sessions were
    // gathered.
    return storedBefore(a.recordId, b.recordId);
}

// The tags of the figures' memos (DerivedMemos).
struct PendingDailyFigure {};
struct OpenDailiesFigure {};
struct DailyNotesFigure {};
struct ParkedReopensFigure {};
struct SessionReopensFigure {};

// Every parked decision with a reopen date, not yet reopened, with its answer,
// earliest reopen date first: those due at a moment are the front of it.
// Each session's part is kept until its insights change.
QList<DueReopen> parkedDailyReopens(DerivedMemos& memos, const QList<QList<Insight>>& insightsBySession,
                                    const ReservedRecords& records)
{
    auto& ofEach = memos.of<SessionReopensFigure, DerivedEachMemo<QList<ParkedReopen>, Insight>>();
    // This list owns the records that the pointers below refer to, so it must stay alive and
    // unchanged until the result is built.
    const QList<QList<ParkedReopen>> parts =
        ofEach.get(insightsBySession, [&](const QList<Insight>& list) { return parkedReopensOf(list, records); });
    // Pointers are sorted in place of the records, which saves moving their texts and dates about;
    // the reopens are copied once, in their final order.
    std::vector<const ParkedReopen*> parked;
    for (const QList<ParkedReopen>& own : parts) {
        for (const ParkedReopen& reopen : own)
            parked.push_back(&reopen);
    }
    std::sort(parked.begin(), parked.end(),
              [](const ParkedReopen* a, const ParkedReopen* b) { return reopensBefore(*a, *b); });
    QList<DueReopen> due;
    due.reserve(qsizetype(parked.size()));
    for (const ParkedReopen* reopen : parked)
        due.append(reopen->reopen);
    return due;
}

QList<DueReopen> dueDailyReopensBy(const QList<DueReopen>& parked, const qm::Instant& now)
{
    // Relies on the list being sorted by date, so the first date still ahead ends the due part. A
    // date equal to now is due. With dates on days 1, 3 and 5 and now on day 3, the count is 2.
    const auto end = std::find_if(parked.cbegin(), parked.cend(),
                                  [&](const DueReopen& reopen) { return now.isBefore(reopen.reopenDate); });
    const qsizetype count = end - parked.cbegin();
    // When all are due the list itself is returned, which shares its data under Qt's implicit
    // sharing instead of copying the elements.
    return count == parked.size() ? parked : parked.first(count);
}

} // namespace

QList<PendingDaily> pendingDailies(DerivedMemos& memos, const QList<SoloSession>& sessions,
                                   const QList<QList<Insight>>& insightsBySession)
{
    using Open = DerivedMemo<QList<SoloSession>, QList<SoloSession>>;
    // Kept while the sessions stay the same, so a new insight does not cause the dailies to be
    // filtered and sorted again.
    const QList<SoloSession> open =
        memos.of<OpenDailiesFigure, Open>().get(sessions, [&] { return openDailies(sessions); });
    QList<QList<Insight>> insightsOfOpen;
    insightsOfOpen.reserve(open.size());
    for (const SoloSession& session : open) {
        const qsizetype at = placeOfSession(insightsBySession, session.id());
        // A session without insights still adds an empty list. This keeps the positions in step,
        // and the loop below depends on it when it pairs open[i] with notes[i].
        insightsOfOpen.append(at < 0 ? QList<Insight>() : insightsBySession[at]);
    }
    // Memoised by session, so after a save the notes are worked out again just for the lists that
    // changed.
    const QList<DailyNotes> notes =
        memos.of<DailyNotesFigure, DerivedEachMemo<DailyNotes, Insight>>().get(insightsOfOpen, dailyNotes);
    QList<PendingDaily> pending;
    for (qsizetype i = 0; i < open.size(); ++i) {
        if (std::optional<PendingDaily> daily = pendingDaily(open[i], notes[i]))
            pending.append(std::move(*daily));
    }
    return pending;
}

QList<DueReopen> dueDailyReopens(DerivedMemos& memos, const QList<QList<Insight>>& insightsBySession,
                                 const ReservedRecords& records, const qm::Instant& now)
{
    using Parked = DerivedMemo<QList<DueReopen>, QList<QList<Insight>>>;
    // The memo covers the sorted list of all parked ideas and leaves the time out. Were now part
    // of it, the result would be new on each call; instead the cheap cut below is the step that
    // depends on the clock.
    const QList<DueReopen> parked = memos.of<ParkedReopensFigure, Parked>().get(
        insightsBySession, [&] { return parkedDailyReopens(memos, insightsBySession, records); });
    return dueDailyReopensBy(parked, now);
}

QCoro::Task<> answerReopen(SessionRepository& sessions, DueReopen reopen, std::optional<QString> parkCounterVerdict,
                           std::optional<qm::Instant> newDate, const qm::Clock& clock)
{
    // Read once, so that the reopened_at stamp and the record's own time are the same moment.
    const qm::Instant now = clock.now();
    // Goes under the session's decision id and keeps the park decision, so the daily stays decided
    // whichever answer the user gave.
    const Insight record = decisionInsight(reopen.sessionId, reopenJson(reopen, parkCounterVerdict, newDate, now), now);
    co_await sessions.saveInsight(record);
}

// Both figures read the insights from the store under its revision: the
// whole box's read (allInsightsProvider) would copy every insight again after
// each save. Each refresh of the store's reads computes them again, so a
// reopen that fell due shows then.

const qm::FutureProvider<std::optional<PendingDaily>> pendingDailyProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<PendingDaily>> {
        // Makes the provider run again after an insight is written; the sessions are watched
        // separately through their own provider below.
        ref.watch(localRevisionProvider({LocalWriteKind::insight}));
        // Held as a shared pointer in the coroutine, so the repository stays alive across the
        // awaits.
        const std::shared_ptr<SessionRepository> repository = ref.watch(sessionRepositoryProvider);
        const QList<SoloSession> sessions = co_await ref.watchFuture(allSessionsProvider);
        const QList<QList<Insight>> insights = co_await repository->insightsBySession();
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        using Figure = DerivedMemo<std::optional<PendingDaily>, QList<SoloSession>, QList<QList<Insight>>>;
        // Keyed by both lists, so a run with unchanged sessions and insights returns the kept
        // result without going through the inner memos.
        co_return memos->of<PendingDailyFigure, Figure>().get(sessions, insights, [&]() -> std::optional<PendingDaily> {
            const QList<PendingDaily> pending = pendingDailies(*memos, sessions, insights);
            if (pending.isEmpty())
                return std::nullopt;
            // The list is ordered newest started first, so this is the latest open daily that has
            // an answer and no decision.
            return pending.first();
        });
    },
    {.name = "pendingDailyProvider"});

const qm::FutureProvider<QList<DueReopen>> dueDailyReopensProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<DueReopen>> {
        // Read and not watched, so the passing of time alone does not run the provider again.
        const std::shared_ptr<const qm::Clock> clock = ref.read(clockProvider);
        ref.watch(localRevisionProvider({LocalWriteKind::insight}));
        const std::shared_ptr<SessionRepository> repository = ref.watch(sessionRepositoryProvider);
        const QList<QList<Insight>> insights = co_await repository->insightsBySession();
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        // The time is taken after the insights have arrived, so a reopen that fell due during the
        // wait is included.
        co_return dueDailyReopens(*memos, insights, *records, clock->now());
    },
    {.name = "dueDailyReopensProvider"});

} // namespace qm
