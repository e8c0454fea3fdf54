/*
 * Names glyph codes as compile-time constants and declares the widget that shows one of them. The
 * widget keeps its colour as a function of the palette, not as a colour, so the same icon answers
 * differently when the palette around it changes. Its size is set once at construction, while
 * glyph and colour can change later without a new layout.
 */
#pragma once

#include "core/theme/app_icons.h"
#include "core/widgets/kit_text.h"

#include <QWidget>

namespace qm {

// Glyphs the kit and the screens draw beyond the theme's own set. Rounded
// variants use the plain glyph; outlined ones the glyph's outline.
namespace KitIcons {
inline constexpr AppIcon psychologyOutlined{0xea4a, true};
inline constexpr AppIcon chevronRight{0xe5cc};
inline constexpr AppIcon chevronLeft{0xe5cb};
inline constexpr AppIcon arrowForward{0xe5c8};
inline constexpr AppIcon checkCircle{0xe86c};
inline constexpr AppIcon check{0xe5ca}; // check_rounded
inline constexpr AppIcon closeRounded{0xe5cd};
inline constexpr AppIcon rule{0xf1c2}; // rule_rounded
inline constexpr AppIcon descriptionOutlined{0xe873, true};
inline constexpr AppIcon groupsOutlined{0xf233, true};
inline constexpr AppIcon group{0xe7ef};
inline constexpr AppIcon supportAgentOutlined{0xf0e2, true};
inline constexpr AppIcon add{0xe145};
inline constexpr AppIcon remove{0xe15b};
inline constexpr AppIcon cancel{0xe5c9}; // the delete mark of an input chip
inline constexpr AppIcon calendarToday{0xe935};
inline constexpr AppIcon contentCopy{0xe14d};
inline constexpr AppIcon share{0xe80d};
// Shares its code with editOutlined; only the second value tells them apart. The pushPin, lock,
// dashboard and personRemove pairs work the same way, so a new code belongs in both halves of a
// pair.
inline constexpr AppIcon edit{0xe3c9};
inline constexpr AppIcon editOutlined{0xe3c9, true};
inline constexpr AppIcon expandMore{0xe5cf};
inline constexpr AppIcon moreVert{0xe5d4};
inline constexpr AppIcon pushPin{0xf10d};
inline constexpr AppIcon pushPinOutlined{0xf10d, true};
inline constexpr AppIcon formatQuote{0xe244};
inline constexpr AppIcon autoAwesome{0xe65f};
inline constexpr AppIcon lock{0xe897};
inline constexpr AppIcon lockOutlined{0xe897, true};
inline constexpr AppIcon visibilityOff{0xe8f5};
inline constexpr AppIcon dashboard{0xe871};
inline constexpr AppIcon dashboardOutlined{0xe871, true};
inline constexpr AppIcon personRemoveOutlined{0xef66, true};
inline constexpr AppIcon personRemove{0xef66};
inline constexpr AppIcon wifiOff{0xe648};
inline constexpr AppIcon timer{0xe425};
inline constexpr AppIcon schedule{0xe8b5};
inline constexpr AppIcon helpOutline{0xe8fd};
} // namespace KitIcons

// One glyph at a fixed size in a palette colour.
class KitIcon : public QWidget {
    Q_OBJECT
public:
    KitIcon(AppIcon icon, qreal size, ColorRole color = ColorRoles::inkMuted(), QWidget* parent = nullptr);

    AppIcon icon() const { return m_icon; }
    void setIcon(AppIcon icon);
    void setColor(ColorRole color);
    // Resolves the role against the palette of this widget's context on every call; an empty role
    // falls back to inkMuted.
    QColor color() const;
    qreal iconSize() const { return m_size; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    // Kept unrounded for painting and iconSize(), while the widget's side is this value rounded
    // up.
    qreal m_size;
    ColorRole m_color;
};

} // namespace qm
