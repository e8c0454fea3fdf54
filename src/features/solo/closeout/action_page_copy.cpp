#include "features/solo/closeout/action_page_copy.h"

#include "features/closeout/bridge_line.h"
#include "qm/date_utils.h"

namespace qm {

std::optional<ActionTextCopy> actionTextCopy(ActionField field, std::optional<Decision> decision)
{
    switch (field) {
    case ActionField::experiment:
        return ActionTextCopy{QStringLiteral("การทดลองถัดไป · Next experiment"), QStringLiteral("ทำอะไร กับอะไร กี่ชิ้น"), 3,
                              QStringLiteral("Export 500 leads and score them High / Medium / Low"),
                              QStringLiteral("experiment_field")};
    case ActionField::owner:
        return ActionTextCopy{QStringLiteral("ใครรับผิดชอบ · Owner"), QStringLiteral("ชื่อคนหนึ่งคน"), 1, std::nullopt,
                              QStringLiteral("owner_field")};
    case ActionField::metric:
        return ActionTextCopy{QStringLiteral("ตัวชี้วัด · Metric"), QStringLiteral("วัดอะไร และเท่าไหร่ถึงเรียกว่าได้ผล"), 1,
                              QStringLiteral("Median time to first contact under 1 day"), QStringLiteral("metric_field")};
    case ActionField::preMortem:
        return ActionTextCopy{QStringLiteral("Pre-mortem"), QStringLiteral("สมมติว่าสิ่งนี้ล้มเหลวใน 3 เดือน — เพราะอะไร?"), 3,
                              QStringLiteral("ทีมขายไม่เชื่อคะแนน เพราะมันขัดกับความรู้สึก เลยไม่มีใครเปิดดูหลังสัปดาห์แรก"),
                              QStringLiteral("pre_mortem_field")};
    case ActionField::exampleIo:
        return ActionTextCopy{QStringLiteral("One example: input → accepted output"), QStringLiteral("Input: … → Output: …"),
                              4,
                              QStringLiteral("Input: invoice #4471 (PDF, 2 pages) → Output: 3 mismatched lines flagged, "
                                             "nothing posted"),
                              QStringLiteral("example_io_field")};
    case ActionField::reason:
        if (decision == Decision::park)
            return ActionTextCopy{QStringLiteral("อะไรจะทำให้กลับมาเปิดใหม่? · Reopen when"),
                                  QStringLiteral("เช่น เมื่อทีมมีคนดูแลข้อมูลลูกค้า"), 2, std::nullopt,
                                  QStringLiteral("reason_field")};
        return ActionTextCopy{QStringLiteral("ทำไมถึงพอแค่นี้? · Why kill it"),
                              QStringLiteral("เช่น ปัญหาเกิดเดือนละครั้ง ไม่คุ้มสร้าง"), 2, std::nullopt,
                              QStringLiteral("reason_field")};
    case ActionField::parkCounter:
        return ActionTextCopy{
            QStringLiteral("เหตุผลที่แรงที่สุดว่าไอเดียนี้ไม่ควรกลับมาอีก · The strongest reason this should never come back"),
            QStringLiteral("แย้งตัวเอง: ทำไมพักแล้วควรจบที่นี่เลย"), 3,
            QStringLiteral("ทีมขายแก้ปัญหานี้ด้วยสเปรดชีตได้แล้ว และไม่มีใครบ่นอีกเลยตั้งแต่ ไตรมาสก่อน"),
            QStringLiteral("park_counter_field")};
    case ActionField::aiRole:
        return ActionTextCopy{QStringLiteral("AI ทำอะไร (ลำดับกริยา) · What the AI does"),
                              QStringLiteral("อ่าน → จัดอันดับ → แจ้งเตือน"), 2,
                              QStringLiteral("อ่านลีดใหม่ → ให้คะแนนตามการเข้าเว็บ → แจ้งเซลส์ที่รับผิดชอบ"),
                              QStringLiteral("ai_role_field")};
    case ActionField::notes: return notesCopy();
    case ActionField::dueDate:
    case ActionField::confidence:
    case ActionField::basis:
    case ActionField::killedBy: return std::nullopt;
    }
    return std::nullopt;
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
    switch (field) {
    case ActionField::metric:
    case ActionField::exampleIo: return deckPrinciple(DeckId::see);
    case ActionField::preMortem:
    case ActionField::parkCounter: return deckPrinciple(DeckId::prove);
    case ActionField::aiRole: return deckPrinciple(DeckId::think);
    case ActionField::basis:
    case ActionField::killedBy:
    case ActionField::confidence: return calibrationPrinciple();
    case ActionField::experiment:
    case ActionField::owner:
    case ActionField::dueDate:
    case ActionField::reason:
    case ActionField::notes: return deckPrinciple(DeckId::build);
    }
    return {};
}

QString reviewLabel(ActionField field)
{
    switch (field) {
    case ActionField::experiment: return QStringLiteral("การทดลองถัดไป");
    case ActionField::owner: return QStringLiteral("คนรับผิดชอบ");
    case ActionField::dueDate: return QStringLiteral("วันครบกำหนด");
    case ActionField::metric: return QStringLiteral("ตัวชี้วัด");
    case ActionField::preMortem: return QStringLiteral("Pre-mortem");
    case ActionField::aiRole: return QStringLiteral("AI ทำอะไร");
    case ActionField::exampleIo: return QStringLiteral("ตัวอย่าง input → output");
    case ActionField::confidence: return QStringLiteral("ความมั่นใจ");
    case ActionField::basis: return QStringLiteral("ความมั่นใจมาจาก");
    case ActionField::reason:
    case ActionField::killedBy:
    case ActionField::notes:
    case ActionField::parkCounter: return actionFieldLabel(field);
    }
    return {};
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
