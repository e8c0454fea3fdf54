#pragma once

#include <QEasingCurve>

#include <chrono>

class QWidget;

namespace qm {

// Whether motion is reduced, and the lengths animations take under it. One
// process-wide flag carries the user's setting (written only by
// ReducedMotionListener); the desktop's own request to turn animations off
// comes from the media settings of the context's container.
struct Motion {
    // The user's reduce-motion setting as last seen by a ReducedMotionListener.
    static inline bool reducedOverride = false;

    static constexpr std::chrono::milliseconds kFade{400};
    static constexpr std::chrono::milliseconds kReducedFade{80};

    // The setting, or else the desktop's request (false when the context
    // has no media settings to ask).
    static bool reduced(const QWidget* context);
    // Zero when motion is reduced, else d.
    static std::chrono::milliseconds duration(const QWidget* context, std::chrono::milliseconds d);
    // The card flip: a short cross-fade under reduced motion.
    static std::chrono::milliseconds fade(const QWidget* context);

    static QEasingCurve easeOutCubic() { return QEasingCurve(QEasingCurve::OutCubic); }
    static QEasingCurve easeInOutCubic() { return QEasingCurve(QEasingCurve::InOutCubic); }
};

} // namespace qm
