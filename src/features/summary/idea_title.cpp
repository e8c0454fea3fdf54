/*
 * Lists the candidate texts in order of preference and returns the first that is not blank;
 * without an action the MVP comes straight after the problem.
 */
#include "features/summary/idea_title.h"

#include <QStringList>

namespace qm {

QString ideaTitle(const Opportunity& canvas, const std::optional<NextAction>& action, const QString& untitled)
{
    QStringList candidates{canvas.problem()};
    if (action)
        candidates.append(action->experiment());
    candidates << canvas.mvp() << canvas.solution() << canvas.aiOpportunity();
    for (const QString& candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return untitled;
}

} // namespace qm
