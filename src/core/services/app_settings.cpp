/*
 * Makes a changed copy of the settings record, leaving the original untouched; the values are
 * positional and must follow the declaration order of the fields.
 */
#include "core/services/app_settings.h"

namespace qm {

AppSettings AppSettings::copyWith(std::optional<bool> haptics, std::optional<bool> reduced,
                                  std::optional<bool> firstLaunch, std::optional<bool> flick) const
{
    return AppSettings{haptics.value_or(hapticsEnabled), reduced.value_or(reducedMotion),
                       firstLaunch.value_or(firstLaunchDone), flick.value_or(flickToFlip)};
}

} // namespace qm
