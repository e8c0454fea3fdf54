#pragma once
// The read-only data of the home dashboard, the ideas list, the opportunity
// detail, the profile and the mode select, computed again from the local
// store after an invalidation (what the store hands out unchanged gives back
// the figure kept from it, see derived_memo.h), and invalidateSessionData,
// which the app runs after every committed local write (and home's refresh
// runs on demand). None of these providers is disposed for want of listeners.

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
// statistics every session's answers), so invalidateSessionData names them.
extern const qm::FutureProvider<QList<CalibrationBand>> calibrationBandsProvider;
extern const qm::FutureProvider<ThinkingStats> thinkingStatsProvider;
extern const qm::FutureProvider<QList<PendingSprint>> pendingSprintsProvider;

// After a local write: invalidates the local data providers and the home
// providers; the per-session families only for sessionId when one is given,
// else entirely. dueRecallProvider is left to its own users. Callable from a
// screen, a notifier and a provider alike.
void invalidateSessionData(const qm::ProviderAccess& ref, const std::optional<QString>& sessionId = std::nullopt);

} // namespace qm
