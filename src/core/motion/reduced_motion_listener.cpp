/*
 * Copies the reduced-motion setting into the process-wide flag that Motion reads, while hosting
 * the page in a layout without margins. The constructor runs the first render itself; later ones
 * come through m_ref.
 */
#include "core/motion/reduced_motion_listener.h"

#include "core/motion/motion.h"
#include "core/services/settings_providers.h"
#include "core/widgets/provider_scope.h"

#include <QVBoxLayout>

namespace qm {

ReducedMotionListener::ReducedMotionListener(qm::ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_ref(container, [this](qm::WidgetRef& ref) { render(ref); })
{
    ProviderScope::attach(this, container);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    // The flag is in place before any entrance below asks for it.
    m_ref.renderNow();
}

// The flag isn't reset here and keeps its last value.
ReducedMotionListener::~ReducedMotionListener() = default;

void ReducedMotionListener::render(qm::WidgetRef& ref)
{
    Motion::reducedOverride = ref.select(appSettingsProvider, [](const AppSettings& s) { return s.reducedMotion; });
}

} // namespace qm
