/*
 * Asks the player how to leave and turns the button pressed into an exit choice. Each leaving
 * button carries its choice as an int in a QVariant; once the dialog closes, that int is read back
 * and cast to the enum again.
 */
#include "features/solo/closeout/close_exit_dialog.h"

#include "core/widgets/alert_dialog.h"

namespace qm {

QCoro::Task<std::optional<CloseOutFlow::ExitChoice>> showCloseExitDialog(QWidget* context)
{
    AlertDialogSpec spec;
    spec.key = QStringLiteral("close_exit_dialog");
    spec.title = QStringLiteral("ออกตอนนี้?");
    spec.message = QStringLiteral("ยังไม่ได้ปิดการตัดสินใจ — เก็บไว้ทำทีหลังได้ รอบนี้จะรออยู่ที่หน้าแรก "
                                  "หรือพักไอเดียนี้ไว้ (PARK) ทีละคำถาม");
    spec.actions = {
        DialogAction{QStringLiteral("close_exit_stay"), QStringLiteral("ทำต่อ"), ButtonVariant::text, QVariant()},
        DialogAction{QStringLiteral("close_exit_park"), QStringLiteral("พักไอเดียนี้ (PARK)"), ButtonVariant::text,
                     QVariant(int(CloseOutFlow::ExitChoice::park))},
        DialogAction{QStringLiteral("close_exit_later"), QStringLiteral("ทำทีหลัง"), ButtonVariant::filled,
                     QVariant(int(CloseOutFlow::ExitChoice::later))},
    };
    const OverlayRoute::Result result = co_await showAlertDialog(context, std::move(spec));
    const std::optional<int> choice = overlayValue<int>(result);
    // The stay button carries an empty QVariant, so it yields no int and the caller gets no
    // choice: the player goes on.
    if (!choice)
        co_return std::nullopt;
    co_return CloseOutFlow::ExitChoice(*choice);
}

} // namespace qm
