#pragma once
// The read-only data of the home dashboard, the ideas list, the opportunity
// detail, the profile and the mode select, computed again from the local
// store when a revision of what they read moves on (what the store hands out
// unchanged gives back the figure kept from it, see derived_memo.h), and
// invalidateSessionData, home's refresh. None of these providers is disposed
// for want of listeners.

#include "domain/models/opportunity.h"
#include "domain/models/solo_session.h"
#include "features/calibration/calibration.h"
#include "features/home/data/pending_sprints.h"
#include "features/home/data/thinking_stats.h"
#include "qm/async_value.h"
#include "qm/state.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm {

// Every opportunity, most recently updated first.
extern const qm::FutureProvider<QList<Opportunity>> opportunitiesProvider;
extern const qm::FutureProviderFamily<std::optional<Opportunity>, QString> opportunityByIdProvider;
// opportunitiesProvider without the blank drafts; loading and failure pass through.
extern const qm::Provider<qm::AsyncValue<QList<Opportunity>>> visibleOpportunitiesProvider;
// The five sessions started last, newest first.
extern const qm::FutureProvider<QList<SoloSession>> recentSessionsProvider;
// The active session the continue card offers; never a daily one.
extern const qm::FutureProvider<std::optional<SoloSession>> continueSessionProvider;
// These three read the repository itself (every session's insights, and the
// statistics every session's answers) under its revisions.
extern const qm::FutureProvider<QList<CalibrationBand>> calibrationBandsProvider;
extern const qm::FutureProvider<ThinkingStats> thinkingStatsProvider;
extern const qm::FutureProvider<QList<PendingSprint>> pendingSprintsProvider;

// Home's refresh (the pull to refresh, the check-in sheet closing, a retry):
// every reader of the store reads it again, and so every figure derived from
// it is judged anew against the current time; home's own figures are
// invalidated by name besides, for a retry of one that failed. Writes need no call: readers
// follow the store's revisions. dueRecallProvider and the growth plan, which
// follow one record each, are left as they are.
void invalidateSessionData(const qm::ProviderAccess& ref);

} // namespace qm
