#include "core/widgets/provider_scope.h"

#include <QWidget>

namespace qm {

namespace {

constexpr const char* kContainerProperty = "quillProviderContainer";

qm::ProviderContainer* g_applicationContainer = nullptr;

} // namespace

void ProviderScope::attach(QWidget* widget, qm::ProviderContainer& container)
{
    if (widget)
        widget->setProperty(kContainerProperty, QVariant::fromValue<void*>(&container));
}

qm::ProviderContainer* ProviderScope::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kContainerProperty);
        if (value.isValid())
            return static_cast<qm::ProviderContainer*>(value.value<void*>());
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
    static qm::QtScheduler* fallback = new qm::QtScheduler(); // lives for the whole run
    return *fallback;
}

} // namespace qm
