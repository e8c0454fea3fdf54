#include "core/theme/app_icons.h"

#include "core/theme/app_text_styles.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>
#include <tuple>

namespace qm {

QString iconText(AppIcon icon)
{
    const char32_t code = icon.codepoint;
    return QString::fromUcs4(&code, 1);
}

QFont iconFont(int pixelSize)
{
    QFont font(AppFonts::iconFamily());
    font.setPixelSize(std::max(1, pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

// A glyph's outline at a pixel size, and where it sits in its em box.
struct GlyphOutline {
    QPainterPath path;
    qreal advance = 0;
    qreal ascent = 0;
    qreal descent = 0;
};

GlyphOutline outlineOf(AppIcon icon, int pixelSize)
{
    const QFont font = iconFont(pixelSize);
    const QString text = iconText(icon);
    GlyphOutline outline;
    outline.path.addText(0, 0, font, text);
    const QFontMetricsF metrics(font);
    outline.advance = metrics.horizontalAdvance(text);
    outline.ascent = metrics.ascent();
    outline.descent = metrics.descent();
    return outline;
}

// Every view that shows an icon paints it anew, and a screen built again
// paints the same few glyphs at the same few sizes: each outline is taken
// from the font once.
const GlyphOutline& cachedOutline(AppIcon icon, int pixelSize)
{
    static std::map<std::pair<char32_t, int>, GlyphOutline> outlines;
    const std::pair<char32_t, int> key{icon.codepoint, pixelSize};
    if (const auto found = outlines.find(key); found != outlines.end())
        return found->second;
    // Taken before the icon face was registered, the outline is a stand-in's
    // that must not outlive the moment.
    static GlyphOutline standIn;
    if (QFontInfo(iconFont(pixelSize)).family() != AppFonts::iconFamily())
        return standIn = outlineOf(icon, pixelSize);
    // A bound for a caller that paints at ever new sizes.
    if (outlines.size() >= 512)
        outlines.clear();
    return outlines.emplace(key, outlineOf(icon, pixelSize)).first->second;
}

} // namespace

void paintIcon(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color)
{
    if (icon.isNull())
        return;
    const qreal size = std::min(rect.width(), rect.height());
    const GlyphOutline& outline = cachedOutline(icon, std::max(1, int(size)));
    // The glyphs fill a square em box: centre that box (its advance and the
    // ascent above the descent) in the rect.
    const QPointF origin(rect.center().x() - outline.advance / 2,
                         rect.center().y() + (outline.ascent - outline.descent) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    if (icon.outlined) {
        QPen pen(color, std::max(1.0, size / 14.0));
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline.path);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(outline.path);
    }
    painter.restore();
}

QIcon toQIcon(AppIcon icon, const QColor& color, int size)
{
    // Buttons ask for the same few glyphs in the same few colours again and
    // again (every screen built, every theme change): each is drawn once.
    struct Key {
        char32_t codepoint;
        bool outlined;
        QRgb rgba;
        int size;
        bool operator<(const Key& other) const
        {
            return std::tie(codepoint, outlined, rgba, size)
                < std::tie(other.codepoint, other.outlined, other.rgba, other.size);
        }
    };
    static std::map<Key, QIcon> drawn;
    // Pixmaps go before the application does, not at the program's exit.
    static const bool dropsAtExit = (qAddPostRoutine([] { drawn.clear(); }), true);
    Q_UNUSED(dropsAtExit);
    const Key key{icon.codepoint, icon.outlined, color.rgba(), size};
    if (const auto found = drawn.find(key); found != drawn.end())
        return found->second;
    // A bound for a caller that draws in ever new colours.
    if (drawn.size() >= 512)
        drawn.clear();
    QIcon result;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintIcon(painter, QRectF(0, 0, size, size), icon, color);
        painter.end();
        result.addPixmap(pixmap);
    }
    // Drawn before the icon face was registered, the glyph is a stand-in
    // that must not outlive the moment.
    if (QFontInfo(iconFont(size)).family() == AppFonts::iconFamily())
        drawn.emplace(key, result);
    return result;
}

} // namespace qm
