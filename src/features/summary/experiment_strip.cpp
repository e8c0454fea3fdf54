/*
 * Formats the next action's confidence, due date, experiment and owner as display text, so the
 * view gets empty strings instead of having to test optionals.
 */
#include "features/summary/experiment_strip.h"

#include "qm/date_utils.h"

namespace qm {

ExperimentStrip experimentStrip(const NextAction& action, const qm::Instant& now)
{
    return {
        .confidence = action.confidence() ? QString::number(*action.confidence()) + QLatin1Char('%') : QString(),
        .due = action.dueDate() ? formatDate(*action.dueDate(), now) : QString(),
        .experiment = action.experiment().trimmed(),
        .owner = action.owner().trimmed(),
    };
}

} // namespace qm
