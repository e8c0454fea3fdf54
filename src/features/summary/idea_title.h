#pragma once
// The short title under which an idea is listed.

#include "domain/models/opportunity.h"
#include "features/closeout/next_action.h"

#include <QString>

#include <optional>

namespace qm {

// The first non-blank of the problem, the experiment, the MVP, the solution
// and the AI opportunity, trimmed; untitled when all are blank.
QString ideaTitle(const Opportunity& canvas, const std::optional<NextAction>& action,
                  const QString& untitled = QStringLiteral("Untitled idea"));

} // namespace qm
