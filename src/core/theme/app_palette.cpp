/*
 * Supplies the light and dark colour sets, each a constant built on first call and shared by
 * reference afterwards, and blends two sets by passing each role's pair of colours through
 * lerpColor.
 */
#include "core/theme/app_palette.h"

#include <cmath>

namespace qm {

const AppPalette& AppPalette::light()
{
    // Values are matched to AppPalette's members by position alone, so reordering either side
    // would swap roles without a compile error.
    static const AppPalette palette{
        QColor(0xF8, 0xF6, 0xF2),
        QColor(0xFF, 0xFF, 0xFF),
        QColor(0xF1, 0xEE, 0xE8),
        QColor(0x1C, 0x19, 0x17),
        // Secondary text reads at 4.5:1 on the page, the surface and the
        // subtle fill alike, and on them tinted up to 10 % by a deck.
        QColor(0x6C, 0x65, 0x60),
        QColor(0xE7, 0xE5, 0xE4),
    };
    return palette;
}

const AppPalette& AppPalette::dark()
{
    static const AppPalette palette{
        QColor(0x1C, 0x19, 0x17),
        QColor(0x29, 0x25, 0x24),
        QColor(0x33, 0x2E, 0x2B),
        QColor(0xFA, 0xFA, 0xF9),
        QColor(0xA8, 0xA2, 0x9E),
        QColor(0x44, 0x40, 0x3C),
    };
    return palette;
}

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest step: 255 toward 41 at t = 0.25 is 201.5, giving 202. Nothing clamps
    // t, so callers keep it within 0 to 1.
    const auto channel = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
        channel(a.alpha(), b.alpha()));
}

AppPalette AppPalette::lerp(const AppPalette* other, double t) const
{
    if (!other)
        return *this;
    return AppPalette{
        lerpColor(background, other->background, t),
        lerpColor(surface, other->surface, t),
        lerpColor(surfaceAlt, other->surfaceAlt, t),
        lerpColor(ink, other->ink, t),
        lerpColor(inkMuted, other->inkMuted, t),
        lerpColor(border, other->border, t),
    };
}

} // namespace qm
