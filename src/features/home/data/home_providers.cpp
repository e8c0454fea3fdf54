/*
 * Turns the local store's sessions, answers, insights and opportunities into the figures home
 * shows. Each provider first gets its input lists, from another provider or from the repository
 * under a watched revision, and then asks a memo in the shared DerivedMemos for the figure. The
 * memo is picked by a tag type, and the lambda passed to it computes the figure when the kept one
 * does not fit the inputs. The costly figures nest memos: a total over all sessions is built from
 * parts kept per session. invalidateSessionData starts the reads and the figures over.
 */
#include "features/home/data/home_providers.h"

#include "data/local/reserved_records.h"
#include "data/providers/derived_memo.h"
#include "data/providers/local_data_providers.h"
#include "features/closeout/answer_evidence.h"
#include "features/closeout/prompt_record.h"
#include "features/retrieval/recall_types.h"

#include <algorithm>

namespace qm {

namespace {

// Sessions with an equal start keep the order they were stored in, so the cut to five in
// recentSessionsProvider does not vary between runs over the same list.
void sortByStartNewestFirst(QList<SoloSession>& sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const SoloSession& a, const SoloSession& b) { return a.startedAt().isAfter(b.startedAt()); });
}

// The tags of the figures' memos (DerivedMemos).
struct OpportunitiesFigure {};
struct VisibleOpportunitiesFigure {};
struct RecentSessionsFigure {};
struct ContinueFigure {};
struct CalibrationFigure {};
struct CalibrationPointsFigure {};
struct StatsFigure {};
// InsightStatsFigure tags the sum over all sessions and SessionInsightStatsFigure the parts it is
// summed from. SeeTotalFigure and SeeCountsFigure are paired in the same way for the answers.
struct InsightStatsFigure {};
struct SessionInsightStatsFigure {};
struct SeeCountsFigure {};
struct SeeTotalFigure {};
struct SprintReadFigure {};
struct SprintListFigure {};
struct SprintsFigure {};

// What one session's answers add to the statistics.
struct SeeCounts {
    int answers = 0;
    int concrete = 0;
};

// Concrete answers are counted among the non-blank ones, so concrete is at most answers. For
// example, a "see_" answer with a concrete number, a "see_" answer of spaces and an answer to
// another card give answers 1 and concrete 1.
SeeCounts seeCounts(const QList<Answer>& answers)
{
    SeeCounts counts;
    for (const Answer& answer : answers) {
        if (!answer.cardId().startsWith(QStringView(u"see_")) || answer.content().trimmed().isEmpty())
            continue;
        ++counts.answers;
        if (hasConcreteNumber(answer.content()))
            ++counts.concrete;
    }
    return counts;
}

// What one session's insights add to the statistics (the prompts, the
// calibration, the retests), with the session and answer counters left at 0.
// Every counter is a sum over sessions, and a calibration point is one
// session's, so the sessions' parts add up to the whole.
ThinkingStats insightStats(const QList<Insight>& insights, const ReservedRecords& records)
{
    ThinkingStats stats;
    // A prompt of nothing but spaces counts neither as written nor as ready, and promptsReady
    // stays at most promptInsights.
    for (const auto& [insight, prompt] : records.of<PromptCodec>(insights)) {
        if (prompt.trimmed().isEmpty())
            continue;
        ++stats.promptInsights;
        if (!promptHasPlaceholder(prompt))
            ++stats.promptsReady;
    }
    // The pair is taken apart by position: hits come first, then the number of points counted.
    const auto [hits, counted] = calibrationHitRate(calibrationPointsFrom(records.of<OutcomeCodec>(insights)));
    stats.calibrationHits = hits;
    stats.calibrationCounted = counted;
    for (const auto& [insight, review] : records.of<RecallReviewCodec>(insights)) {
        // A skipped review is kept out of recallNotSkipped, so it does not weigh on the share that
        // held. The verdicts skipped, passing and not passing give recallSkipped 1,
        // recallNotSkipped 2 and recallHeld 1.
        if (review.verdict == RecallVerdict::skipped) {
            ++stats.recallSkipped;
            continue;
        }
        ++stats.recallNotSkipped;
        if (isPassing(review.verdict))
            ++stats.recallHeld;
    }
    return stats;
}

// A save touches one session's answers or insights, so each session's part
// is kept apart: its answers' counts and its insights' counts. Each total is
// kept as well, so that a save of an answer does not look up every session's
// insights part, nor a save of an insight every session's answers part.
ThinkingStats thinkingStats(DerivedMemos& memos, const QList<SoloSession>& sessions,
                            const QList<QList<Answer>>& answersOfEach, const QList<QList<Insight>>& insightsOfEach,
                            const ReservedRecords& records)
{
    // Taken by value on purpose: the session and answer counters below are written to this copy.
    // Written into the kept total, completedSessions would grow again on every call.
    ThinkingStats stats = memos.of<InsightStatsFigure, DerivedMemo<ThinkingStats, QList<QList<Insight>>>>().get(
        insightsOfEach, [&] {
            ThinkingStats total;
            const auto ofSession = [&](const QList<Insight>& insights) { return insightStats(insights, records); };
            using Parts = DerivedEachMemo<ThinkingStats, Insight>;
            for (const ThinkingStats& part : memos.of<SessionInsightStatsFigure, Parts>().get(insightsOfEach, ofSession)) {
                // The sum is spelled out field by field, so a counter added to insightStats has to
                // be added here too, or it stays 0 in the total.
                total.promptInsights += part.promptInsights;
                total.promptsReady += part.promptsReady;
                total.calibrationCounted += part.calibrationCounted;
                total.calibrationHits += part.calibrationHits;
                total.recallNotSkipped += part.recallNotSkipped;
                total.recallSkipped += part.recallSkipped;
                total.recallHeld += part.recallHeld;
            }
            return total;
        });
    // Counting starts from 0, as insightStats leaves this counter alone. It needs only a pass over
    // the statuses and has no memo of its own.
    for (const SoloSession& session : sessions) {
        if (session.status() == SessionStatus::completed)
            ++stats.completedSessions;
    }
    // The same two levels for the answers: the outer memo answers for the whole list of lists, and
    // the inner one runs seeCounts for a session whose answers are not the kept ones.
    const SeeCounts see = memos.of<SeeTotalFigure, DerivedMemo<SeeCounts, QList<QList<Answer>>>>().get(answersOfEach, [&] {
        SeeCounts total;
        for (const SeeCounts& counts : memos.of<SeeCountsFigure, DerivedEachMemo<SeeCounts, Answer>>().get(answersOfEach, seeCounts)) {
            total.answers += counts.answers;
            total.concrete += counts.concrete;
        }
        return total;
    });
    stats.seeAnswers = see.answers;
    stats.seeConcrete = see.concrete;
    return stats;
}

// The bands count each session's one point, whatever the points' order, so
// each session's point is kept apart and the bands are counted over them.
QList<CalibrationBand> calibrationBandsOf(DerivedMemos& memos, const QList<QList<Insight>>& insightsOfEach,
                                          const ReservedRecords& records)
{
    const auto ofSession = [&](const QList<Insight>& insights) {
        return calibrationPointsFrom(records.of<OutcomeCodec>(insights));
    };
    // The sessions' points are joined into one list, since calibrationBands takes them all at
    // once. A session without a point adds an empty list and so changes nothing.
    QList<CalibrationPoint> points;
    points.reserve(insightsOfEach.size());
    for (const QList<CalibrationPoint>& own :
         memos.of<CalibrationPointsFigure, DerivedEachMemo<QList<CalibrationPoint>, Insight>>().get(insightsOfEach, ofSession))
        points.append(own);
    return calibrationBands(points);
}

} // namespace

const qm::FutureProvider<QList<Opportunity>> opportunitiesProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<Opportunity>> {
        // The wait also hands on a failure: if the store's read fails, this line throws and the
        // provider fails with it, before any memo is touched.
        const QList<Opportunity> stored = co_await ref.watchFuture(allOpportunitiesProvider);
        auto& memo = ref.watch(derivedMemosProvider)->of<OpportunitiesFigure, DerivedMemo<QList<Opportunity>, QList<Opportunity>>>();
        co_return memo.get(stored, [&] {
            // The comparison is strict, so equal times count as being in order. Updates at 5, 5, 3
            // pass the check below and the stored list is returned as it is, while 3, 5 is copied
            // and sorted.
            const auto newerFirst = [](const Opportunity& a, const Opportunity& b) {
                return a.updatedAt().isAfter(b.updatedAt());
            };
            // The store's read comes in this order already: sorting a copy
            // would only keep a second copy of every record.
            if (std::is_sorted(stored.cbegin(), stored.cend(), newerFirst))
                return stored;
            QList<Opportunity> opportunities = stored;
            std::stable_sort(opportunities.begin(), opportunities.end(), newerFirst);
            return opportunities;
        });
    },
    {.name = "opportunitiesProvider"});

const qm::FutureProviderFamily<std::optional<Opportunity>, QString> opportunityByIdProvider(
    [](qm::Ref& ref, const QString& id) -> QCoro::Task<std::optional<Opportunity>> {
        // Searches the shared list rather than the store, so a detail screen shows the same record
        // as the lists do. An unknown id gives no value, not a failure, and a failed list read
        // fails this lookup too.
        const QList<Opportunity> opportunities = co_await ref.watchFuture(opportunitiesProvider);
        for (const Opportunity& opportunity : opportunities) {
            if (opportunity.id() == id)
                co_return opportunity;
        }
        co_return std::nullopt;
    },
    {.name = "opportunityByIdProvider"});

const qm::Provider<qm::AsyncValue<QList<Opportunity>>> visibleOpportunitiesProvider(
    [](qm::Ref& ref) {
        auto& memo = ref.watch(derivedMemosProvider)
                         ->of<VisibleOpportunitiesFigure, DerivedMemo<QList<Opportunity>, QList<Opportunity>>>();
        // Maps the state rather than awaiting it, so this provider has a value at once, also while
        // the list is loading. The filter runs inside the memo, so the same list gives back the
        // same filtered one.
        return ref.watch(opportunitiesProvider).map([&memo](const QList<Opportunity>& opportunities) {
            return memo.get(opportunities, [&] { return visibleOpportunities(opportunities); });
        });
    },
    {.name = "visibleOpportunitiesProvider"});

const qm::FutureProvider<QList<SoloSession>> recentSessionsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<SoloSession>> {
        const QList<SoloSession> stored = co_await ref.watchFuture(allSessionsProvider);
        auto& memo = ref.watch(derivedMemosProvider)->of<RecentSessionsFigure, DerivedMemo<QList<SoloSession>, QList<SoloSession>>>();
        co_return memo.get(stored, [&] {
            QList<SoloSession> sessions = stored;
            // Sorts the copy made above; the stored list is const and shared with the other
            // readers.
            sortByStartNewestFirst(sessions);
            // Fewer than five sessions are all returned: 3 stored give 3, and 8 give the 5 started
            // last.
            return sessions.mid(0, 5);
        });
    },
    {.name = "recentSessionsProvider"});

const qm::FutureProvider<std::optional<SoloSession>> continueSessionProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<SoloSession>> {
        const std::optional<SoloSession> latest = co_await ref.watchFuture(latestActiveSessionProvider);
        // Two answers are final here: no active session at all, and a latest one that is not a
        // daily. Only when a daily is the latest are all sessions read, to find an older active
        // one behind it.
        if (!latest || latest->mode() != SoloMode::dailyThinking)
            co_return latest;
        const QList<SoloSession> stored = co_await ref.watchFuture(allSessionsProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        using Figure = DerivedMemo<std::optional<SoloSession>, QList<SoloSession>>;
        co_return memos->of<ContinueFigure, Figure>().get(stored, [&]() -> std::optional<SoloSession> {
            // The newest active session that is not a daily.
            std::optional<SoloSession> newest;
            for (const SoloSession& session : stored) {
                if (session.status() != SessionStatus::active || session.mode() == SoloMode::dailyThinking)
                    continue;
                // The comparison is strict, so of two sessions with the same start the one stored
                // first stays. With only dailies active nothing is ever assigned, and the result
                // is empty.
                if (!newest || session.startedAt().isAfter(newest->startedAt()))
                    newest = session;
            }
            return newest;
        });
    },
    {.name = "continueSessionProvider"});

// The figures below read every session's insights from the repository, not
// through allInsightsProvider: after a put the whole box's read copies every
// record, while the per-session lists are kept but the one the put touched.
// So they watch the store's revisions of what they read themselves.

const qm::FutureProvider<QList<CalibrationBand>> calibrationBandsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<CalibrationBand>> {
        // Watched before the read starts, so that an insight written while the read is awaited
        // still moves a revision this figure follows.
        ref.watch(localRevisionProvider({LocalWriteKind::insight}));
        const std::shared_ptr<SessionRepository> repository = ref.watch(sessionRepositoryProvider);
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        // The shared pointers live in the coroutine's frame, so the repository, the records and
        // the memos outlast the await and the lambda that uses them by reference.
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        const QList<QList<Insight>> insights = co_await repository->insightsBySession();
        auto& memo = memos->of<CalibrationFigure, DerivedMemo<QList<CalibrationBand>, QList<QList<Insight>>>>();
        // On a miss the bands are counted anew, but calibrationBandsOf asks its own memo for each
        // session's points, so the untouched sessions are not decoded again.
        co_return memo.get(insights, [&] { return calibrationBandsOf(*memos, insights, *records); });
    },
    {.name = "calibrationBandsProvider"});

const qm::FutureProvider<ThinkingStats> thinkingStatsProvider(
    [](qm::Ref& ref) -> QCoro::Task<ThinkingStats> {
        // The statistics draw on all three kinds, and each is watched under a key of its own.
        // Leaving one out would keep the old numbers on screen after a write of that kind.
        for (const LocalWriteKind kind : {LocalWriteKind::session, LocalWriteKind::answer, LocalWriteKind::insight})
            ref.watch(localRevisionProvider({kind}));
        const std::shared_ptr<SessionRepository> repository = ref.watch(sessionRepositoryProvider);
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        const QList<SoloSession> sessions = co_await repository->all();
        const QList<QList<Insight>> insights = co_await repository->insightsBySession();
        // Not const, because the list is moved into the call below; it must not be read after
        // that.
        QList<QString> ids = sessionIdsOf(*memos, sessions);
        const QList<QList<Answer>> answers = co_await repository->answersForSessions(std::move(ids));
        // All three lists are inputs, so a change to one of them reaches thinkingStats. After a
        // saved answer the insights' total still comes from its own memo, and only the answers'
        // side is counted again.
        auto& memo = memos->of<StatsFigure, DerivedMemo<ThinkingStats, QList<SoloSession>, QList<QList<Answer>>,
                                                        QList<QList<Insight>>>>();
        co_return memo.get(sessions, answers, insights,
                           [&] { return thinkingStats(*memos, sessions, answers, insights, *records); });
    },
    {.name = "thinkingStatsProvider"});

const qm::FutureProvider<QList<PendingSprint>> pendingSprintsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<PendingSprint>> {
        const QList<SoloSession> sessions = co_await ref.watchFuture(allSessionsProvider);
        const QList<Opportunity> opportunities = co_await ref.watchFuture(allOpportunitiesProvider);
        // Sessions and opportunities come through providers that are watched already. Answers and
        // insights are read from the repository, so their revisions have to be watched here, ahead
        // of those reads.
        ref.watch(localRevisionProvider({LocalWriteKind::answer}));
        ref.watch(localRevisionProvider({LocalWriteKind::insight}));
        const std::shared_ptr<SessionRepository> repository = ref.watch(sessionRepositoryProvider);
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        const QList<QList<Insight>> insights = co_await repository->insightsBySession();
        // This object outlives the run: it is kept in the memos with the records and entries of
        // the last list, which is what lets the next run derive only the changed sessions.
        PendingSprintList& list = memos->of<SprintListFigure, PendingSprintList>();
        using Reads = DerivedMemo<PendingSprintList::Read, QList<SoloSession>, QList<Opportunity>, QList<QList<Insight>>>;
        // The first stage depends on everything but the answers, because it decides whose answers
        // are needed. A saved answer therefore leaves this Read as it is and only the second stage
        // runs.
        const PendingSprintList::Read read = memos->of<SprintReadFigure, Reads>().get(
            sessions, opportunities, insights, [&] {
                // The places are indexes into these very insights, one per session in the order of
                // these sessions. They must be built from the same two lists that are passed to
                // read below.
                const std::shared_ptr<const SessionPlaces> places =
                    sessionPlacesOf(*memos, sessionIdsOf(*memos, sessions), insights);
                return list.read(sessions, opportunities, insights, *places, *records);
            });
        // The answers must come in the order of answerSessions, since list finds a session's
        // answers by position.
        const QList<QList<Answer>> answers = co_await repository->answersForSessions(read.answerSessions());
        using Figure = DerivedMemo<QList<PendingSprint>, QList<SoloSession>, QList<Opportunity>, QList<QList<Insight>>,
                                   QList<QList<Answer>>>;
        // The first three inputs stand for the Read, which is derived from them alone; the answers
        // complete the key.
        co_return memos->of<SprintsFigure, Figure>().get(sessions, opportunities, insights, answers,
                                                         [&] { return list.list(read, answers); });
    },
    {.name = "pendingSprintsProvider"});

void invalidateSessionData(const qm::ProviderAccess& ref)
{
    // The store's readers are refreshed before the figures are named, so that a figure computed
    // again works from a new read.
    refreshStoreReads(ref);
    // A day that ended while its timer could not tell (a machine asleep).
    ref.invalidate(localDayProvider);
    // Named as well: a figure that failed before it watched anything (the
    // retry of its error view) computes again too.
    ref.invalidate(continueSessionProvider);
    ref.invalidate(thinkingStatsProvider);
    ref.invalidate(calibrationBandsProvider);
    ref.invalidate(pendingSprintsProvider);
    ref.invalidate(recentSessionsProvider);
    // visibleOpportunitiesProvider is not named here: it only maps this provider's state and
    // follows it.
    ref.invalidate(opportunitiesProvider);
    ref.invalidate(opportunityByIdProvider);
}

} // namespace qm
