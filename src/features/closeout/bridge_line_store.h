#pragma once
// The session-end bridge record: one pinned "__bridge__" insight per session,
// holding the bridge-line JSON of the deck whose principle the line carries.

#include "domain/models/deck_id.h"
#include "domain/repositories/session_repository.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QString>

namespace qm {

// Stores the trimmed line with the deck and its principle sentence, replacing
// the session's earlier one. The line is not checked here: callers check it
// with bridgeBlocker first.
QCoro::Task<> saveSessionBridge(SessionRepository& repository, DeckId deck, QString sessionId, QString line,
                                const qm::Clock& clock);

// The stored session-end line of the session, "" when there is none.
extern const qm::FutureProviderFamily<QString, QString> sessionBridgeProvider;

} // namespace qm
