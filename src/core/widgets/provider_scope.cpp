/*
 * Finds the provider container for a widget by walking up its parents to the nearest one marked by
 * attach, then falling back to one application-wide pointer. Only plain pointers are kept, so
 * nothing here owns a container.
 */
#include "core/widgets/provider_scope.h"

#include "core/widgets/view_mark.h"

#include <QWidget>

namespace qm {

namespace {

ViewMark<qm::ProviderContainer*>& containers()
{
    static auto* marked = new ViewMark<qm::ProviderContainer*>; // lives for the whole run
    return *marked;
}

qm::ProviderContainer* g_applicationContainer = nullptr;

} // namespace

void ProviderScope::attach(QWidget* widget, qm::ProviderContainer& container)
{
    if (widget)
        containers().set(widget, &container);
}

qm::ProviderContainer* ProviderScope::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // The nearest mark wins, so an inner attach overrides an outer one.
        if (const std::optional<qm::ProviderContainer*> container = containers().value(w))
            return *container;
    }
    return g_applicationContainer;
}

void ProviderScope::setApplicationContainer(qm::ProviderContainer* container)
{
    g_applicationContainer = container;
}

qm::Scheduler& ProviderScope::schedulerOf(const QWidget* widget)
{
    if (qm::ProviderContainer* container = of(widget))
        return container->scheduler();
    // Created on the first call that finds no container, then shared by later such calls.
    static qm::QtScheduler* fallback = new qm::QtScheduler(); // lives for the whole run
    return *fallback;
}

} // namespace qm
