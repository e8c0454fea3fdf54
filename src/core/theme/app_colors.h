#pragma once

#include <QColor>

namespace qm {
struct AppPalette;
}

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
    // onColor faded toward the fill for a quieter line on it (a card's title,
    // a tagline): at the opacity asked where that still reads 4.5:1 on the
    // fill, else at the least opacity that does, and opaque where even that
    // falls short (white on the build deck's green).
    static QColor quietOnColor(const QColor& fill, qreal opacity);

    // The colour with its alpha set to the opacity (0 to 1).
    static QColor withOpacity(QColor color, qreal opacity);

    // WCAG relative luminance of the colour's sRGB channels, 0 to 1.
    static double relativeLuminance(const QColor& color);
    // WCAG contrast ratio of two opaque colours, 1 to 21.
    static double contrast(const QColor& a, const QColor& b);

    // Text needs 4.5:1 against what is behind it; large text (24 px, or
    // 18.66 px bold) 3:1.
    static constexpr double kTextContrast = 4.5;
    static constexpr double kLargeTextContrast = 3.0;
    static bool isLargeText(qreal size, int weight) { return size >= 24 || (size >= 18.66 && weight >= 700); }
    // A control's own shape (a field's outline, a switch's track) needs 3:1
    // against what it stands on.
    static constexpr double kNonTextContrast = 3.0;

    // The outline of a control at rest: the palette's border mixed toward its
    // muted ink just far enough that it reads at 3:1 on the page (also tinted
    // by a deck), the surface and the subtle fill, so that a field or an off
    // switch can be found.
    static QColor controlOutline(const AppPalette& palette);

    // An accent colour (a deck's, a decision's, one of the fixed ones above)
    // as text on the palette's page, surface and subtle fill, and, for a badge
    // or pill whose fill is the accent at `tint` opacity, on that fill over the
    // page and the surface: the accent itself where it reads at 4.5:1 on all
    // of them, else mixed toward the palette's ink just far enough that it
    // does. The yellow of the see deck turns ochre on the light page; blue and
    // violet turn paler in the dark.
    static QColor accentText(const QColor& accent, const AppPalette& palette, qreal tint = 0);
    // A colour (with its alpha) as seen over an opaque one.
    static QColor over(const QColor& top, const QColor& behind);
};

} // namespace qm
