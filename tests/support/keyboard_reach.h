#pragma once
// The window as a keyboard user reaches it: Tab pressed from the first
// control round to it again, each stop looked at where it lands.

#include "core/theme/theme_controller.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qm::test {

struct TabWalk {
    // Every stop, in Tab order, by the key of the view it is in.
    QStringList stops;
    // Stops that took the focus yet were not shown in a scroll area around
    // them.
    QStringList outOfView;
    // Scroll areas whose content does not fit and that no stop lies in:
    // what they hide the keyboard cannot bring into view.
    QStringList unreachable;
};

// Gives the first control the focus and presses Tab until the focus comes
// round again (at most limit times), letting the page settle after each,
// with the app's keyboard support installed. The window must be active.
TabWalk walkTabs(QWidget* window, int limit = 150);

// The window's widgets drawn at a desktop text scale, as the app's theme
// draws them; back to the normal scale when it goes.
class LargeText {
public:
    explicit LargeText(QWidget* window, qreal scale = ThemeController::kMaxTextScale);
    ~LargeText();
    LargeText(const LargeText&) = delete;
    LargeText& operator=(const LargeText&) = delete;

private:
    ThemeController m_theme;
};

// The key of the nearest named view around the widget, with its class.
QString describeView(const QWidget* widget);

} // namespace qm::test
