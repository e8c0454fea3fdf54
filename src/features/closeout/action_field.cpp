/*
 * Keeps one table row for each next-action field, plus the fixed orders in which close-outs,
 * summaries and exports list those fields. buildSpecs() fills the table once, on the first call of
 * actionFieldSpecs(), and the lookups scan that same list: actionFieldSpec() by field,
 * teamPageSpec() by team page. The references and pointers they hand out point into it. The order
 * functions return separate static lists of enum values, which these lookups can turn into rows.
 * Nothing ties those lists to the table at compile time, so a new field must also be added to each
 * order it belongs in.
 */
#include "features/closeout/action_field.h"

#include "qm/errors.h"

namespace qm {

namespace {

using Fields = NextAction::Fields;
using Kind = ActionPageKind;

// Rows stand in the declared order of ActionField, which is also the key order of the stored
// record, so a new row goes where its enum value stands. Designated initialisers must follow the
// member order of ActionFieldSpec, and a member left out keeps its default: null, false, an empty
// string or no value. Those gaps carry meaning. killedBy, for instance, has no teamKey and no
// teamPage, which keeps it out of the team close, and dueDate and confidence have no text pointer.
// field, kind and storeKey have no useful default, so each row sets them.
QList<ActionFieldSpec> buildSpecs()
{
    using T = TeamCloseField;
    // Used by the metric and exampleIo rows, whose team pages both ask for something concrete; a
    // change here alters both notes.
    const QString availability = QStringLiteral("ความจำหยิบภาพที่นึกออกง่ายมาแทนความจริง (availability) — "
                                                "ตัวเลขหนึ่งตัวดึงเรากลับไปที่เหตุการณ์จริง");
    // Used by the preMortem and parkCounter rows, which both ask the team to argue against its own
    // decision.
    const QString hindsight = QStringLiteral("สมมติว่าพังไปแล้วค่อยมองย้อน หาเหตุผลได้มากกว่าถามว่า \"จะพังไหม\" "
                                             "(prospective hindsight)");
    // Serves as both the question above the team's pre-mortem field and its hint, so the two read
    // alike. The solo page has its own wording in the row.
    const QString preMortemQuestion = QStringLiteral("ถ้าผ่านไป 1 เดือนแล้วมันล้มเหลว สาเหตุคืออะไร?");
    // storedWhenEmpty is set on the first ten rows, experiment to reason, and left false on
    // killedBy, parkCounter and aiRole: an empty notes keeps its key, an empty aiRole loses it.
    // sentWhenBlank is set for experiment, owner, metric and notes. The two flags are independent,
    // as preMortem has the first and not the second. The reason row has a second solo text and a
    // second team text for PARK. Each pair shares one view key, reason_field or team_close_reason,
    // so the key is the same whichever wording is shown.
    return {
        {.field = ActionField::experiment, .label = QStringLiteral("an experiment"), .kind = Kind::text,
         .text = &Fields::experiment, .storeKey = "experiment", .storedWhenEmpty = true, .teamKey = "title",
         .sentWhenBlank = true, .teamPage = T::experiment,
         .page = ActionTextCopy{QStringLiteral("การทดลองถัดไป · Next experiment"), QStringLiteral("ทำอะไร กับอะไร กี่ชิ้น"),
                                3, QStringLiteral("Export 500 leads and score them High / Medium / Low"),
                                QStringLiteral("experiment_field")},
         .principleDeck = DeckId::build, .reviewLabel = QStringLiteral("การทดลองถัดไป"),
         .summaryLabel = QStringLiteral("Experiment"), .markdownLabel = QStringLiteral("Experiment"),
         .teamLabel = QStringLiteral("EXPERIMENT"),
         .teamText = TeamTextCopy{{}, QStringLiteral("What will you actually try? ทำอะไร กับอะไร กี่ชิ้น"), 2,
                                  QStringLiteral("ให้ AI จัดอันดับลีดขาเข้า 20 รายทุกเช้า เป็นเวลา 1 สัปดาห์"),
                                  QStringLiteral("team_close_experiment")},
         .teamSummaryLabel = QStringLiteral("Experiment"), .teamSummaryKey = QStringLiteral("team_summary_experiment")},
        {.field = ActionField::owner, .label = QStringLiteral("an owner"), .kind = Kind::text, .text = &Fields::owner,
         .storeKey = "owner", .storedWhenEmpty = true, .teamKey = "owner_name", .sentWhenBlank = true,
         .teamPage = T::owner,
         .page = ActionTextCopy{QStringLiteral("ใครรับผิดชอบ · Owner"), QStringLiteral("ชื่อคนหนึ่งคน"), 1, std::nullopt,
                                QStringLiteral("owner_field")},
         .principleDeck = DeckId::build, .reviewLabel = QStringLiteral("คนรับผิดชอบ"),
         .summaryLabel = QStringLiteral("Owner"), .markdownLabel = QStringLiteral("Owner"),
         .teamLabel = QStringLiteral("OWNER"),
         .teamText = TeamTextCopy{{}, QStringLiteral("One name, not a team"), 1, std::nullopt,
                                  QStringLiteral("team_close_owner")},
         .teamSummaryLabel = QStringLiteral("Owner"), .teamSummaryKey = QStringLiteral("team_summary_owner")},
        {.field = ActionField::dueDate, .label = QStringLiteral("a due date"), .kind = Kind::date,
         .storeKey = "due_date", .storedWhenEmpty = true, .teamKey = "due_date", .teamPage = T::dueDate,
         .principleDeck = DeckId::build, .reviewLabel = QStringLiteral("วันครบกำหนด"),
         .summaryLabel = QStringLiteral("Due"), .markdownLabel = QStringLiteral("Due"), .teamLabel = QStringLiteral("DUE"),
         .teamSummaryLabel = QStringLiteral("Due"), .teamSummaryKey = QStringLiteral("team_summary_due")},
        {.field = ActionField::metric, .label = QStringLiteral("a metric with a number"), .kind = Kind::text,
         .text = &Fields::metric, .storeKey = "metric", .storedWhenEmpty = true, .teamKey = "metric",
         .sentWhenBlank = true, .teamPage = T::metric,
         .page = ActionTextCopy{QStringLiteral("ตัวชี้วัด · Metric"), QStringLiteral("วัดอะไร และเท่าไหร่ถึงเรียกว่าได้ผล"),
                                1, QStringLiteral("Median time to first contact under 1 day"),
                                QStringLiteral("metric_field")},
         .principleDeck = DeckId::see, .reviewLabel = QStringLiteral("ตัวชี้วัด"), .summaryLabel = QStringLiteral("Metric"),
         .markdownLabel = QStringLiteral("Metric"), .teamLabel = QStringLiteral("METRIC"), .teamPrinciple = availability,
         .teamText = TeamTextCopy{{}, QStringLiteral("One number that tells you it worked — \"ไม่เกิน 1 วัน\""), 2,
                                  QStringLiteral("ลีดอันดับ HIGH ได้รับการติดต่อภายใน 1 วัน อย่างน้อย 80%"),
                                  QStringLiteral("team_close_metric")},
         .teamSummaryLabel = QStringLiteral("Metric"), .teamSummaryKey = QStringLiteral("team_summary_metric")},
        {.field = ActionField::notes, .label = QStringLiteral("notes"), .kind = Kind::text, .text = &Fields::notes,
         .storeKey = "notes", .storedWhenEmpty = true, .teamKey = "notes", .sentWhenBlank = true,
         .teamPage = T::notes,
         .page = ActionTextCopy{QStringLiteral("Notes (ไม่บังคับ)"), QStringLiteral("Anything else worth remembering"), 3,
                                std::nullopt, QStringLiteral("notes_field")},
         .principleDeck = DeckId::build, .summaryLabel = QStringLiteral("Notes"), .markdownLabel = QStringLiteral("Notes"),
         .teamLabel = QStringLiteral("NOTES (ไม่บังคับ)"),
         .teamText = TeamTextCopy{{}, QStringLiteral("Anything else worth remembering"), 4, std::nullopt,
                                  QStringLiteral("team_close_notes")},
         .teamSummaryLabel = QStringLiteral("Notes"), .teamSummaryKey = QStringLiteral("team_summary_notes")},
        {.field = ActionField::preMortem, .label = QStringLiteral("the pre-mortem"), .kind = Kind::text,
         .text = &Fields::preMortem, .storeKey = "pre_mortem", .storedWhenEmpty = true, .teamKey = "pre_mortem",
         .teamPage = T::preMortem,
         .page = ActionTextCopy{QStringLiteral("Pre-mortem"), QStringLiteral("สมมติว่าสิ่งนี้ล้มเหลวใน 3 เดือน — เพราะอะไร?"),
                                3,
                                QStringLiteral("ทีมขายไม่เชื่อคะแนน เพราะมันขัดกับความรู้สึก เลยไม่มีใครเปิดดูหลังสัปดาห์แรก"),
                                QStringLiteral("pre_mortem_field")},
         .principleDeck = DeckId::prove, .reviewLabel = QStringLiteral("Pre-mortem"),
         .summaryLabel = QStringLiteral("Pre-mortem"), .teamLabel = QStringLiteral("PRE-MORTEM"), .teamPrinciple = hindsight,
         .teamText = TeamTextCopy{preMortemQuestion, preMortemQuestion, 3,
                                  QStringLiteral("ทีมขายไม่เชื่อคะแนน เพราะมันขัดกับความรู้สึก เลยไม่มีใครเปิดดูหลังสัปดาห์แรก"),
                                  QStringLiteral("team_close_pre_mortem")},
         .teamSummaryLabel = QStringLiteral("Pre-mortem"), .teamSummaryKey = QStringLiteral("team_summary_pre_mortem"),
         .teamMarkdownLabel = QStringLiteral("Pre-mortem")},
        {.field = ActionField::exampleIo, .label = QStringLiteral("one example input → output"), .kind = Kind::text,
         .text = &Fields::exampleIo, .storeKey = "example_io", .storedWhenEmpty = true, .teamKey = "example_io",
         .teamPage = T::exampleIo,
         .page = ActionTextCopy{QStringLiteral("One example: input → accepted output"), QStringLiteral("Input: … → Output: …"),
                                4,
                                QStringLiteral("Input: invoice #4471 (PDF, 2 pages) → Output: 3 mismatched lines flagged, "
                                               "nothing posted"),
                                QStringLiteral("example_io_field")},
         .principleDeck = DeckId::see, .reviewLabel = QStringLiteral("ตัวอย่าง input → output"),
         .summaryLabel = QStringLiteral("Example"), .teamLabel = QStringLiteral("ONE EXAMPLE: INPUT → ACCEPTED OUTPUT"),
         .teamPrinciple = availability,
         .teamText = TeamTextCopy{QStringLiteral("input จริงหนึ่งชิ้น และ output ที่ทีมจะกด \"ใช้ได้\" — คั่นด้วยลูกศร"),
                                  QStringLiteral("Input: … → Output: …"), 4,
                                  QStringLiteral("Input: อีเมลจากบริษัท A งบ 2 ล้าน ขอเดโมภายในสัปดาห์นี้ → Output: HIGH, "
                                                 "แจ้งหัวหน้าเซลส์ โทรภายในวันนี้"),
                                  QStringLiteral("team_close_example_io")},
         .teamSummaryLabel = QStringLiteral("Example"), .teamSummaryKey = QStringLiteral("team_summary_example_io"),
         .teamMarkdownLabel = QStringLiteral("Example (input → accepted output)")},
        {.field = ActionField::confidence, .label = QStringLiteral("a confidence %"), .kind = Kind::confidence,
         .storeKey = "confidence", .storedWhenEmpty = true, .teamKey = "confidence", .teamPage = T::confidence,
         .reviewLabel = QStringLiteral("ความมั่นใจ"), .summaryLabel = QStringLiteral("Confidence"),
         .teamLabel = QStringLiteral("HOW SURE ARE WE?"),
         .teamPrinciple = QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)"),
         .teamSummaryLabel = QStringLiteral("Confidence"), .teamSummaryKey = QStringLiteral("team_summary_confidence"),
         .teamMarkdownLabel = QStringLiteral("Confidence")},
        {.field = ActionField::basis, .label = QStringLiteral("what the confidence rests on"), .kind = Kind::choice,
         .text = &Fields::basis, .storeKey = "basis", .storedWhenEmpty = true, .teamKey = "basis", .teamPage = T::basis,
         .reviewLabel = QStringLiteral("ความมั่นใจมาจาก"), .summaryLabel = QStringLiteral("Rests on"),
         .teamLabel = QStringLiteral("FACT OR ASSUMPTION?"),
         .teamPrinciple = QStringLiteral("สมมติฐานต้องถูกทดสอบ — จะรู้ได้ยังไงว่าผิด?")},
        {.field = ActionField::reason, .label = QStringLiteral("one line of reason"), .kind = Kind::text,
         .text = &Fields::reason, .storeKey = "reason", .storedWhenEmpty = true, .teamKey = "reason",
         .teamPage = T::reason,
         .page = ActionTextCopy{QStringLiteral("ทำไมถึงพอแค่นี้? · Why kill it"),
                                QStringLiteral("เช่น ปัญหาเกิดเดือนละครั้ง ไม่คุ้มสร้าง"), 2, std::nullopt,
                                QStringLiteral("reason_field")},
         .parkPage = ActionTextCopy{QStringLiteral("อะไรจะทำให้กลับมาเปิดใหม่? · Reopen when"),
                                    QStringLiteral("เช่น เมื่อทีมมีคนดูแลข้อมูลลูกค้า"), 2, std::nullopt,
                                    QStringLiteral("reason_field")},
         .principleDeck = DeckId::build, .summaryLabel = QStringLiteral("Reason"),
         .teamLabel = QStringLiteral("WHY STOP HERE"), .teamParkLabel = QStringLiteral("WHAT WOULD REOPEN IT"),
         .teamText = TeamTextCopy{{}, QStringLiteral("หนึ่งบรรทัด: ทำไมถึงพอแค่นี้"), 2, std::nullopt,
                                  QStringLiteral("team_close_reason")},
         .teamParkText = TeamTextCopy{{}, QStringLiteral("อะไรจะทำให้กลับมาเปิดไอเดียนี้อีก"), 2, std::nullopt,
                                      QStringLiteral("team_close_reason")},
         .teamSummaryLabel = QStringLiteral("Reason"), .teamSummaryKey = QStringLiteral("team_summary_reason"),
         .teamMarkdownLabel = QStringLiteral("Reopen when")},
        {.field = ActionField::killedBy, .label = QStringLiteral("the assumption that killed it"), .kind = Kind::choice,
         .text = &Fields::killedBy, .storeKey = "killed_by", .summaryLabel = QStringLiteral("Killed by")},
        {.field = ActionField::parkCounter, .label = QStringLiteral("the strongest reason it should not come back"),
         .kind = Kind::text, .text = &Fields::parkCounter, .storeKey = "park_counter", .teamKey = "counter_argument",
         .teamPage = T::counterArgument,
         .page = ActionTextCopy{QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก · The strongest reason this "
                                               "should never come back"),
                                QStringLiteral("แย้งตัวเอง: ทำไมพักแล้วควรจบที่นี่เลย"), 3,
                                QStringLiteral("ทีมขายแก้ปัญหานี้ด้วยสเปรดชีตได้แล้ว และไม่มีใครบ่นอีกเลยตั้งแต่ ไตรมาสก่อน"),
                                QStringLiteral("park_counter_field")},
         .principleDeck = DeckId::prove, .summaryLabel = QStringLiteral("Against reopening"),
         .teamLabel = QStringLiteral("THE CASE AGAINST REOPENING"), .teamPrinciple = hindsight,
         .teamText = TeamTextCopy{QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก?"),
                                  QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก"), 3,
                                  QStringLiteral("ปัญหานี้เกิดเดือนละครั้งและแก้ได้ใน 20 นาที — ต่อให้ AI ทำได้ "
                                                 "ค่าดูแลระบบก็แพงกว่าเวลาที่ประหยัด"),
                                  QStringLiteral("team_close_counter")},
         .teamSummaryLabel = QStringLiteral("Case against"), .teamSummaryKey = QStringLiteral("team_summary_counter"),
         .teamMarkdownLabel = QStringLiteral("Strongest reason it should not come back")},
        {.field = ActionField::aiRole, .label = QStringLiteral("what the AI does, as a verb chain"), .kind = Kind::text,
         .text = &Fields::aiRole, .storeKey = "ai_role", .teamKey = "ai_role", .teamPage = T::aiRole,
         .page = ActionTextCopy{QStringLiteral("AI ทำอะไร (ลำดับกริยา) · What the AI does"),
                                QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"), 2,
                                QStringLiteral("อ่านลีดใหม่ → ให้คะแนนตามการเข้าเว็บ → แจ้งเซลส์ที่รับผิดชอบ"),
                                QStringLiteral("ai_role_field")},
         .principleDeck = DeckId::think, .reviewLabel = QStringLiteral("AI ทำอะไร"),
         .summaryLabel = QStringLiteral("AI does"), .teamLabel = QStringLiteral("WHAT THE AI DOES"),
         .teamPrinciple = QStringLiteral("ชื่อ tool ที่พูดออกมาก่อนจะดึงทุกความคิดไปหามัน (anchoring) — "
                                         "พูดความสามารถก่อน ค่อยเลือกเครื่องมือ"),
         .teamText = TeamTextCopy{QStringLiteral("AI ทำอะไร — เป็นลำดับกริยาอย่างน้อยสองขั้น ไม่ใช่ชื่อเครื่องมือ"),
                                  QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"), 3,
                                  QStringLiteral("อ่านอีเมลลูกค้าใหม่ → ดึงชื่อบริษัทและงบ → จัดอันดับความเร่ง → "
                                                 "แจ้งเซลส์ที่ดูแลเขตนั้น"),
                                  QStringLiteral("team_close_ai_role")},
         .teamSummaryLabel = QStringLiteral("AI does"), .teamSummaryKey = QStringLiteral("team_summary_ai_role"),
         .teamMarkdownLabel = QStringLiteral("AI does")},
    };
}

} // namespace

// Hands out one list shared by all callers, so a reference or pointer to a row stays valid for as
// long as the static list does. The list is const: a label that a decision renames has to be
// changed in the caller's own copy.
const QList<ActionFieldSpec>& actionFieldSpecs()
{
    // Initialised at the first call, which the language guards against two threads arriving
    // together. Building on demand also means the table doesn't depend on the order in which
    // source files initialise their globals.
    static const QList<ActionFieldSpec> specs = buildSpecs();
    return specs;
}

// Finds the row by its field value, not by its position, and a linear scan is enough for thirteen
// rows. For ActionField::metric it passes experiment, owner and dueDate and returns the fourth
// row.
const ActionFieldSpec& actionFieldSpec(ActionField field)
{
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        // The first match wins, so a second row for the same field would never be reached from
        // here.
        if (spec.field == field)
            return spec;
    }
    // Reached when an enum value has no row, such as one added to ActionField before its entry in
    // buildSpecs(). A returned reference has no way to say "none", hence the exception;
    // actionFieldLabel() and actionFieldText() let it through to their callers.
    throw ArgumentError(QStringLiteral("no entry for the next-action field ") + valueName(field));
}

// Holds twelve of the thirteen fields. killedBy is left out, and it's also the one row whose
// teamKey is null. Keep the two in step, because a field listed here needs a key to travel under.
const QList<ActionField>& teamWireFields()
{
    using F = ActionField;
    // This order differs from the table's: reason comes before preMortem here and after basis
    // there, so walking the table can't replace this list.
    static const QList<ActionField> fields = {F::experiment, F::owner,      F::dueDate, F::metric,
                                              F::notes,      F::reason,     F::preMortem, F::confidence,
                                              F::basis,      F::aiRole,     F::exampleIo, F::parkCounter};
    return fields;
}

// Goes from a team page back to its field, whose name may differ: counterArgument leads to the
// parkCounter row. The result points into the shared table, so the caller must not delete it and
// must test it for null before use.
const ActionFieldSpec* teamPageSpec(TeamCloseField page)
{
    for (const ActionFieldSpec& spec : actionFieldSpecs()) {
        // An empty optional compares unequal to any page, so killedBy, which has no teamPage, is
        // passed over without a separate check.
        if (spec.teamPage == page)
            return &spec;
    }
    // Of the thirteen pages, reopenOn is the one that no row names. Null is thus an expected
    // result and not an error, unlike a missing row in actionFieldSpec().
    return nullptr;
}

// Lists ten fields. The other three, reason, killedBy and parkCounter, hold the grounds for
// stopping or parking an idea, so they have no place here.
const QList<ActionField>& buildOrTestActionFields()
{
    using F = ActionField;
    // The order is written out because the table's differs: notes is fifth there and last here,
    // and aiRole moves from last to sixth.
    static const QList<ActionField> fields = {F::experiment, F::owner,  F::dueDate,   F::metric,     F::preMortem,
                                              F::aiRole,     F::exampleIo, F::confidence, F::basis, F::notes};
    return fields;
}

// The nine fields that come before notes in buildOrTestActionFields(), in the same order but named
// as pages. A field that both flows should ask for has to be added to both lists.
const QList<TeamCloseField>& buildOrTestTeamPages()
{
    using T = TeamCloseField;
    static const QList<TeamCloseField> pages = {T::experiment, T::owner,     T::dueDate,    T::metric, T::preMortem,
                                                T::aiRole,     T::exampleIo, T::confidence, T::basis};
    return pages;
}

// Each page here except reopenOn leads through teamPageSpec() to a row with a teamMarkdownLabel.
// reopenOn has no row, so code that walks this list must handle a null spec and take that label
// from elsewhere. experiment, owner, dueDate, metric and notes are absent and have a markdownLabel
// instead; basis is absent too and has neither label.
const QList<TeamCloseField>& teamMarkdownOrder()
{
    using T = TeamCloseField;
    static const QList<TeamCloseField> pages = {T::aiRole, T::exampleIo,       T::preMortem, T::confidence,
                                                T::reason, T::counterArgument, T::reopenOn};
    return pages;
}

// A full reordering of the table: all thirteen fields appear once, and each has a summaryLabel to
// show. A field missing here would drop out of a summary built from this list without any error,
// as nothing compares the two.
const QList<ActionField>& soloSummaryOrder()
{
    using F = ActionField;
    static const QList<ActionField> fields = {F::experiment, F::owner,  F::dueDate,     F::metric,   F::preMortem,
                                              F::exampleIo,  F::reason, F::aiRole,      F::parkCounter, F::killedBy,
                                              F::notes,      F::confidence, F::basis};
    return fields;
}

// Gives the wording for use inside a sentence, not a heading: metric yields "a metric with a
// number", while its summary row is headed "Metric". Throws as actionFieldSpec() does.
QString actionFieldLabel(ActionField field)
{
    return actionFieldSpec(field).label;
}

// Needs no switch over the fields: the row stores a pointer to a member of Fields, and this
// applies it to the record passed in. For ActionField::owner that reads fields.owner.
QString actionFieldText(ActionField field, const NextAction::Fields& fields)
{
    const ActionFieldSpec& spec = actionFieldSpec(field);
    // The pointer is null for dueDate and confidence, and applying a null member pointer is
    // undefined, so the test has to come first. The dot binds tighter than .*, so the expression
    // means fields.*(spec.text). An empty result can mean a blank text or a field that holds none;
    // spec.text tells them apart.
    return spec.text ? fields.*spec.text : QString();
}

} // namespace qm
