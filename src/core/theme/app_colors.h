#pragma once

#include <QColor>

namespace qm {

struct AppColors {
    // The fixed error colour: field error borders, error icons. Same in both themes.
    static QColor error();
    // The fixed success colour: done marks, pinned and met states. Same in both themes.
    static QColor success();
    // The fixed attention colours: a warning (amber) and a neutral highlight (blue).
    static QColor warning();
    static QColor info();

    // Foreground for text and icons on a coloured background: white on a dark
    // colour, else the light palette's ink (under the dark theme too). Dark
    // means (L + 0.05)^2 <= 0.15 with L the WCAG relative luminance.
    static QColor onColor(const QColor& color);

    // The colour with its alpha set to the opacity (0 to 1).
    static QColor withOpacity(QColor color, qreal opacity);

    // WCAG relative luminance of the colour's sRGB channels, 0 to 1.
    static double relativeLuminance(const QColor& color);
};

} // namespace qm
