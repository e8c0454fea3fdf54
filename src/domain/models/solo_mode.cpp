/*
 * Turns a route's text into a solo mode by exact, case-sensitive comparison with both spellings,
 * so "Quick_Flip" gives none.
 */
#include "domain/models/solo_mode.h"

namespace qm {

std::optional<SoloMode> SoloModeX::tryParse(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    for (const auto& entry : EnumNames<SoloMode>::entries) {
        if (*text == detail::latin1(entry.wire) || *text == detail::latin1(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

} // namespace qm
