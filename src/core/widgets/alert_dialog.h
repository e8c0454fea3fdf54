#pragma once

#include "core/widgets/buttons.h"
#include "core/widgets/overlay_route.h"

#include <vector>

namespace qm {

// One action at the bottom of an alert dialog: its button has the key as
// objectName and closes the dialog with the value.
struct DialogAction {
    QString key;
    QString label;
    ButtonVariant variant = ButtonVariant::text;
    QVariant value;
    // When given, asked for the value at the moment of the press instead.
    std::function<QVariant()> valueAtPress = {};
};

struct AlertDialogSpec {
    QString title;
    QString message;
    // Any view below the message (owned by the dialog); may be null.
    QWidget* content = nullptr;
    std::vector<DialogAction> actions;
    // The scrim and Escape dismiss it (guards permitting).
    bool dismissible = true;
    // Asked before a user dismissal; may refuse.
    OverlayRoute::CloseGuard closeGuard;
    // The objectName of the dialog's panel.
    QString key = QStringLiteral("alert_dialog");
};

// The theme's alert dialog: a surface box with corner radius 24, the title,
// the message, the content and a row of actions at its end.
class AlertDialogRoute : public OverlayRoute {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEnter{150};
    static constexpr std::chrono::milliseconds kExit{100};

    AlertDialogRoute(QWidget* context, AlertDialogSpec spec);

    KitButton* actionButton(const QString& key) const;

protected:
    void layoutPanel(qreal presence) override;

private:
    QWidget* m_box = nullptr;
    std::vector<KitButton*> m_actions;
};

QCoro::Task<OverlayRoute::Result> showAlertDialog(QWidget* context, AlertDialogSpec spec);

} // namespace qm
