/*
 * Decides which fields a decision asks for and whether each is good enough to save.
 * actionFieldsFor gives the list, and fieldBlocker sends a field to the rules for BUILD and TEST,
 * PARK or KILL, which return a message or none. nextActionBlocker and firstBlockedField walk that
 * list with fieldBlocker, so the summary and the first blocked page agree. The rules keep no state
 * beyond a constant pattern.
 */
#include "features/closeout/next_action_rules.h"

#include "features/closeout/answer_evidence.h"
#include "features/closeout/text_measures.h"
#include "qm/date_utils.h"

#include <QRegularExpression>

#include <chrono>

namespace qm {

namespace {

std::optional<QString> when(bool blocked, const QString& message)
{
    if (blocked)
        return message;
    return std::nullopt;
}

const QRegularExpression& leadingLabel()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(input|output|อินพุต|เอาต์พุต)\\s*:\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Makes texts that differ only in case or spacing equal: "Budget  Returns " and "budget returns"
// both become "budget returns".
QString normalised(const QString& text)
{
    return text.toLower().simplified();
}

std::optional<QString> buildOrTestBlocker(ActionField field, const NextAction& action)
{
    switch (field) {
    case ActionField::experiment:
        return when(visibleLength(action.experiment()) < 8,
                    QStringLiteral("เขียนการทดลองให้ทำตามได้จริง — ทำอะไร กับอะไร กี่ชิ้น"));
    case ActionField::owner:
        return when(visibleLength(action.owner()) < 2, QStringLiteral("ใส่ชื่อคนรับผิดชอบหนึ่งคน"));
    case ActionField::dueDate:
        return when(!action.dueDate(), QStringLiteral("เลือกวันครบกำหนด — ไม่มีวัน ก็ไม่มีวันกลับมาเช็กผล"));
    case ActionField::metric:
        // Length comes first, so "30%" is told it is too short although it holds a number; a
        // longer text without a number or threshold gets the second message.
        if (visibleLength(action.metric()) < 10)
            return QStringLiteral("ตัวชี้วัดสั้นเกินไป — บอกว่าวัดอะไร และเท่าไหร่ถึงเรียกว่าได้ผล");
        return when(!isMeasurable(action.metric()),
                    QStringLiteral("ตัวชี้วัดต้องมีตัวเลขหรือเกณฑ์ เช่น \"ไม่เกิน 1 วัน\" หรือ \"ลดลง 30%\""));
    case ActionField::preMortem:
        return when(visibleLength(action.preMortem()) < 12,
                    QStringLiteral("เขียนเหตุที่มันพังเป็นประโยค — อย่างน้อยหนึ่งเหตุผลจริง"));
    case ActionField::exampleIo:
        // The whole-text minimum lives here and not in exampleIoBlocker: "abc → def" has three
        // characters on each side but is still blocked as too short.
        if (visibleLength(action.exampleIo()) < 12)
            return QStringLiteral("ใส่ input จริงหนึ่งชิ้น และ output ที่ยอมรับได้");
        return exampleIoBlocker(action.exampleIo());
    case ActionField::confidence:
        return when(!action.confidence(), QStringLiteral("เลื่อนบอกว่ามั่นใจกี่ %"));
    case ActionField::basis:
        return when(action.basis().isEmpty(),
                    QStringLiteral("เลือกว่าความมั่นใจนี้มาจากสิ่งที่เห็นจริง หรือสิ่งที่เชื่อ"));
    case ActionField::aiRole:
        return aiRoleBlocker(action.aiRole());
    default:
        return std::nullopt;
    }
}

std::optional<QString> parkBlocker(ActionField field, const NextAction& action)
{
    switch (field) {
    case ActionField::dueDate:
        return when(!action.dueDate(),
                    QStringLiteral("เลือกวันที่จะกลับมาดูไอเดียนี้อีกครั้ง — PARK ที่ไม่มีวันเปิด คือ KILL แบบเงียบ ๆ"));
    case ActionField::reason:
        return when(visibleLength(action.reason()) < 6,
                    QStringLiteral("หนึ่งบรรทัด: อะไรจะทำให้กลับมาเปิดไอเดียนี้อีก"));
    case ActionField::parkCounter:
        // The only PARK rule that needs two fields, so editing the reason can block or unblock the
        // counter-argument.
        return parkCounterBlocker(action.parkCounter(), action.reason());
    default:
        return std::nullopt;
    }
}

// killedBy blocks whenever it is blank, whether or not the session has assumptions. Only
// actionFieldsFor knows that, so callers should ask about the fields it lists.
std::optional<QString> killBlocker(ActionField field, const NextAction& action)
{
    switch (field) {
    case ActionField::reason:
        return when(visibleLength(action.reason()) < 6, QStringLiteral("หนึ่งบรรทัด: ทำไมถึงพอแค่นี้"));
    case ActionField::killedBy:
        return when(action.killedBy().trimmed().isEmpty(),
                    QStringLiteral("แตะหนึ่งข้อ: สมมติฐานไหนที่ทำให้ไอเดียนี้ไปต่อไม่ได้ (หรือ \"ไม่ใช่ข้อไหนเลย\")"));
    default:
        return std::nullopt;
    }
}

} // namespace

// The order returned is also the order of the labels in nextActionBlocker and of the search in
// firstBlockedField.
QList<ActionField> actionFieldsFor(std::optional<Decision> decision, bool hasAssumptions)
{
    if (!decision)
        return {ActionField::notes};
    switch (*decision) {
    case Decision::build:
    case Decision::test:
        return buildOrTestActionFields();
    case Decision::park:
        return {ActionField::reason, ActionField::parkCounter, ActionField::dueDate};
    case Decision::kill:
        if (hasAssumptions)
            return {ActionField::reason, ActionField::killedBy};
        return {ActionField::reason};
    }
    // Reached only by a value outside the four decisions, since each case above returns.
    return {};
}

std::optional<QString> fieldBlocker(std::optional<Decision> decision, ActionField field, const NextAction& action)
{
    if (!decision || field == ActionField::notes)
        return std::nullopt;
    if (isBuildOrTest(decision))
        return buildOrTestBlocker(field, action);
    if (decision == Decision::park)
        return parkBlocker(field, action);
    // BUILD, TEST and PARK have returned by now, which leaves KILL.
    return killBlocker(field, action);
}

std::optional<QString> aiRoleBlocker(const QString& aiRole)
{
    // Tested before the chain, so a tool name gets the message about tools and not the one about
    // too few steps.
    if (namesTool(aiRole))
        return QStringLiteral("นี่คือชื่อเครื่องมือ ไม่ใช่สิ่งที่มันทำ — เขียนเป็นลำดับกริยา เช่น \"อ่าน → จัดอันดับ → "
                              "แจ้งเตือน\" แล้ว tool ไหนก็ทำตามได้");
    if (verbChainSteps(aiRole).size() < 2)
        return QStringLiteral("เขียนเป็นลำดับกริยาอย่างน้อยสองขั้น เช่น \"อ่าน → จัดอันดับ → แจ้งเตือน\" — "
                              "ความสามารถ ไม่ใช่ชื่อ tool");
    return std::nullopt;
}

// Tries the cheapest answer first: two sides of at least 3 visible characters pass. Otherwise the
// message depends on what is lacking: no arrow, then no output if the input is long enough, else
// no input. When both sides are too short, the input is asked for first.
std::optional<QString> exampleIoBlocker(const QString& exampleIo)
{
    const std::optional<ExampleIo> pair = splitExampleIo(exampleIo);
    if (pair && visibleLength(pair->input) >= 3 && visibleLength(pair->output) >= 3)
        return std::nullopt;
    const QStringList pieces = splitAtArrows(exampleIo);
    if (pieces.size() < 2)
        return QStringLiteral("แยกเป็นสองฝั่งด้วยลูกศร: input จริงหนึ่งชิ้น → output ที่ยอมรับ เช่น "
                              "\"ใบแจ้งหนี้ #4471 → ธง 3 บรรทัดที่ยอดไม่ตรง\"");
    QString input = pair ? pair->input : pieces.first();
    const auto label = leadingLabel().match(input);
    // A left side of just "input:" must count as empty. With the label left in, its own letters
    // would reach the minimum of 3 and the message would wrongly ask for the output.
    if (label.hasMatch())
        input.remove(0, label.capturedLength());
    if (visibleLength(input) >= 3)
        return QStringLiteral("ยังไม่มี output ที่ยอมรับ — เขียนผลลัพธ์ที่คุณจะกด \"ใช้ได้\" หลังลูกศร "
                              "(เช่น \"→ HIGH, โทรภายในวันนี้\")");
    return QStringLiteral("ยังไม่มี input ตัวอย่าง — ข้อมูลจริงชิ้นไหนที่ AI จะได้รับ (เช่น \"ลีด #12 เข้าเว็บ 3 ครั้ง\")");
}

std::optional<QString> parkCounterBlocker(const QString& counter, const QString& reason)
{
    if (visibleLength(counter) < 12)
        return QStringLiteral("เขียนเหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก เป็นประโยค — แย้งตัวเองก่อนพักไว้ "
                              "เหมือน pre-mortem");
    // A blank reason is not compared, as parkBlocker already blocks it under its own field.
    if (!reason.trimmed().isEmpty() && normalised(counter) == normalised(reason))
        return QStringLiteral(
            "นี่คือเหตุผลที่จะกลับมาเปิด — ข้อนี้ต้องเป็นเหตุผลฝั่งตรงข้าม: ทำไมไม่ควรกลับมาอีกเลย");
    return std::nullopt;
}

std::optional<QString> nextActionBlocker(std::optional<Decision> decision, const NextAction& action,
                                         bool hasAssumptions)
{
    QStringList labels;
    for (ActionField field : actionFieldsFor(decision, hasAssumptions)) {
        if (fieldBlocker(decision, field, action))
            labels.append(actionFieldLabel(field));
    }
    // Without a decision the list is notes alone, which never blocks; the explicit test also
    // guards the dereference of decision below.
    if (labels.isEmpty() || !decision)
        return std::nullopt;
    // The last label is taken off so that "and" stands before it: one label gives "a", two give "a
    // and b", three give "a, b and c".
    QString named = labels.takeLast();
    if (!labels.isEmpty())
        named = labels.join(QStringLiteral(", ")) + QStringLiteral(" and ") + named;
    return QStringLiteral("A ") + valueName(*decision).toUpper() + QStringLiteral(" needs ") + named
        + QStringLiteral(" before it is saved.");
}

std::optional<ActionField> firstBlockedField(std::optional<Decision> decision, const NextAction& action,
                                             bool hasAssumptions)
{
    for (ActionField field : actionFieldsFor(decision, hasAssumptions)) {
        if (fieldBlocker(decision, field, action))
            return field;
    }
    return std::nullopt;
}

// Serves PARK, for which defaultDueDate gives none. A moment on 1 May at 18:00 gives 15 May at
// 00:00.
qm::Instant defaultReopenDate(const qm::Instant& moment)
{
    return dateOnly(moment + std::chrono::days(14));
}

} // namespace qm
