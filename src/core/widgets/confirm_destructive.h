#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace qm {

// The yes/no dialog in front of every destructive step: the title, the
// message, a text button with cancelLabel and a filled one with
// confirmLabel. True only when confirmLabel was chosen; cancel, the scrim,
// Escape and a dialog that goes away all count as no.
QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString message, QString confirmLabel,
                                     QString cancelLabel);

struct ConfirmDestructiveKeys {
    static inline const QString dialog = QStringLiteral("confirm_destructive");
    static inline const QString cancel = QStringLiteral("confirm_destructive_cancel");
    static inline const QString confirm = QStringLiteral("confirm_destructive_confirm");
};

} // namespace qm
