#pragma once
// Saving the close-out records of a session. Each record has a fixed id per
// session, so a save replaces the previous one. Store failures reach the
// caller unchanged; nothing is retried. The clock gives the saving moment.
// The next action is saved with saveNextAction (next_action_store.h).

#include "domain/repositories/session_repository.h"
#include "features/closeout/close_draft.h"
#include "features/summary/growth_plan.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>

namespace qm {

QCoro::Task<> saveCloseDraft(SessionRepository& repository, QString sessionId, CloseDraft draft,
                             const qm::Clock& clock);

QCoro::Task<> saveGrowthPlan(SessionRepository& repository, QString sessionId, GrowthPlan plan,
                             const qm::Clock& clock);

} // namespace qm
