#pragma once

#include "core/theme/app_palette.h"
#include "core/theme/app_text_styles.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace qm {

struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor onSurfaceVariant;
    QColor outline, outlineVariant;

    bool operator==(const ColorScheme&) const = default;
};

// A filled, elevated, outlined or text button.
struct ButtonTheme {
    QColor background; // transparent for outlined and text buttons
    QColor foreground;
    TextStyle text;
    qreal horizontalPadding = 0;
    qreal minHeight = 0; // 0: the content's height
    bool fullWidth = false;
    qreal radius = 16;
    QColor borderColor; // invalid: no outline
    qreal borderWidth = 0;

    bool operator==(const ButtonTheme&) const = default;
};

struct AppBarTheme {
    QColor background, foreground;
    TextStyle title;
    bool centerTitle = true;
    bool operator==(const AppBarTheme&) const = default;
};

struct CardTheme {
    QColor color;
    qreal radius = 28;
    bool operator==(const CardTheme&) const = default;
};

struct DividerTheme {
    QColor color;
    qreal space = 1;
    qreal thickness = 1;
    bool operator==(const DividerTheme&) const = default;
};

// A text-field outline.
struct InputBorder {
    QColor color;
    qreal width = 1;
    qreal radius = 16;
    bool operator==(const InputBorder&) const = default;
};

struct InputTheme {
    QColor fill;
    qreal padding = 16;
    TextStyle hint;
    bool floatingLabel = true;
    InputBorder border, focusedBorder, errorBorder, focusedErrorBorder;
    bool operator==(const InputTheme&) const = default;
};

struct ChipTheme {
    QColor background, selected;
    qreal horizontalPadding = 12, verticalPadding = 8;
    QColor border;
    TextStyle label;
    TextStyle selectedLabel;
    bool operator==(const ChipTheme&) const = default;
};

struct SheetTheme {
    QColor background;
    qreal topRadius = 24;
    bool dragHandle = true;
    bool operator==(const SheetTheme&) const = default;
};

struct DialogTheme {
    QColor background;
    qreal radius = 24;
    bool operator==(const DialogTheme&) const = default;
};

struct NavigationBarTheme {
    qreal height = 68;
    QColor background;
    QColor indicator;
    TextStyle label;
    bool operator==(const NavigationBarTheme&) const = default;
};

struct SnackBarTheme {
    QColor background;
    TextStyle text;
    qreal radius = 16;
    bool floating = true;
    bool operator==(const SnackBarTheme&) const = default;
};

struct ProgressTheme {
    QColor color, track;
    bool operator==(const ProgressTheme&) const = default;
};

// One complete theme, built from one palette.
class AppTheme {
public:
    static AppTheme light();
    static AppTheme dark();

    bool isDark = false;
    // The theme's palette extension; a theme may carry none.
    std::optional<AppPalette> palette;
    ColorScheme colorScheme;
    QColor scaffoldBackground;
    TextTheme textTheme;
    ButtonTheme filledButton, elevatedButton, outlinedButton, textButton;
    AppBarTheme appBar;
    CardTheme card;
    DividerTheme divider;
    InputTheme input;
    ChipTheme chip;
    SheetTheme bottomSheet;
    DialogTheme dialog;
    NavigationBarTheme navigationBar;
    SnackBarTheme snackBar;
    ProgressTheme progress;

    // The palette of this theme, or the light one when it carries none.
    const AppPalette& paletteOrLight() const;

    // The Qt palette matching the theme, for stock widgets.
    QPalette qtPalette() const;
    // The style sheet that gives stock widgets the theme's look.
    QString styleSheet(qreal textScale) const;

    // A theme built from any palette, as used while a theme change animates.
    static AppTheme build(const AppPalette& palette, bool dark);
    static TextTheme textThemeFor(const TextTheme& base, const AppPalette& palette);
    static InputBorder inputBorder(const QColor& color, qreal width = 1);

    bool operator==(const AppTheme&) const = default;
};

} // namespace qm
