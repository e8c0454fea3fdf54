/*
 * Gives the fixed display name for a session mode.
 */
#include "features/home/screens/home_labels.h"

namespace qm {

QString homeModeLabel(SoloMode mode)
{
    switch (mode) {
    case SoloMode::quickFlip: return QStringLiteral("Quick Flip");
    case SoloMode::guidedSprint: return QStringLiteral("Guided Sprint");
    case SoloMode::deepSession: return QStringLiteral("Deep Session");
    case SoloMode::dailyThinking: return QStringLiteral("Daily Thinking");
    }
    // Reached by a value that matches no case; the result is a null string.
    return {};
}

} // namespace qm
