#pragma once

#include <QColor>

namespace qm {

// The six colours every screen is drawn from. Screens never hold colours of
// their own for these roles.
struct AppPalette {
    QColor background; // page background; foreground on ink-filled buttons and snack bars
    QColor surface; // cards, sheets, dialogs, navigation bar, filled text fields, chips
    QColor surfaceAlt; // icon tiles, quiet fills
    QColor ink; // main text, primary colour, filled buttons, progress, shadows
    QColor inkMuted; // secondary text, hints, small labels, quiet icons
    QColor border; // outlines, dividers, field borders, progress tracks

    static const AppPalette& light();
    static const AppPalette& dark();

    // Every colour interpolated channel by channel: t = 0 gives this palette,
    // t = 1 the other. Without another palette, this palette unchanged.
    AppPalette lerp(const AppPalette* other, double t) const;
    AppPalette lerp(const AppPalette& other, double t) const { return lerp(&other, t); }

    bool operator==(const AppPalette&) const = default;
};

// The colour at fraction t between a and b, alpha included.
QColor lerpColor(const QColor& a, const QColor& b, double t);

} // namespace qm
