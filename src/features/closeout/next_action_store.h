#pragma once
// Saving a session's next action. The record has a fixed id per session, so a
// save replaces the previous one. Store failures reach the caller unchanged;
// nothing is retried. The clock gives the saving moment.

#include "domain/repositories/session_repository.h"
#include "features/closeout/next_action.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>

namespace qm {

QCoro::Task<> saveNextAction(SessionRepository& repository, QString sessionId, NextAction action,
                             const qm::Clock& clock);

} // namespace qm
