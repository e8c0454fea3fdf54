#include "features/multiplayer/screens/ballot_waiting_view.h"

#include "core/layout/max_width_box.h"
#include "core/widgets/accessibility.h"
#include "core/widgets/keyboard_support.h"
#include "core/widgets/kit_text.h"
#include "core/widgets/layouts.h"
#include "features/multiplayer/screens/team_screen_frame.h"
#include "features/multiplayer/widgets/submitted_progress.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qm {

QWidget* ballotWaitingView(const QString& key, QWidget* icon, QWidget* headline, const QString& line, int counted,
                           int expected, qreal maxWidth, QWidget* hostControl)
{
    auto* box = new QWidget;
    auto* column = columnOf(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch(1);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // A member has nothing to press here: the headline, which says what
    // they wait for, is where the focus is. Not the count: it is built anew
    // with every ballot, and a screen reader would read it once as the
    // focus came back and once more as it changed.
    Accessibility::setRole(headline, QAccessible::Heading);
    headline->setFocusPolicy(Qt::TabFocus);
    column->addWidget(headline);
    column->addSpacing(8);
    column->addWidget(TeamParts::text(line, TextRoles::bodyMedium(), ColorRoles::inkMuted(), true));
    column->addSpacing(32);
    column->addWidget(new SubmittedProgress(counted, expected, false));
    if (hostControl) {
        // The host's way on comes before the count they can read anyway.
        KeyboardSupport::markStart(hostControl);
        column->addSpacing(24);
        column->addWidget(hostControl, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    auto* shown = new MaxWidthBox(box, maxWidth);
    shown->setObjectName(key);
    return shown;
}

} // namespace qm
