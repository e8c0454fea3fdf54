/*
 * Builds the daily's later button, whose click runs the screen's later() through run(), while a
 * QPointer turns a click after the screen is gone into a no-op.
 */
#include "features/solo/screens/daily_later_button.h"

#include "core/widgets/buttons.h"
#include "features/solo/screens/daily_screen.h"

#include <QPointer>

namespace qm {

KitButton* dailyLaterButton(DailyCardScreen& screen)
{
    QPointer<DailyCardScreen> target(&screen);
    auto* button = textButton(QStringLiteral("ทำทีหลัง · เก็บที่เขียนไว้"), [target] {
        if (target)
            target->run("save daily draft", [](DailyCardScreen& s) { return s.later(); });
    });
    button->setObjectName(QStringLiteral("daily_later"));
    return button;
}

} // namespace qm
