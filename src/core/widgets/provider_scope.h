#pragma once

#include "qm/scheduler.h"
#include "qm/state.h"

class QWidget;

namespace qm {

// How a view that was not handed the provider container finds it: the nearest
// widget (the view itself or an ancestor) that carries one, else the
// application's container. Screens are built with the container; the kit's
// small views (press feedback, entrances, snack bars) look it up here.
struct ProviderScope {
    // Makes the widget's subtree read from the container. The container must
    // outlive the widget.
    static void attach(QWidget* widget, qm::ProviderContainer& container);
    // The container of the widget's subtree, else the application's, else null.
    static qm::ProviderContainer* of(const QWidget* widget);
    // The container for views outside every attached subtree (the root view
    // sets it once); null clears it.
    static void setApplicationContainer(qm::ProviderContainer* container);

    // The scheduler of the widget's container; without a container, one
    // process-wide QtScheduler.
    static qm::Scheduler& schedulerOf(const QWidget* widget);
};

} // namespace qm
