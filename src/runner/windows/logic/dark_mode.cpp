/*
 * Maps an optional theme number to an optional flag, keeping unknown apart from light.
 */
#include "dark_mode.h"

namespace vesk {

std::optional<bool> immersiveDarkModeFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

} // namespace vesk
