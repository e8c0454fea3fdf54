#pragma once

#include "qm/state.h"

namespace qm {

// What the desktop asks of every page: its text scale (already clamped to
// 0.9..1.6), whether animations are to be turned off, and the dark scheme.
// The root view keeps it up to date from the desktop's settings.
struct MediaSettings {
    qreal textScale = 1.0;
    bool disableAnimations = false;
    bool dark = false;
    bool operator==(const MediaSettings&) const = default;
};

extern const qm::StateProvider<MediaSettings> mediaSettingsProvider;

} // namespace qm
