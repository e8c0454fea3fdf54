/*
 * Turns text styles held in logical pixels into fonts, line heights and style sheet fragments, and
 * holds the numbers of the base type scale. Those conversions take a text scale or fall back on
 * one value shared by the whole file, so changing that value affects only what is made afterwards.
 * Styles are plain values: the with* methods return altered copies, which lets calls be chained.
 * Font files are registered separately by AppFonts::load; until then the family names can match
 * only fonts the system already has.
 */
#include "core/theme/app_text_styles.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

namespace qm {

namespace {

qreal g_textScale = 1.0;

// Takes the line height in pixels but stores it as a ratio, so it follows later changes of size or
// scale: 20 px at size 14 is kept as about 1.43.
TextStyle style(qreal size, int weight, qreal lineHeightPx, qreal letterSpacing)
{
    TextStyle s;
    s.size = size;
    s.weight = weight;
    s.height = lineHeightPx / size;
    s.letterSpacing = letterSpacing;
    return s;
}

// The style with one field changed: the with* methods below.
template <typename Field, typename Value>
TextStyle copyWith(TextStyle copy, Field TextStyle::*field, const Value& value)
{
    copy.*field = value;
    return copy;
}

} // namespace

qreal currentTextScale()
{
    return g_textScale;
}

void setCurrentTextScale(qreal scale)
{
    g_textScale = scale;
}

QFont TextStyle::font(std::optional<qreal> textScale) const
{
    const qreal scale = textScale.value_or(g_textScale);
    QFont font;
    font.setFamilies(AppFonts::families());
    // Qt rejects pixel sizes of zero or less, hence the floor of 1. Size 11 at scale 1.3 is 14.3
    // and becomes 14.
    font.setPixelSize(std::max(1, int(std::lround(size * scale))));
    font.setWeight(QFont::Weight(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setItalic(italic);
    font.setStrikeOut(strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

qreal TextStyle::lineHeight(std::optional<qreal> textScale) const
{
    const qreal scale = textScale.value_or(g_textScale);
    // The ratio works on the unrounded size: 1.5 at size 16 and scale 1.25 gives 30. Without a
    // ratio the font's own metrics decide, measured after the pixel size was rounded.
    if (height)
        return *height * size * scale;
    return QFontMetricsF(font(scale)).lineSpacing();
}

QString TextStyle::styleSheet(std::optional<qreal> textScale) const
{
    const qreal scale = textScale.value_or(g_textScale);
    QString text = QStringLiteral("font-size: %1px; font-weight: %2;")
                       .arg(std::max(1, int(std::lround(size * scale))))
                       .arg(weight);
    // A style with no colour set writes none, so the widget keeps the one it gets elsewhere.
    // HexArgb puts the alpha first, as in #ff1c1917.
    if (color.isValid())
        text += QStringLiteral(" color: %1;").arg(color.name(QColor::HexArgb));
    return text;
}

TextStyle TextStyle::withWeight(int value) const
{
    return copyWith(*this, &TextStyle::weight, value);
}

TextStyle TextStyle::bold() const
{
    return withWeight(700);
}

TextStyle TextStyle::withItalic(bool value) const
{
    return copyWith(*this, &TextStyle::italic, value);
}

TextStyle TextStyle::withStrikeOut(bool value) const
{
    return copyWith(*this, &TextStyle::strikeOut, value);
}

TextStyle TextStyle::withColor(const QColor& value) const
{
    return copyWith(*this, &TextStyle::color, value);
}

TextStyle TextStyle::withLetterSpacing(qreal value) const
{
    return copyWith(*this, &TextStyle::letterSpacing, value);
}

TextStyle TextStyle::withHeight(qreal value) const
{
    return copyWith(*this, &TextStyle::height, value);
}

TextStyle TextStyle::withSize(qreal value) const
{
    return copyWith(*this, &TextStyle::size, value);
}

TextTheme TextTheme::base()
{
    TextTheme t;
    t.displayLarge = style(57, 400, 64, -0.25);
    t.displayMedium = style(45, 400, 52, 0);
    t.displaySmall = style(36, 400, 44, 0);
    t.headlineLarge = style(32, 400, 40, 0);
    t.headlineMedium = style(28, 400, 36, 0);
    t.headlineSmall = style(24, 400, 32, 0);
    t.titleLarge = style(22, 400, 28, 0);
    t.titleMedium = style(16, 500, 24, 0.15);
    t.titleSmall = style(14, 500, 20, 0.1);
    t.bodyLarge = style(16, 400, 24, 0.5);
    t.bodyMedium = style(14, 400, 20, 0.25);
    t.bodySmall = style(12, 400, 16, 0.4);
    t.labelLarge = style(14, 500, 20, 0.1);
    t.labelMedium = style(12, 500, 16, 0.5);
    t.labelSmall = style(11, 500, 16, 0.5);
    return t;
}

TextStyle AppTextStyles::sectionLabel(const TextTheme& theme)
{
    return theme.labelSmall.withLetterSpacing(1.5);
}

TextStyle AppTextStyles::stat(const TextTheme& theme)
{
    TextStyle s = theme.titleLarge.withWeight(700);
    s.tabularFigures = true;
    return s;
}

// One character from the Thai block, U+0E00 to U+0E7F, drops the spacing for the whole text, any
// Latin in it included. The style is a copy, so the caller's own keeps its spacing.
TextStyle AppTextStyles::forText(TextStyle style, const QString& text)
{
    if (style.letterSpacing == 0)
        return style;
    for (const QChar c : text)
        if (c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F) {
            style.letterSpacing = 0;
            break;
        }
    return style;
}

QString AppFonts::family()
{
    return QStringLiteral("Noto Sans Thai");
}

QStringList AppFonts::families()
{
    // The Thai face carries no Latin letters or digits; the paired face
    // supplies them with matching design and metrics.
    return {family(), QStringLiteral("Noto Sans")};
}

QString AppFonts::iconFamily()
{
    return QStringLiteral("Material Icons");
}

int AppFonts::load(const QString& folder)
{
    int loaded = 0;
    const QDir dir(folder);
    // A folder that does not exist also gives an empty list, so it ends in one debug line and a
    // result of 0.
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        qDebug().noquote() << "no font files in" << folder;
    for (const QString& file : files) {
        const QString path = dir.filePath(file);
        // A negative id means Qt could not register the file. It is logged and skipped, so one bad
        // file does not stop the rest.
        if (QFontDatabase::addApplicationFont(path) < 0)
            qDebug().noquote() << "font failed to load:" << path;
        else
            ++loaded;
    }
    return loaded;
}

} // namespace qm
