#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace qm {

// One text style in logical pixels. Sizes are scaled by the text scale when a
// font is made; letter spacing is not.
struct TextStyle {
    qreal size = 14;
    int weight = 400;
    // Line height as a multiple of the size; none keeps the font's own.
    std::optional<qreal> height;
    qreal letterSpacing = 0;
    QColor color;
    // Tabular figures. Qt 6.4 cannot switch OpenType features on; the shipped
    // Latin face has tabular lining digits by default, so digits line up.
    bool tabularFigures = false;
    bool italic = false;
    // Struck through (a line the player took out).
    bool strikeOut = false;

    // The font of this style at the given text scale (the current one when
    // not given).
    QFont font(std::optional<qreal> textScale = std::nullopt) const;
    // The distance between baselines in logical pixels at the text scale.
    qreal lineHeight(std::optional<qreal> textScale = std::nullopt) const;
    // "font-size: 14px; font-weight: 400; color: #1c1917;" for style sheets.
    QString styleSheet(std::optional<qreal> textScale = std::nullopt) const;

    TextStyle withWeight(int value) const;
    // The emphasis of the style: its weight made bold.
    TextStyle bold() const;
    TextStyle withColor(const QColor& value) const;
    TextStyle withLetterSpacing(qreal value) const;
    TextStyle withHeight(qreal value) const;
    TextStyle withSize(qreal value) const;
    TextStyle withItalic(bool value = true) const;
    TextStyle withStrikeOut(bool value = true) const;

    bool operator==(const TextStyle&) const = default;
};

// The fifteen roles of the type scale.
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    // The toolkit's base type scale (sizes, weights, line heights, spacing).
    static TextTheme base();

    bool operator==(const TextTheme&) const = default;
};

// The two named styles added to the theme's text styles.
struct AppTextStyles {
    // Label small with letter spacing 1.5: upper-case section captions.
    static TextStyle sectionLabel(const TextTheme& theme);
    // Title large at weight 700 with tabular figures: statistics and timers.
    static TextStyle stat(const TextTheme& theme);
    // The style for this text: letter spacing is for Latin capitals, so a
    // text with Thai in it (whose vowels and tone marks sit on their
    // letters) is set without it.
    static TextStyle forText(TextStyle style, const QString& text);
};

// The app's fonts, loaded from the module's assets.
struct AppFonts {
    // The text family; Latin letters and digits come from the paired face.
    static QString family();
    static QStringList families();
    // The icon font family.
    static QString iconFamily();
    // Loads every font file in the folder. Answers how many faces loaded;
    // writes one debug line for each file that fails.
    static int load(const QString& folder);
};

// The text scale in force for fonts made without an explicit one.
qreal currentTextScale();
void setCurrentTextScale(qreal scale);

} // namespace qm
