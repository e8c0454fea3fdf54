#pragma once
// The strip beside the opportunity canvas: how sure, by when, what and who.

#include "features/closeout/next_action.h"
#include "qm/time.h"

#include <QString>

namespace qm {

struct ExperimentStrip {
    // "70%", or "" without a confidence.
    QString confidence;
    // The due date as a short date, or "" without one.
    QString due;
    QString experiment;
    QString owner;

    bool operator==(const ExperimentStrip&) const = default;
};

// now decides whether the short due date carries its year.
ExperimentStrip experimentStrip(const NextAction& action, const qm::Instant& now);

} // namespace qm
