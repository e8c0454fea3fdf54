#include "features/summary/summary_providers.h"

#include "data/providers/derived_memo.h"
#include "data/providers/local_data_providers.h"
#include "features/calibration/calibration.h"
#include "features/closeout/next_action_record.h"
#include "features/summary/check_in_record.h"
#include "features/summary/growth_plan_record.h"

namespace qm {

namespace {

// The tags of the check-in figures' memos (DerivedMemos).
struct CheckInScheduleFigure {};
struct DueCheckInsFigure {};

CheckInSources checkInSources(const QList<Insight>& insights, const QList<Opportunity>& opportunities,
                              const ReservedRecords& records)
{
    CheckInSources sources;
    // Each stored action decoded once, not at every refresh; a session's last one counts.
    for (const auto& [insight, action] : records.of<NextActionCodec>(insights))
        sources.actions.insert(insight.sessionId(), action);
    for (const Insight& insight : insights) {
        if (insight.cardId() == OutcomeCodec::marker)
            sources.outcomeTimes[insight.sessionId()].append(insight.createdAt());
        else if (insight.cardId() == ParkReviewCodec::marker)
            sources.parkReviewTimes[insight.sessionId()].append(insight.createdAt());
    }
    // Opportunities come most recently updated first; a session's first one is its canvas.
    for (const Opportunity& opportunity : opportunities) {
        if (!sources.decisions.contains(opportunity.sessionId()))
            sources.decisions.insert(opportunity.sessionId(), opportunity.decision());
    }
    return sources;
}

} // namespace

// The key is copied and every awaited result named before use: neither a
// reference argument nor a temporary is safe across a suspension.

const qm::FutureProviderFamily<NextAction, QString> nextActionProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<NextAction> {
        const QString sessionId = key;
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Insight> insights = co_await sessions->insightsFor(sessionId);
        co_return nextActionFrom(insights);
    },
    {.name = "nextActionProvider"});

const qm::FutureProviderFamily<std::optional<CloseDraft>, QString> closeDraftProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<std::optional<CloseDraft>> {
        const QString sessionId = key;
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Insight> insights = co_await sessions->insightsFor(sessionId);
        co_return openCloseDraft(insights, sessionId);
    },
    {.name = "closeDraftProvider"});

const qm::FutureProviderFamily<GrowthPlan, QString> growthPlanProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<GrowthPlan> {
        const QString sessionId = key;
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Insight> insights = co_await sessions->insightsFor(sessionId);
        co_return growthPlanFrom(insights);
    },
    {.name = "growthPlanProvider"});

const qm::FutureProvider<QList<CheckIn>> dueCheckInsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<CheckIn>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const auto clock = ref.watch(clockProvider);
        // Computed again at every refresh of the session data (after a
        // write, or the home's pull-to-refresh), so that a check-in falling
        // due while the app runs shows up then and not only after the next
        // start. The records themselves are read from the store, so that an
        // invalidation of this provider alone reads them fresh too.
        co_await ref.watchFuture(allSessionsProvider);
        const QList<SoloSession> all = co_await sessions->all();
        const QList<Insight> insights = co_await sessions->allInsights();
        const QList<Opportunity> opportunities = co_await sessions->allOpportunities();

        // The schedule stays while the store hands out the same reads; only
        // which of it is due follows the clock.
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        auto& schedule = memos->of<CheckInScheduleFigure, DerivedMemo<QList<ScheduledCheckIn>, QList<SoloSession>,
                                                                      QList<Insight>, QList<Opportunity>>>();
        const QList<ScheduledCheckIn> scheduled = schedule.get(all, insights, opportunities, [&] {
            return scheduledCheckIns(checkInSources(insights, opportunities, *records), all);
        });
        // The due ones are the schedule's first: the list stays until another
        // falls due (a search of the schedule), not built again per refresh.
        const qsizetype count = dueCount(scheduled, clock->now());
        auto& due = memos->of<DueCheckInsFigure, DerivedMemo<QList<CheckIn>, QList<ScheduledCheckIn>, qsizetype>>();
        co_return due.get(scheduled, count, [&] { return firstCheckIns(scheduled, count); });
    },
    {.name = "dueCheckInsProvider"});

const qm::FutureProviderFamily<QList<Answer>, QString> checkInAssumptionsProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<QList<Answer>> {
        const QString sessionId = key;
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Answer> answers = co_await sessions->answersFor(sessionId);
        co_return taggedAssumptions(answers);
    },
    {.name = "checkInAssumptionsProvider"});

} // namespace qm
