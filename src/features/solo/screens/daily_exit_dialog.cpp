/*
 * Asks before the user leaves the daily, either to drop an unsaved answer or to put off the
 * decision. Both dialogs are coroutines that wait for the route's result and turn its QVariant
 * into a typed answer. The exit dialog sends decisions and "later" through one int, so no
 * DailyDecision may have the value of kLater, -1.
 */
#include "features/solo/screens/daily_exit_dialog.h"

#include "core/widgets/alert_dialog.h"
#include "core/widgets/chips.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"

#include <QVBoxLayout>

namespace qm {

namespace {

// The value a decision chip closes the dialog with; -1 is "finish later".
constexpr int kLater = -1;

} // namespace

// The decision step uses these labels for its chips too, so a change here shows in both places.
QString dailyDecisionLabel(DailyDecision decision)
{
    switch (decision) {
    case DailyDecision::keep: return QStringLiteral("เก็บไว้ใช้");
    case DailyDecision::park: return QStringLiteral("พักไว้ก่อน");
    case DailyDecision::kill: return QStringLiteral("ทิ้ง");
    }
    return {};
}

QCoro::Task<bool> showDailyDiscardDialog(QWidget* context)
{
    AlertDialogSpec spec;
    spec.key = QStringLiteral("daily_discard_dialog");
    spec.title = QStringLiteral("ทิ้งคำตอบนี้?");
    spec.message = QStringLiteral("ยังไม่ได้บันทึก ถ้าออกตอนนี้ คำตอบนี้จะหายไป");
    spec.actions = {
        DialogAction{QStringLiteral("daily_discard_cancel"), QStringLiteral("เขียนต่อ"), ButtonVariant::text,
                     QVariant(false)},
        DialogAction{QStringLiteral("daily_discard_confirm"), QStringLiteral("ทิ้ง"), ButtonVariant::filled,
                     QVariant(true)},
    };
    const OverlayRoute::Result result = co_await showAlertDialog(context, std::move(spec));
    // A dialog closed without a bool result counts as cancel, so the answer is given up only on an
    // explicit confirm.
    co_return overlayValue<bool>(result).value_or(false);
}

QCoro::Task<std::optional<DailyExitChoice>> showDailyExitDialog(QWidget* context,
                                                                std::optional<DailyDecision> current)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new KitText(QStringLiteral("หรือตัดสินใจตอนนี้ ทีละคำถาม:"), TextRoles::bodySmall(),
                                  ColorRoles::inkMuted(), content));
    auto* chips = new QWidget(content);
    auto* flow = new FlowLayout(chips, 8, 8);
    for (DailyDecision decision : {DailyDecision::keep, DailyDecision::park, DailyDecision::kill}) {
        // The route is looked up at the press because it does not exist yet while the content is
        // being built. The chip closes the dialog itself, with its decision as an int; capturing
        // chips is enough, since it is the chip's parent.
        flow->addWidget(ChoiceChip::forValue(QStringLiteral("daily_exit_"), decision, dailyDecisionLabel(decision),
                                             current == decision, [decision, chips](bool) {
                                                 if (OverlayRoute* route = OverlayRoute::of(chips))
                                                     route->close(QVariant(int(decision)));
                                             }, chips));
    }
    column->addWidget(chips);

    AlertDialogSpec spec;
    spec.key = QStringLiteral("daily_exit_dialog");
    spec.title = QStringLiteral("ออกตอนนี้?");
    spec.message = QStringLiteral("ความคิดวันนี้บันทึกแล้ว แต่ยังไม่ได้ตัดสินใจ — ทำทีหลังได้ ที่เขียนไว้จะถูกเก็บ "
                                  "และรออยู่ที่หน้าแรกจนกว่าจะตัดสินใจ");
    spec.content = content;
    spec.actions = {
        DialogAction{QStringLiteral("daily_exit_stay"), QStringLiteral("ทำต่อ"), ButtonVariant::text, QVariant()},
        DialogAction{QStringLiteral("daily_exit_later"), QStringLiteral("ทำทีหลัง"), ButtonVariant::filled,
                     QVariant(kLater)},
    };
    const OverlayRoute::Result result = co_await showAlertDialog(context, std::move(spec));
    const std::optional<int> value = overlayValue<int>(result);
    // Three outcomes leave here: nullopt means no choice to exit was made, an empty
    // DailyExitChoice means finish later, and a filled one carries the decision.
    if (!value)
        co_return std::nullopt;
    // Must come before the cast below, because -1 is not a decision.
    if (*value == kLater)
        co_return DailyExitChoice{};
    co_return DailyExitChoice{DailyDecision(*value)};
}

} // namespace qm
