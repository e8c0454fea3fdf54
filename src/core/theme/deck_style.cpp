/*
 * Holds one fixed table of deck looks and finds a deck's row by using its enum value as the index.
 */
#include "core/theme/deck_style.h"

namespace qm {

const std::array<DeckStyle, 5>& DeckStyle::all()
{
    static const std::array<DeckStyle, 5> styles{{
        {DeckId::see, QColor(0xF2, 0xB7, 0x05), AppIcons::visibility, QStringLiteral("SEE"),
            QStringLiteral("Find what is worth changing")},
        {DeckId::think, QColor(0x25, 0x63, 0xEB), AppIcons::psychology, QStringLiteral("THINK"),
            QStringLiteral("Where can AI actually help")},
        {DeckId::imagine, QColor(0x7C, 0x3A, 0xED), AppIcons::bolt, QStringLiteral("IMAGINE"),
            QStringLiteral("Break the rules and rethink it")},
        {DeckId::build, QColor(0x16, 0xA3, 0x4A), AppIcons::construction, QStringLiteral("BUILD"),
            QStringLiteral("Design something you can ship")},
        {DeckId::prove, QColor(0xDC, 0x26, 0x26), AppIcons::gavel, QStringLiteral("PROVE"),
            QStringLiteral("Attack the idea before reality does")},
    }};
    return styles;
}

const DeckStyle& DeckStyle::of(DeckId deck)
{
    // The enum's value is the row number and operator[] checks no bounds, so the rows in all()
    // must keep the order of DeckId's values, counted from 0.
    return all()[static_cast<std::size_t>(deck)];
}

} // namespace qm
