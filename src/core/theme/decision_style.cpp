/*
 * Maps a decision to fixed display values through three independent switches, with no state and no
 * link to the theme's palette, so the colours are the same in light and dark. A new decision needs
 * a case in all three.
 */
#include "core/theme/decision_style.h"

namespace qm {

QString DecisionStyle::label(Decision decision)
{
    switch (decision) {
    case Decision::build:
        return QStringLiteral("BUILD");
    case Decision::test:
        return QStringLiteral("TEST");
    case Decision::park:
        return QStringLiteral("PARK");
    case Decision::kill:
        return QStringLiteral("KILL");
    }
    // Reached only by a value outside the four cases, which gets an empty string.
    return {};
}

AppIcon DecisionStyle::icon(Decision decision)
{
    switch (decision) {
    case Decision::build:
        return AppIcons::rocketLaunch;
    case Decision::test:
        return AppIcons::science;
    case Decision::park:
        return AppIcons::pauseCircleOutline;
    case Decision::kill:
        return AppIcons::block;
    }
    return {};
}

QColor DecisionStyle::color(Decision decision)
{
    switch (decision) {
    case Decision::build:
        return QColor(0x16, 0xA3, 0x4A);
    case Decision::test:
        return QColor(0x25, 0x63, 0xEB);
    case Decision::park:
        return QColor(0x78, 0x71, 0x6C);
    case Decision::kill:
        return QColor(0xDC, 0x26, 0x26);
    }
    // This is an invalid QColor, which isValid() can tell apart.
    return {};
}

} // namespace qm
