#pragma once
// The close-out records of a session as cached provider values. Each family
// keeps one entry per session id for the whole run, and reads again when the
// store's revision of what it read moves on (localRevisionProvider).

#include "domain/models/answer.h"
#include "features/closeout/check_in.h"
#include "features/closeout/close_draft.h"
#include "features/closeout/next_action.h"
#include "features/summary/growth_plan.h"
#include "qm/state.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// The session's stored next action, or the empty next action.
extern const qm::FutureProviderFamily<NextAction, QString> nextActionProvider;

// The session's unfinished close-out, or none.
extern const qm::FutureProviderFamily<std::optional<CloseDraft>, QString> closeDraftProvider;

// The session's growth plan, or the empty plan. Only a write of the plan
// itself makes it read again: while a canvas edits the plan, its
// GrowthPlanEditor keeps its own copy.
extern const qm::FutureProviderFamily<GrowthPlan, QString> growthPlanProvider;

// The follow-ups due at the moment of the last computation, over the whole store.
extern const qm::FutureProvider<QList<CheckIn>> dueCheckInsProvider;

// The answers the player tagged as assumptions in the session, oldest first.
extern const qm::FutureProviderFamily<QList<Answer>, QString> checkInAssumptionsProvider;

} // namespace qm
