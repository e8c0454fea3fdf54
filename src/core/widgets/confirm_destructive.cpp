/*
 * Fills an alert dialog with the caller's texts and two buttons, waits for it to close and reduces
 * its result to yes or no.
 */
#include "core/widgets/confirm_destructive.h"

#include "core/widgets/alert_dialog.h"

namespace qm {

QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString message, QString confirmLabel,
                                     QString cancelLabel)
{
    AlertDialogSpec spec;
    spec.key = ConfirmDestructiveKeys::dialog;
    spec.title = std::move(title);
    spec.message = std::move(message);
    spec.actions = {
        DialogAction{ConfirmDestructiveKeys::cancel, std::move(cancelLabel), ButtonVariant::text, false},
        DialogAction{ConfirmDestructiveKeys::confirm, std::move(confirmLabel), ButtonVariant::filled, true},
    };
    const OverlayRoute::Result result = co_await showAlertDialog(context, std::move(spec));
    // A result without a bool counts as no, just like the false of cancel.
    co_return overlayValue<bool>(result).value_or(false);
}

} // namespace qm
