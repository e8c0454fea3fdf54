#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"

class QWidget;

namespace qm {

// How a view reads the look of the theme it sits under: the nearest widget
// (the view itself or an ancestor) that carries a theme decides; without one,
// the light palette and the light theme.
struct PaletteContext {
    static const AppPalette& palette(const QWidget* context);
    // The theme in force (its palette is the target of a running theme change;
    // palette() gives the colours of the moment).
    static const AppTheme& theme(const QWidget* context);
};

} // namespace qm
