#include "features/summary/summary_providers.h"

#include "data/providers/derived_memo.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "features/calibration/calibration.h"
#include "features/closeout/next_action_record.h"
#include "features/summary/check_in_record.h"
#include "features/summary/growth_plan_record.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

namespace {

// The tags of the check-in figures' memos (DerivedMemos).
struct CheckInScheduleFigure {};
struct CheckInPartsFigure {};
struct DueCheckInsFigure {};

// What one session's insights (newest first) give its follow-up: its last
// stored action (each decoded once, not at every refresh), and the times of
// its outcomes and reviews.
CheckInSources checkInSources(const QList<Insight>& own, const ReservedRecords& records)
{
    CheckInSources sources;
    for (const auto& [insight, action] : records.of<NextActionCodec>(own))
        sources.actions.insert(insight.sessionId(), action);
    for (const Insight& insight : own) {
        if (insight.cardId() == OutcomeCodec::marker)
            sources.outcomeTimes[insight.sessionId()].append(insight.createdAt());
        else if (insight.cardId() == ParkReviewCodec::marker)
            sources.parkReviewTimes[insight.sessionId()].append(insight.createdAt());
    }
    return sources;
}

// A session's follow-up and the session's place in the read of the
// sessions, which breaks ties of equal times.
struct PlacedCheckIn {
    qsizetype place;
    ScheduledCheckIn scheduled;
};

// The follow-up of each session's insights, kept per list of them. A list's
// follow-up depends on its session and its canvas too, so the parts are kept
// only for one read of the sessions and of the opportunities.
struct CheckInParts {
    QHash<QString, qsizetype> places;
    // Opportunities come most recently updated first; a session's first one is its canvas.
    QHash<QString, std::optional<Decision>> decisions;
    DerivedEachMemo<std::optional<PlacedCheckIn>, Insight> ofEach;
};

std::shared_ptr<CheckInParts> checkInParts(const QList<SoloSession>& sessions, const QList<Opportunity>& opportunities)
{
    auto parts = std::make_shared<CheckInParts>();
    for (qsizetype i = 0; i < sessions.size(); ++i)
        parts->places.insert(sessions[i].id(), i);
    for (const Opportunity& opportunity : opportunities) {
        if (!parts->decisions.contains(opportunity.sessionId()))
            parts->decisions.insert(opportunity.sessionId(), opportunity.decision());
    }
    return parts;
}

std::optional<PlacedCheckIn> placedCheckIn(const QList<Insight>& own, const QList<SoloSession>& sessions,
                                           const CheckInParts& parts, const ReservedRecords& records)
{
    // Decoded before anything else: a stored action that fails to decode
    // fails the figure whether or not its session is still there.
    CheckInSources sources = checkInSources(own, records);
    if (own.isEmpty())
        return std::nullopt;
    const QString& sessionId = own.first().sessionId();
    const auto place = parts.places.constFind(sessionId);
    if (place == parts.places.constEnd())
        return std::nullopt;
    if (const auto decision = parts.decisions.constFind(sessionId); decision != parts.decisions.constEnd())
        sources.decisions.insert(sessionId, *decision);
    const QList<ScheduledCheckIn> scheduled = scheduledCheckIns(sources, {sessions[*place]});
    if (scheduled.isEmpty())
        return std::nullopt;
    return PlacedCheckIn{*place, scheduled.first()};
}

// scheduledCheckIns over every session, with each session's part kept until
// its insights change: earliest due first, sessions in their order breaking ties.
QList<ScheduledCheckIn> checkInSchedule(DerivedMemos& memos, const QList<SoloSession>& sessions,
                                        const QList<QList<Insight>>& insightsBySession,
                                        const QList<Opportunity>& opportunities, const ReservedRecords& records)
{
    using Parts = DerivedMemo<std::shared_ptr<CheckInParts>, QList<SoloSession>, QList<Opportunity>>;
    const std::shared_ptr<CheckInParts> parts = memos.of<CheckInPartsFigure, Parts>().get(
        sessions, opportunities, [&] { return checkInParts(sessions, opportunities); });
    const auto derive = [&](const QList<Insight>& own) { return placedCheckIn(own, sessions, *parts, records); };
    const QList<std::optional<PlacedCheckIn>> ofEach = parts->ofEach.get(insightsBySession, derive);
    std::vector<const PlacedCheckIn*> placed;
    for (const std::optional<PlacedCheckIn>& own : ofEach) {
        if (own)
            placed.push_back(&*own);
    }
    std::sort(placed.begin(), placed.end(), [](const PlacedCheckIn* a, const PlacedCheckIn* b) {
        if (a->scheduled.at < b->scheduled.at)
            return true;
        if (b->scheduled.at < a->scheduled.at)
            return false;
        return a->place < b->place;
    });
    QList<ScheduledCheckIn> scheduled;
    scheduled.reserve(qsizetype(placed.size()));
    for (const PlacedCheckIn* own : placed)
        scheduled.append(own->scheduled);
    return scheduled;
}

} // namespace

// The key is copied and every awaited result named before use: neither a
// reference argument nor a temporary is safe across a suspension.

const qm::FutureProviderFamily<NextAction, QString> nextActionProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<NextAction> {
        const QString sessionId = key;
        ref.watch(localRevisionProvider({LocalWriteKind::insight, sessionId}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Insight> insights = co_await sessions->insightsFor(sessionId);
        co_return nextActionFrom(insights);
    },
    {.name = "nextActionProvider"});

const qm::FutureProviderFamily<std::optional<CloseDraft>, QString> closeDraftProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<std::optional<CloseDraft>> {
        const QString sessionId = key;
        ref.watch(localRevisionProvider({LocalWriteKind::insight, sessionId}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Insight> insights = co_await sessions->insightsFor(sessionId);
        co_return openCloseDraft(insights, sessionId);
    },
    {.name = "closeDraftProvider"});

const qm::FutureProviderFamily<GrowthPlan, QString> growthPlanProvider(
    [](qm::Ref& ref, const QString& key) -> QCoro::Task<GrowthPlan> {
        const QString sessionId = key;
        // The plan's own record only: the editor keeps its own copy while a
        // canvas edits it, and the session's other writes leave it.
        ref.watch(localRevisionProvider({LocalWriteKind::insight, sessionId, ReservedInsight::growthMarker}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Insight> insights = co_await sessions->insightsFor(sessionId);
        co_return growthPlanFrom(insights);
    },
    {.name = "growthPlanProvider"});

const qm::FutureProvider<QList<CheckIn>> dueCheckInsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<CheckIn>> {
        // Computed again after every write it reads and every refresh of
        // the store's reads (the home's pull-to-refresh), so that a check-in
        // falling due while the app runs shows up then and not only after
        // the next start.
        ref.watch(localRevisionProvider({LocalWriteKind::session}));
        ref.watch(localRevisionProvider({LocalWriteKind::insight}));
        ref.watch(localRevisionProvider({LocalWriteKind::opportunity}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const auto clock = ref.watch(clockProvider);
        const QList<SoloSession> all = co_await sessions->all();
        const QList<QList<Insight>> insights = co_await sessions->insightsBySession();
        const QList<Opportunity> opportunities = co_await sessions->allOpportunities();

        // The schedule stays while the store hands out the same reads; only
        // which of it is due follows the clock.
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        auto& schedule = memos->of<CheckInScheduleFigure, DerivedMemo<QList<ScheduledCheckIn>, QList<SoloSession>,
                                                                      QList<QList<Insight>>, QList<Opportunity>>>();
        const QList<ScheduledCheckIn> scheduled = schedule.get(all, insights, opportunities, [&] {
            return checkInSchedule(*memos, all, insights, opportunities, *records);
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
        ref.watch(localRevisionProvider({LocalWriteKind::answer, sessionId}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        const QList<Answer> answers = co_await sessions->answersFor(sessionId);
        co_return taggedAssumptions(answers);
    },
    {.name = "checkInAssumptionsProvider"});

} // namespace qm
