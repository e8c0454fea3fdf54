#pragma once
// The stored form of a next action: one reserved "__next_action__" insight per
// session, pinned, replaced by every save.

#include "domain/models/insight.h"
#include "features/closeout/next_action.h"
#include "qm/time.h"

#include <QList>
#include <QString>

namespace qm {

// The record of an action saved at the given moment.
Insight nextActionInsight(const QString& sessionId, const NextAction& action, const qm::Instant& savedAt);

// The decoded action of the first "__next_action__" insight in the given
// order, else the empty action.
NextAction nextActionFrom(const QList<Insight>& insights);

} // namespace qm
