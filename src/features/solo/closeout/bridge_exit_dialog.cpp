/*
 * Asks for the bridge line in a modal dialog and turns the way it closed into an optional result.
 * The coroutine builds the content, describes three actions, replaces the save button's press with
 * a checked one, then waits for the route. Later and save both answer with a map of the flag and
 * the line; a close that brings no such map counts as staying.
 */
#include "features/solo/closeout/bridge_exit_dialog.h"

#include "core/widgets/alert_dialog.h"
#include "core/widgets/inputs.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/text_views.h"
#include "features/closeout/bridge_line.h"
#include "features/closeout/bridge_line_rules.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qm {

QCoro::Task<std::optional<BridgeExitResult>> showBridgeExitDialog(QWidget* context, DeckId deck, QString line)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* principle = new KitText(deckPrinciple(deck), TextRoles::bodyMedium(), ColorRoles::ink(), content);
    principle->setObjectName(QStringLiteral("bridge_exit_principle"));
    column->addWidget(principle);
    column->addSpacing(12);
    column->addWidget(new KitText(QStringLiteral("หลักนี้ใช้กับเรื่องอื่นนอกงานนี้ได้ยังไง? ยกหนึ่งสถานการณ์"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), content));
    column->addSpacing(8);
    auto* field = new GrowingTextField(1, 3, content);
    field->setObjectName(QStringLiteral("bridge_exit_field"));
    field->setPlaceholderText(QStringLiteral("ใคร ทำอะไร ที่ไหน — เรื่องจริงหนึ่งเรื่อง"));
    field->setText(line);
    column->addWidget(field);
    auto* error = new ValidationLine(content);
    error->setObjectName(QStringLiteral("bridge_exit_error"));
    column->addWidget(error);
    // Only touches the error line while it shows a message, so ordinary typing leaves it alone.
    field->setOnChanged([error](const QString&) {
        if (error->message())
            error->clear();
    });
    column->addSpacing(8);
    column->addWidget(new KitText(QStringLiteral("ทำทีหลังได้ — ที่เขียนไว้ถูกเก็บ และรอบนี้จะรออยู่ที่หน้าแรกจนกว่าจะเขียนบรรทัดนี้"),
                                  TextRoles::bodySmall(), ColorRoles::inkMuted(), content));

    // Reads the field when called, not when created, so it has to run while the dialog's content
    // still exists. The map lets both values travel through the route's single QVariant.
    const auto answer = [field](bool later) {
        return QVariant(QVariantMap{{QStringLiteral("later"), later}, {QStringLiteral("line"), field->text().trimmed()}});
    };
    AlertDialogSpec spec;
    spec.key = QStringLiteral("bridge_exit_dialog");
    spec.title = QStringLiteral("อีกบรรทัดเดียวก่อนออก");
    spec.content = content;
    // Staying carries an empty QVariant, which ends as no result. Later computes its answer
    // through a callback and skips the line check, so its line may be blank. Save has no value
    // here because its press is set below.
    spec.actions = {
        DialogAction{QStringLiteral("bridge_exit_stay"), QStringLiteral("ทำต่อ"), ButtonVariant::text, QVariant()},
        DialogAction{QStringLiteral("bridge_exit_later"), QStringLiteral("ทำทีหลัง"), ButtonVariant::text, QVariant(),
                     [answer] { return answer(true); }},
        DialogAction{QStringLiteral("bridge_exit_save"), QStringLiteral("บันทึกแล้วออก"), ButtonVariant::filled},
    };
    auto* route = new AlertDialogRoute(context, std::move(spec));
    // The save closes only with an accepted line.
    if (KitButton* save = route->actionButton(QStringLiteral("bridge_exit_save"))) {
        // The guarded pointer turns null once the route is destroyed, so a late press returns
        // before it touches the field or the error line.
        QPointer<AlertDialogRoute> dialog(route);
        save->setOnPressed([dialog, field, error, answer] {
            if (!dialog)
                return;
            // A blocked line leaves the dialog open with its text intact, so the player can
            // correct it and press again.
            if (const std::optional<QString> message = bridgeBlocker(field->text())) {
                error->setMessage(message);
                return;
            }
            dialog->close(answer(false));
        });
    }
    const OverlayRoute::Result result = co_await route->result();
    // An invalid QVariant, as the stay action gives, can't convert to a map and so ends here as
    // well.
    if (!result || !result->canConvert<QVariantMap>())
        co_return std::nullopt;
    const QVariantMap map = result->toMap();
    if (!map.contains(QStringLiteral("line")))
        co_return std::nullopt;
    // The line comes from the map rather than from the field, as the dialog has already closed.
    co_return BridgeExitResult{map.value(QStringLiteral("later")).toBool(), map.value(QStringLiteral("line")).toString()};
}

} // namespace qm
