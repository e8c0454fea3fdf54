/*
 * Derives a complete theme from one palette and translates it for stock Qt widgets. The build step
 * fills the colour scheme first, then the text theme, then the component themes, many of which
 * copy styles out of that text theme. The result is a plain value that can be copied and compared.
 * Two translations read it afterwards: a QPalette for colour roles, and a style sheet for shapes,
 * sizes and interaction states. Both go back to the stored palette for ink and surfaces, while the
 * style sheet also reads the button, input and text themes, so a change to those fields reaches
 * widgets only through a newly made sheet.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_colors.h"

#include <cmath>

namespace qm {

namespace {

// Opaque colours become #rrggbb. Others are written as rgba() with the alpha as a fraction of
// three decimals, so an alpha of 0.08 reads 0.080.
QString css(const QColor& color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

// Replaces the alpha rather than multiplying it, so any transparency the colour already had is
// lost.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A state layer: the foreground laid over the background at the opacity.
QColor overlay(const QColor& background, const QColor& foreground, double opacity)
{
    // There is nothing to mix with on a fully transparent background, so the foreground itself is
    // returned, thinned to the opacity, and whatever lies behind shows through.
    if (background.alpha() == 0)
        return withAlpha(foreground, opacity);
    return lerpColor(background, foreground, opacity);
}

// Rounds to the nearest whole pixel, halves upward, and never goes below zero: 14 at scale 1.25 is
// 17.5 and becomes 18. Callers pass the scale for font sizes only; paddings, heights and radii
// stay at 1.0.
int px(qreal value, qreal scale = 1.0)
{
    return std::max(0, int(std::lround(value * scale)));
}

} // namespace

AppTheme AppTheme::light()
{
    return build(AppPalette::light(), false);
}

AppTheme AppTheme::dark()
{
    return build(AppPalette::dark(), true);
}

// Both qtPalette and styleSheet take their base colours through here, so a theme without a palette
// gets light colours from it even when isDark is set.
const AppPalette& AppTheme::paletteOrLight() const
{
    return palette ? *palette : AppPalette::light();
}

// The radius of 16 is fixed here, so the resting, focused and error outlines of a field share one
// shape and differ only in colour and width.
InputBorder AppTheme::inputBorder(const QColor& color, qreal width)
{
    return InputBorder{color, width, 16};
}

// Reworks a copy of the base scale. Heights are multiples of the size, so bodyMedium at 14 with
// 1.5 gets lines of 21 px. displayLarge and displayMedium keep their base metrics and change only
// in colour.
TextTheme AppTheme::textThemeFor(const TextTheme& base, const AppPalette& palette)
{
    TextTheme t = base;
    t.displaySmall = t.displaySmall.withWeight(700).withHeight(1.2).withLetterSpacing(-0.8);
    t.headlineLarge = t.headlineLarge.withWeight(700).withHeight(1.25).withLetterSpacing(-0.5);
    t.headlineMedium = t.headlineMedium.withWeight(700).withHeight(1.25).withLetterSpacing(-0.4);
    t.headlineSmall = t.headlineSmall.withWeight(600).withHeight(1.4);
    t.titleLarge = t.titleLarge.withWeight(700);
    t.titleMedium = t.titleMedium.withWeight(600);
    t.titleSmall = t.titleSmall.withWeight(600);
    t.bodyLarge = t.bodyLarge.withWeight(400).withHeight(1.5);
    t.bodyMedium = t.bodyMedium.withWeight(400).withHeight(1.5);
    t.bodySmall = t.bodySmall.withWeight(400).withHeight(1.45);
    t.labelLarge = t.labelLarge.withWeight(700).withLetterSpacing(1.2);
    t.labelMedium = t.labelMedium.withWeight(700).withLetterSpacing(1.0);
    // The height is not set here, so the base ratio of 16/11 carries over to the new size and
    // gives about 17.5 px.
    t.labelSmall = t.labelSmall.withWeight(700).withLetterSpacing(0.8).withSize(12);
    for (TextStyle* s : {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
             &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
             &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
        s->color = palette.ink;
    // Has to follow the loop, which would otherwise paint this role in full ink as well.
    t.labelSmall.color = palette.inkMuted;
    return t;
}

AppTheme AppTheme::build(const AppPalette& p, bool dark)
{
    AppTheme t;
    t.isDark = dark;
    t.palette = p;

    // Ink serves as both primary and secondary, and whatever lies on them takes the page
    // background, so the contrast holds in light and dark alike. The error colour is the one entry
    // here that does not come from the palette.
    ColorScheme& c = t.colorScheme;
    c.dark = dark;
    c.primary = p.ink;
    c.secondary = p.ink;
    c.onPrimary = p.background;
    c.onSecondary = p.background;
    c.onError = p.background;
    c.error = AppColors::error();
    c.surface = p.surface;
    c.onSurface = p.ink;
    c.surfaceContainerLowest = p.surface;
    c.surfaceContainerLow = p.background;
    c.surfaceContainer = p.background;
    c.onSurfaceVariant = p.inkMuted;
    c.outline = p.border;
    c.outlineVariant = p.border;

    t.scaffoldBackground = p.background;
    // Must be set before the component themes below: the text button, app bar, input hint, chip,
    // navigation bar and snack bar all copy styles from it.
    t.textTheme = textThemeFor(TextTheme::base(), p);

    ButtonTheme filled;
    filled.background = p.ink;
    filled.foreground = p.background;
    // Fields are given by position: size, weight, line height, letter spacing, colour. With no
    // line height, the font's own spacing applies.
    filled.text = TextStyle{16, 700, std::nullopt, 0.4, p.background};
    filled.horizontalPadding = 24;
    filled.minHeight = 56;
    filled.fullWidth = true;
    filled.radius = 16;
    t.filledButton = filled;
    t.elevatedButton = filled;

    // Starts as a copy of the finished filled button, so height, padding, radius and full width
    // stay equal. A later change to the filled one has to be made above this line to reach it.
    ButtonTheme outlined = filled;
    outlined.background = Qt::transparent;
    outlined.foreground = p.ink;
    outlined.text.color = p.ink;
    outlined.borderColor = p.border;
    outlined.borderWidth = 1;
    t.outlinedButton = outlined;

    // Built from defaults instead of copied, so it has no full width and no outline. Its label is
    // labelLarge taken down from weight 700 to 600, with that role's letter spacing kept.
    ButtonTheme text;
    text.background = Qt::transparent;
    text.foreground = p.ink;
    text.text = t.textTheme.labelLarge.withWeight(600).withColor(p.ink);
    text.horizontalPadding = 12;
    text.minHeight = 40;
    text.radius = 16;
    t.textButton = text;

    // The themes written in braces here and below are filled in the order their fields are
    // declared. Swapping two fields of the same type in the header would still compile and
    // exchange their values, such as the 12 and 8 of the chip's horizontal and vertical padding.
    t.appBar = AppBarTheme{p.background, p.ink, t.textTheme.titleMedium.withWeight(700), true};
    t.card = CardTheme{p.surface, 28};
    t.divider = DividerTheme{p.border, 1, 1};

    InputTheme& input = t.input;
    input.fill = p.surface;
    input.padding = 16;
    input.hint = t.textTheme.bodyMedium.withColor(p.inkMuted);
    // Not the divider's border: a field at rest has to stand out of its card.
    input.border = inputBorder(AppColors::controlOutline(p));
    // Focus is shown by a wider line, 1.5 against 1, in the resting and the error state alike, so
    // an error field keeps its colour when focused.
    input.focusedBorder = inputBorder(p.ink, 1.5);
    input.errorBorder = inputBorder(AppColors::error());
    input.focusedErrorBorder = inputBorder(AppColors::error(), 1.5);

    t.chip = ChipTheme{p.surface, p.ink, 12, 8, p.border, t.textTheme.labelMedium,
        t.textTheme.labelMedium.withColor(p.background)};
    t.bottomSheet = SheetTheme{p.surface, 24, true};
    t.dialog = DialogTheme{p.surface, 24};
    t.navigationBar = NavigationBarTheme{68, p.surface, withAlpha(p.ink, 0.08), t.textTheme.labelSmall.withWeight(600)};
    t.snackBar = SnackBarTheme{p.ink, t.textTheme.bodyMedium.withColor(p.background), 16, true};
    t.progress = ProgressTheme{p.ink, p.border};
    return t;
}

QPalette AppTheme::qtPalette() const
{
    const AppPalette& p = paletteOrLight();
    QPalette q;
    // All three groups are written out so that no role set here falls back to the platform's
    // colours in one state. Disabled differs only in its text roles, where the ink drops to 38 %.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor ink = disabled ? withAlpha(p.ink, 0.38) : p.ink;
        q.setColor(group, QPalette::Window, p.background);
        q.setColor(group, QPalette::WindowText, ink);
        q.setColor(group, QPalette::Base, p.surface);
        q.setColor(group, QPalette::AlternateBase, p.surfaceAlt);
        q.setColor(group, QPalette::Text, ink);
        q.setColor(group, QPalette::Button, p.surface);
        q.setColor(group, QPalette::ButtonText, ink);
        q.setColor(group, QPalette::BrightText, p.background);
        // The highlight is a thin wash of ink rather than a solid fill, which is why selected text
        // can stay in ink on top of it.
        q.setColor(group, QPalette::Highlight, withAlpha(p.ink, 0.18));
        q.setColor(group, QPalette::HighlightedText, p.ink);
        q.setColor(group, QPalette::PlaceholderText, p.inkMuted);
        q.setColor(group, QPalette::ToolTipBase, p.ink);
        q.setColor(group, QPalette::ToolTipText, p.background);
        q.setColor(group, QPalette::Light, p.surface);
        q.setColor(group, QPalette::Midlight, p.surfaceAlt);
        q.setColor(group, QPalette::Mid, p.border);
        q.setColor(group, QPalette::Dark, p.border);
        q.setColor(group, QPalette::Shadow, withAlpha(p.ink, 0.1));
        q.setColor(group, QPalette::Link, p.ink);
        q.setColor(group, QPalette::LinkVisited, p.inkMuted);
    }
    return q;
}

// Builds the sheet as one string of rules whose order matters: where two rules match with equal
// weight, Qt lets the later one win. Only font sizes follow the scale, so a new text scale needs a
// new sheet.
QString AppTheme::styleSheet(qreal scale) const
{
    const AppPalette& p = paletteOrLight();
    const QString ink = css(p.ink);
    const QString muted = css(p.inkMuted);
    const QString background = css(p.background);
    const QString surface = css(p.surface);
    const QString border = css(p.border);
    const QString error = css(AppColors::error());
    const ButtonTheme& f = filledButton;
    const ButtonTheme& o = outlinedButton;
    const ButtonTheme& tb = textButton;
    const TextStyle field = textTheme.bodyLarge;
    const int fieldPadding = px(input.padding);
    QString s;

    // No rule names QWidget: such a rule is matched against every widget
    // polished under the window. Pages fill their own background
    // (markAppPage); the kit's views paint their own text. A stock widget
    // that a rule matches keeps the palette it was polished with, so each
    // rule below names its text colour.
    s += QStringLiteral("QLabel { background: transparent; color: %1; }\n").arg(ink);
    // Attribute selectors such as this one compare a widget property when the style is worked out.
    // Changing the property later shows only after the widget is polished again.
    s += QStringLiteral("QLabel[muted=\"true\"] { color: %1; }\n").arg(muted);

    // Buttons: filled is the default look; variant="outlined" and
    // variant="text" give the two quieter ones. Focus has no shade or frame
    // here: the kit's focus ring marks it, for keyboard focus only.
    s += QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
                        " min-height: %4px; padding: 0px %5px; font-size: %6px; font-weight: %7; outline: none; }\n")
             .arg(css(f.background), css(f.foreground))
             .arg(px(f.radius))
             .arg(px(f.minHeight))
             .arg(px(f.horizontalPadding))
             .arg(px(f.text.size, scale))
             .arg(f.text.weight);
    s += QStringLiteral("QPushButton:hover { background-color: %1; }\n")
             .arg(css(overlay(f.background, f.foreground, 0.08)));
    // A pressed button is normally hovered too, so this rule has to come after the hover rule for
    // its stronger 14 % layer to show.
    s += QStringLiteral("QPushButton:pressed { background-color: %1; }\n")
             .arg(css(overlay(f.background, f.foreground, 0.14)));
    s += QStringLiteral("QPushButton:disabled { background-color: %1; color: %2; }\n")
             .arg(css(withAlpha(p.ink, 0.12)), css(withAlpha(p.ink, 0.38)));
    // Changes only colours and border; height, padding, radius and font still come from the plain
    // QPushButton rule above.
    s += QStringLiteral("QPushButton[variant=\"outlined\"] { background-color: transparent; color: %1;"
                        " border: %2px solid %3; }\n")
             .arg(css(o.foreground))
             .arg(px(o.borderWidth))
             .arg(css(o.borderColor));
    // The variant needs state rules of its own. Its base rule weighs as much as QPushButton:hover
    // and comes later, so its transparent background would hide the general hover shade.
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:hover { background-color: %1; }\n")
             .arg(css(withAlpha(p.ink, 0.06)));
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:pressed { background-color: %1; }\n")
             .arg(css(withAlpha(p.ink, 0.10)));
    s += QStringLiteral("QPushButton[variant=\"outlined\"]:disabled { background-color: transparent; color: %1;"
                        " border-color: %2; }\n")
             .arg(css(withAlpha(p.ink, 0.38)), css(withAlpha(p.ink, 0.12)));
    // Height, padding and font are restated because this variant is smaller than the filled
    // default. The corner radius still comes from the general rule.
    s += QStringLiteral("QPushButton[variant=\"text\"] { background-color: transparent; color: %1; border: none;"
                        " min-height: %2px; padding: 0px %3px; font-size: %4px; font-weight: %5; }\n")
             .arg(css(tb.foreground))
             .arg(px(tb.minHeight))
             .arg(px(tb.horizontalPadding))
             .arg(px(tb.text.size, scale))
             .arg(tb.text.weight);
    s += QStringLiteral("QPushButton[variant=\"text\"]:hover { background-color: %1; }\n")
             .arg(css(withAlpha(p.ink, 0.06)));
    s += QStringLiteral("QPushButton[variant=\"text\"]:pressed { background-color: %1; }\n")
             .arg(css(withAlpha(p.ink, 0.10)));
    s += QStringLiteral("QPushButton[variant=\"text\"]:disabled { background-color: transparent; color: %1; }\n")
             .arg(css(withAlpha(p.ink, 0.38)));

    // Text fields: filled with the surface, outlined, rounded. A style sheet
    // border has whole pixels, so the focused 1.5 px outline is drawn 2 px
    // with one pixel less padding, keeping the text still.
    s += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { background-color: %1; color: %2; border: 1px solid %3;"
                        " border-radius: %4px; padding: %5px; font-size: %6px; selection-background-color: %7;"
                        " selection-color: %2; }\n")
             .arg(css(input.fill), ink, css(input.border.color))
             .arg(px(input.border.radius))
             .arg(fieldPadding - 1)
             .arg(px(field.size, scale))
             .arg(css(withAlpha(p.ink, 0.18)));
    // With a padding of 16, the border and padding add up to 1 + 15 at rest and 2 + 14 in focus.
    // Both sums must stay equal or the text would jump when the field gains focus.
    s += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %1;"
                        " padding: %2px; }\n")
             .arg(css(input.focusedBorder.color))
             .arg(fieldPadding - 2);
    // Placed after the focus rule, which has the same weight, so a focused field with an error
    // shows the error colour. Only the colour is set, and the 2 px focus width remains.
    s += QStringLiteral("QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QPlainTextEdit[error=\"true\"]"
                        " { border-color: %1; }\n")
             .arg(error);
    s += QStringLiteral("QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %1; }\n")
             .arg(css(withAlpha(p.ink, 0.38)));

    // Inverted against the page: ink behind, background colour for the text. The base size of 12
    // follows the text scale while the padding does not.
    s += QStringLiteral("QToolTip { background-color: %1; color: %2; border: none; padding: 6px 10px;"
                        " border-radius: 8px; font-size: %3px; }\n")
             .arg(ink, background)
             .arg(px(12, scale));
    // The content inside is cleared as it is put in (setScrollContent).
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    // The minimum handle length keeps it easy to grab in long content. Giving the line buttons no
    // size removes the arrows at the ends.
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n"
                        "QScrollBar::handle { background: %1; border-radius: 3px; }\n"
                        "QScrollBar::handle:vertical { min-height: 32px; }\n"
                        "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                        "QScrollBar::handle:hover { background: %2; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(border, muted);
    // A menu is a window of its own, which the window's palette does not
    // reach: its text takes the ink here.
    s += QStringLiteral("QMenu { background-color: %1; color: %4; border: 1px solid %2; border-radius: 12px;"
                        " padding: 6px; }\n"
                        "QMenu::item { padding: 8px 16px; border-radius: 8px; }\n"
                        "QMenu::item:selected { background-color: %3; }\n")
             .arg(surface, border, css(withAlpha(p.ink, 0.08)), ink);
    return s;
}

} // namespace qm
