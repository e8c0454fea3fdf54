#pragma once
// The title bar's theme from the user's app-theme choice.

#include <cstdint>
#include <optional>

namespace vesk {

// The immersive-dark-mode flag for the title bar, given the value of
// "AppsUseLightTheme" when it could be read: on for 0 (the dark app theme),
// off for anything else, and nothing at all when the value is missing, so the
// system's own default stays.
std::optional<bool> immersiveDarkModeFor(std::optional<std::uint32_t> appsUseLightTheme);

} // namespace vesk
