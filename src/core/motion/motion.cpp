/*
 * Answers whether motion is reduced and picks animation lengths accordingly, reading the state on
 * each call.
 */
#include "core/motion/motion.h"

#include "core/theme/media_settings.h"
#include "core/widgets/provider_scope.h"

namespace qm {

bool Motion::reduced(const QWidget* context)
{
    // The user's flag wins before any container lookup, so it holds even for a context without
    // one.
    if (reducedOverride)
        return true;
    const qm::ProviderContainer* container = ProviderScope::of(context);
    return container && container->read(mediaSettingsProvider).disableAnimations;
}

std::chrono::milliseconds Motion::duration(const QWidget* context, std::chrono::milliseconds d)
{
    return reduced(context) ? std::chrono::milliseconds(0) : d;
}

std::chrono::milliseconds Motion::fade(const QWidget* context)
{
    return reduced(context) ? kReducedFade : kFade;
}

} // namespace qm
