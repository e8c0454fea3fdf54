/*
 * Builds the common frame of a home page around a body that the caller has made.
 */
#include "features/home/screens/home_page.h"

#include "core/motion/reduced_motion_listener.h"
#include "core/theme/app_page.h"
#include "core/widgets/layouts.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qm {

void layHomePage(QWidget* screen, qm::ProviderContainer& container, const QString& key, const QString& title,
                 PageScaffold::Leading leading, QWidget* body)
{
    screen->setObjectName(key);
    markAppPage(screen);
    auto* scaffold = new PageScaffold(title, leading);
    scaffold->setBody(body);
    // The scaffold already holds the body, so the listener is the one widget the screen's column
    // receives.
    columnOf(screen)->addWidget(new ReducedMotionListener(container, scaffold, screen));
}

} // namespace qm
