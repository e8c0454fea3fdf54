/*
 * Supplies the wording and formatted values that the action stepper puts on screen, holding no
 * state of its own. What varies by field comes from the table behind actionFieldSpec, while the
 * sentences and input names fixed here are literals. ActionStepper takes each text page's copy and
 * principle from here, and ActionReviewPage takes its row labels, values and notes copy.
 */
#include "features/solo/closeout/action_page_copy.h"

#include "features/closeout/bridge_line.h"
#include "qm/date_utils.h"

namespace qm {

std::optional<ActionTextCopy> actionTextCopy(ActionField field, std::optional<Decision> decision)
{
    const ActionFieldSpec& spec = actionFieldSpec(field);
    // PARK wording wins only where the field has some; otherwise the common page is used, and none
    // is returned when the table has no page either.
    if (decision == Decision::park && spec.parkPage)
        return spec.parkPage;
    return spec.page;
}

ActionTextCopy notesCopy()
{
    // Dereferenced without a check, so the notes entry in the field table must keep a page.
    return *actionFieldSpec(ActionField::notes).page;
}

QString calibrationPrinciple()
{
    return QStringLiteral("ความมั่นใจฝึกได้ก็ต่อเมื่อได้เห็นผลจริงเทียบกับที่เคยพูดไว้ (calibration)");
}

QString principleFor(ActionField field)
{
    const std::optional<DeckId> deck = actionFieldSpec(field).principleDeck;
    return deck ? deckPrinciple(*deck) : calibrationPrinciple();
}

QString reviewLabel(ActionField field)
{
    const QString& label = actionFieldSpec(field).reviewLabel;
    return label.isEmpty() ? actionFieldLabel(field) : label;
}

QString reviewValue(ActionField field, const NextAction& action, const qm::Instant& now)
{
    // Text fields leave here, so the switch only formats fields that hold a date, a number or a
    // code.
    if (actionFieldSpec(field).kind == ActionPageKind::text)
        return actionFieldText(field, action.fields());
    switch (field) {
    case ActionField::dueDate: return action.dueDate() ? formatDate(*action.dueDate(), now) : QString();
    case ActionField::confidence:
        // A confidence of 70 reads "70%"; an unset one stays blank rather than showing 0%.
        return action.confidence() ? QString::number(*action.confidence()) + u'%' : QString();
    case ActionField::basis:
        if (action.basis() == QLatin1String("fact"))
            return QStringLiteral("สิ่งที่เห็นจริง");
        if (action.basis() == QLatin1String("assumption"))
            return QStringLiteral("สิ่งที่เชื่อ (สมมติฐาน)");
        return {};
    case ActionField::killedBy: return action.killedBy();
    // The text fields are read from the field table above.
    default: break;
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
