#pragma once

#include <QString>

namespace qm {

// The words of a failed user action wherever its view names none of its own.
struct FailureTexts {
    FailureTexts() = delete;
    // A write that did not land: the snack bar or the red line under it.
    static QString saveFailed() { return QStringLiteral("Could not save. Try again."); }
};

} // namespace qm
