#pragma once
// Saving the close-out records of a session. Each record has a fixed id per
// session, so a save replaces the previous one. Store failures reach the
// caller unchanged; nothing is retried. The clock gives the saving moment.
//
// Whoever saves invalidates the matching provider for the session
// (nextActionProvider, closeDraftProvider; the growth plan's screen keeps its
// own copy and refreshes the session's insights).

#include "domain/repositories/session_repository.h"
#include "features/solo/summary/close_draft.h"
#include "features/solo/summary/growth_plan.h"
#include "features/solo/summary/next_action.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>

namespace quill {

QCoro::Task<> saveNextAction(SessionRepository& repository, QString sessionId, NextAction action,
                             const qm::Clock& clock);

QCoro::Task<> saveCloseDraft(SessionRepository& repository, QString sessionId, CloseDraft draft,
                             const qm::Clock& clock);

QCoro::Task<> saveGrowthPlan(SessionRepository& repository, QString sessionId, GrowthPlan plan,
                             const qm::Clock& clock);

} // namespace quill
