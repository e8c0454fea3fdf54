#pragma once

#include <QString>

#include <optional>

namespace qm {

// The user's four settings. The default record is what every reader sees
// until the settings are loaded.
struct AppSettings {
    bool hapticsEnabled = true;
    bool reducedMotion = false;
    bool firstLaunchDone = false;
    bool flickToFlip = true;

    static inline const QString kHapticsEnabledKey = QStringLiteral("quillmere.haptics_enabled");
    static inline const QString kReducedMotionKey = QStringLiteral("quillmere.reduced_motion");
    static inline const QString kFirstLaunchDoneKey = QStringLiteral("quillmere.first_launch_done");
    static inline const QString kFlickToFlipKey = QStringLiteral("quillmere.flick_to_flip");

    // An absent value keeps the current one.
    AppSettings copyWith(std::optional<bool> hapticsEnabled = std::nullopt,
                         std::optional<bool> reducedMotion = std::nullopt,
                         std::optional<bool> firstLaunchDone = std::nullopt,
                         std::optional<bool> flickToFlip = std::nullopt) const;

    bool operator==(const AppSettings&) const = default;
};

} // namespace qm
