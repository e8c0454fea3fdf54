#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace qm {

// A glyph of the Material Icons font. An outlined icon without a glyph of its
// own is drawn as the filled glyph's outline.
struct AppIcon {
    char32_t codepoint = 0;
    bool outlined = false;

    bool isNull() const { return codepoint == 0; }
    bool operator==(const AppIcon&) const = default;
};

namespace AppIcons {
inline constexpr AppIcon home{0xe88a};
inline constexpr AppIcon homeOutlined{0xe88a, true};
inline constexpr AppIcon cardStack{0xe41d}; // "style"
inline constexpr AppIcon cardStackOutlined{0xe41d, true};
inline constexpr AppIcon lightbulb{0xe0f0};
inline constexpr AppIcon lightbulbOutlined{0xe90f};
inline constexpr AppIcon person{0xe7fd};
inline constexpr AppIcon personOutlined{0xe7ff};
inline constexpr AppIcon visibility{0xe8f4};
inline constexpr AppIcon psychology{0xea4a};
inline constexpr AppIcon bolt{0xea0b};
inline constexpr AppIcon construction{0xea3c};
inline constexpr AppIcon gavel{0xe90e};
inline constexpr AppIcon rocketLaunch{0xeb9b};
inline constexpr AppIcon science{0xea4b};
inline constexpr AppIcon pauseCircleOutline{0xe036};
inline constexpr AppIcon block{0xe14b};
inline constexpr AppIcon arrowBack{0xe5c4};
inline constexpr AppIcon close{0xe5cd};
inline constexpr AppIcon errorOutline{0xe001};
} // namespace AppIcons

// Paints the icon centred in the rectangle, as large as its shorter side.
void paintIcon(QPainter& painter, const QRectF& rect, AppIcon icon, const QColor& color);
// The icon as a QIcon of the given logical size, for stock widgets.
QIcon toQIcon(AppIcon icon, const QColor& color, int size = 24);
// The glyph's text, for a label set in AppFonts::iconFamily().
QString iconText(AppIcon icon);
// The icon face at the pixel size glyphs are drawn at.
QFont iconFont(int pixelSize);

} // namespace qm
