#include "features/solo/closeout/action_page_copy.h"

#include "features/closeout/bridge_line.h"
#include "qm/date_utils.h"
#include "qm/errors.h"

#include <QList>

namespace qm {

namespace {

// What the pages say about one field.
struct FieldCopy {
    ActionField field;
    // The text page; none for a field asked for with another control.
    std::optional<ActionTextCopy> page;
    // The PARK's text page, where it asks differently.
    std::optional<ActionTextCopy> parkPage;
    // The deck whose principle stands under the page; none: the calibration sentence.
    std::optional<DeckId> principleDeck;
    // The review row's label; empty: the field table's label.
    QString reviewLabel;
};

QList<FieldCopy> buildCopies()
{
    using F = ActionField;
    return {
        {F::experiment,
         ActionTextCopy{QStringLiteral("การทดลองถัดไป · Next experiment"), QStringLiteral("ทำอะไร กับอะไร กี่ชิ้น"), 3,
                        QStringLiteral("Export 500 leads and score them High / Medium / Low"),
                        QStringLiteral("experiment_field")},
         std::nullopt, DeckId::build, QStringLiteral("การทดลองถัดไป")},
        {F::owner,
         ActionTextCopy{QStringLiteral("ใครรับผิดชอบ · Owner"), QStringLiteral("ชื่อคนหนึ่งคน"), 1, std::nullopt,
                        QStringLiteral("owner_field")},
         std::nullopt, DeckId::build, QStringLiteral("คนรับผิดชอบ")},
        {F::dueDate, std::nullopt, std::nullopt, DeckId::build, QStringLiteral("วันครบกำหนด")},
        {F::metric,
         ActionTextCopy{QStringLiteral("ตัวชี้วัด · Metric"), QStringLiteral("วัดอะไร และเท่าไหร่ถึงเรียกว่าได้ผล"), 1,
                        QStringLiteral("Median time to first contact under 1 day"), QStringLiteral("metric_field")},
         std::nullopt, DeckId::see, QStringLiteral("ตัวชี้วัด")},
        {F::notes, notesCopy(), std::nullopt, DeckId::build, {}},
        {F::preMortem,
         ActionTextCopy{QStringLiteral("Pre-mortem"), QStringLiteral("สมมติว่าสิ่งนี้ล้มเหลวใน 3 เดือน — เพราะอะไร?"), 3,
                        QStringLiteral("ทีมขายไม่เชื่อคะแนน เพราะมันขัดกับความรู้สึก เลยไม่มีใครเปิดดูหลังสัปดาห์แรก"),
                        QStringLiteral("pre_mortem_field")},
         std::nullopt, DeckId::prove, QStringLiteral("Pre-mortem")},
        {F::exampleIo,
         ActionTextCopy{QStringLiteral("One example: input → accepted output"), QStringLiteral("Input: … → Output: …"), 4,
                        QStringLiteral("Input: invoice #4471 (PDF, 2 pages) → Output: 3 mismatched lines flagged, "
                                       "nothing posted"),
                        QStringLiteral("example_io_field")},
         std::nullopt, DeckId::see, QStringLiteral("ตัวอย่าง input → output")},
        {F::confidence, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("ความมั่นใจ")},
        {F::basis, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("ความมั่นใจมาจาก")},
        {F::reason,
         ActionTextCopy{QStringLiteral("ทำไมถึงพอแค่นี้? · Why kill it"),
                        QStringLiteral("เช่น ปัญหาเกิดเดือนละครั้ง ไม่คุ้มสร้าง"), 2, std::nullopt,
                        QStringLiteral("reason_field")},
         ActionTextCopy{QStringLiteral("อะไรจะทำให้กลับมาเปิดใหม่? · Reopen when"),
                        QStringLiteral("เช่น เมื่อทีมมีคนดูแลข้อมูลลูกค้า"), 2, std::nullopt,
                        QStringLiteral("reason_field")},
         DeckId::build, {}},
        {F::killedBy, std::nullopt, std::nullopt, std::nullopt, {}},
        {F::parkCounter,
         ActionTextCopy{QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก · The strongest reason this should "
                                       "never come back"),
                        QStringLiteral("แย้งตัวเอง: ทำไมพักแล้วควรจบที่นี่เลย"), 3,
                        QStringLiteral("ทีมขายแก้ปัญหานี้ด้วยสเปรดชีตได้แล้ว และไม่มีใครบ่นอีกเลยตั้งแต่ ไตรมาสก่อน"),
                        QStringLiteral("park_counter_field")},
         std::nullopt, DeckId::prove, {}},
        {F::aiRole,
         ActionTextCopy{QStringLiteral("AI ทำอะไร (ลำดับกริยา) · What the AI does"),
                        QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"), 2,
                        QStringLiteral("อ่านลีดใหม่ → ให้คะแนนตามการเข้าเว็บ → แจ้งเซลส์ที่รับผิดชอบ"),
                        QStringLiteral("ai_role_field")},
         std::nullopt, DeckId::think, QStringLiteral("AI ทำอะไร")},
    };
}

const FieldCopy& fieldCopy(ActionField field)
{
    static const QList<FieldCopy> copies = buildCopies();
    for (const FieldCopy& copy : copies) {
        if (copy.field == field)
            return copy;
    }
    throw ArgumentError(QStringLiteral("no page copy for the next-action field ") + valueName(field));
}

} // namespace

std::optional<ActionTextCopy> actionTextCopy(ActionField field, std::optional<Decision> decision)
{
    const FieldCopy& copy = fieldCopy(field);
    if (decision == Decision::park && copy.parkPage)
        return copy.parkPage;
    return copy.page;
}

ActionTextCopy notesCopy()
{
    return ActionTextCopy{QStringLiteral("Notes (ไม่บังคับ)"), QStringLiteral("Anything else worth remembering"), 3,
                          std::nullopt, QStringLiteral("notes_field")};
}

QString calibrationPrinciple()
{
    return QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)");
}

QString principleFor(ActionField field)
{
    const std::optional<DeckId> deck = fieldCopy(field).principleDeck;
    return deck ? deckPrinciple(*deck) : calibrationPrinciple();
}

QString reviewLabel(ActionField field)
{
    const QString& label = fieldCopy(field).reviewLabel;
    return label.isEmpty() ? actionFieldLabel(field) : label;
}

QString reviewValue(ActionField field, const NextAction& action, const qm::Instant& now)
{
    if (actionFieldSpec(field).kind == ActionPageKind::text)
        return actionFieldText(field, action.fields());
    switch (field) {
    case ActionField::dueDate: return action.dueDate() ? formatDate(*action.dueDate(), now) : QString();
    case ActionField::confidence:
        return action.confidence() ? QString::number(*action.confidence()) + u'%' : QString();
    case ActionField::basis:
        if (action.basis() == QLatin1String("fact"))
            return QStringLiteral("สิ่งที่เห็นจริง");
        if (action.basis() == QLatin1String("assumption"))
            return QStringLiteral("สิ่งที่เชื่อ (สมมติฐาน)");
        return {};
    case ActionField::killedBy: return action.killedBy();
    // The text fields are read from the field table above.
    case ActionField::experiment:
    case ActionField::owner:
    case ActionField::metric:
    case ActionField::preMortem:
    case ActionField::aiRole:
    case ActionField::exampleIo:
    case ActionField::reason:
    case ActionField::notes:
    case ActionField::parkCounter: break;
    }
    return {};
}

QString promptSeedLabel(PromptInput input)
{
    switch (input) {
    case PromptInput::problem: return QStringLiteral("โจทย์");
    case PromptInput::aiRole: return QStringLiteral("AI ROLE");
    case PromptInput::data: return QStringLiteral("ข้อมูลที่ AI อ่าน");
    case PromptInput::risk: return QStringLiteral("Never:");
    case PromptInput::successMetric: return QStringLiteral("ตัวชี้วัดใน prompt");
    }
    return {};
}

} // namespace qm
