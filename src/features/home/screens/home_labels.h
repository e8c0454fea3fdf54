#pragma once
// Names and glyphs the home dashboard, the ideas and the profile share.

#include "core/theme/app_icons.h"
#include "domain/models/solo_mode.h"

#include <QString>

namespace qm {

namespace HomeIcons {
inline constexpr AppIcon playArrow{0xe037};
inline constexpr AppIcon checkCircle{0xe86c};
inline constexpr AppIcon moreHoriz{0xe5d3};
inline constexpr AppIcon group{0xe7ef};
inline constexpr AppIcon history{0xe889};
inline constexpr AppIcon place{0xe55f};
inline constexpr AppIcon trackChanges{0xe8e1};
inline constexpr AppIcon replay{0xe042};
inline constexpr AppIcon refresh{0xe5d5};
} // namespace HomeIcons

// "Quick Flip", "Guided Sprint", "Deep Session", "Daily Thinking": how the
// home's own views name a session that has no problem text.
QString homeModeLabel(SoloMode mode);

} // namespace qm
