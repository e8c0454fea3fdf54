#include "features/home/data/home_providers.h"

#include "data/local/reserved_records.h"
#include "data/providers/local_data_providers.h"
#include "features/closeout/answer_evidence.h"
#include "features/closeout/prompt_record.h"
#include "features/retrieval/recall_types.h"

#include <algorithm>

namespace qm {

namespace {

void sortByStartNewestFirst(QList<SoloSession>& sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const SoloSession& a, const SoloSession& b) { return a.startedAt().isAfter(b.startedAt()); });
}

} // namespace

const qm::FutureProvider<QList<Opportunity>> opportunitiesProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<Opportunity>> {
        QList<Opportunity> opportunities = co_await ref.watchFuture(allOpportunitiesProvider);
        std::stable_sort(opportunities.begin(), opportunities.end(), [](const Opportunity& a, const Opportunity& b) {
            return a.updatedAt().isAfter(b.updatedAt());
        });
        co_return opportunities;
    },
    {.name = "opportunitiesProvider"});

const qm::FutureProviderFamily<std::optional<Opportunity>, QString> opportunityByIdProvider(
    [](qm::Ref& ref, const QString& id) -> QCoro::Task<std::optional<Opportunity>> {
        const QList<Opportunity> opportunities = co_await ref.watchFuture(opportunitiesProvider);
        for (const Opportunity& opportunity : opportunities) {
            if (opportunity.id() == id)
                co_return opportunity;
        }
        co_return std::nullopt;
    },
    {.name = "opportunityByIdProvider"});

const qm::Provider<qm::AsyncValue<QList<Opportunity>>> visibleOpportunitiesProvider(
    [](qm::Ref& ref) { return ref.watch(opportunitiesProvider).map(visibleOpportunities); },
    {.name = "visibleOpportunitiesProvider"});

const qm::FutureProvider<QList<SoloSession>> recentSessionsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<SoloSession>> {
        QList<SoloSession> sessions = co_await ref.watchFuture(allSessionsProvider);
        sortByStartNewestFirst(sessions);
        co_return sessions.mid(0, 5);
    },
    {.name = "recentSessionsProvider"});

const qm::FutureProvider<std::optional<SoloSession>> continueSessionProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<SoloSession>> {
        const std::optional<SoloSession> latest = co_await ref.watchFuture(latestActiveSessionProvider);
        if (!latest || latest->mode() != SoloMode::dailyThinking)
            co_return latest;
        QList<SoloSession> sessions = co_await ref.watchFuture(allSessionsProvider);
        sessions.removeIf([](const SoloSession& session) {
            return session.status() != SessionStatus::active || session.mode() == SoloMode::dailyThinking;
        });
        if (sessions.isEmpty())
            co_return std::nullopt;
        sortByStartNewestFirst(sessions);
        co_return sessions.first();
    },
    {.name = "continueSessionProvider"});

const qm::FutureProvider<QList<CalibrationBand>> calibrationBandsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<CalibrationBand>> {
        const QList<Insight> insights = co_await ref.watchFuture(allInsightsProvider);
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        co_return calibrationBands(calibrationPointsFrom(records->of<OutcomeCodec>(insights)));
    },
    {.name = "calibrationBandsProvider"});

const qm::FutureProvider<ThinkingStats> thinkingStatsProvider(
    [](qm::Ref& ref) -> QCoro::Task<ThinkingStats> {
        const std::shared_ptr<SessionRepository> repository = ref.watch(sessionRepositoryProvider);
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        const QList<SoloSession> sessions = co_await repository->all();
        const QList<Insight> insights = co_await repository->allInsights();

        ThinkingStats stats;
        for (const SoloSession& session : sessions) {
            if (session.status() == SessionStatus::completed)
                ++stats.completedSessions;
            const QList<Answer> answers = co_await repository->answersFor(session.id());
            for (const Answer& answer : answers) {
                if (!answer.cardId().startsWith(QStringView(u"see_")) || answer.content().trimmed().isEmpty())
                    continue;
                ++stats.seeAnswers;
                if (hasConcreteNumber(answer.content()))
                    ++stats.seeConcrete;
            }
        }
        for (const auto& [insight, prompt] : records->of<PromptCodec>(insights)) {
            if (prompt.trimmed().isEmpty())
                continue;
            ++stats.promptInsights;
            if (!promptHasPlaceholder(prompt))
                ++stats.promptsReady;
        }
        const auto [hits, counted] =
            calibrationHitRate(calibrationPointsFrom(records->of<OutcomeCodec>(insights)));
        stats.calibrationHits = hits;
        stats.calibrationCounted = counted;
        for (const auto& [insight, review] : records->of<RecallReviewCodec>(insights)) {
            if (review.verdict == RecallVerdict::skipped) {
                ++stats.recallSkipped;
                continue;
            }
            ++stats.recallNotSkipped;
            if (isPassing(review.verdict))
                ++stats.recallHeld;
        }
        co_return stats;
    },
    {.name = "thinkingStatsProvider"});

const qm::FutureProvider<QList<PendingSprint>> pendingSprintsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<PendingSprint>> {
        const QList<SoloSession> sessions = co_await ref.watchFuture(allSessionsProvider);
        const QList<Insight> insights = co_await ref.watchFuture(allInsightsProvider);
        const std::shared_ptr<SessionRepository> repository = ref.watch(sessionRepositoryProvider);
        const QList<Opportunity> opportunities = co_await ref.watchFuture(allOpportunitiesProvider);
        const QList<QString> needed = pendingSprintAnswerSessions(sessions, opportunities, insights);
        QHash<QString, QList<Answer>> answers;
        for (const QString& sessionId : needed) {
            QList<Answer> read = co_await repository->answersFor(sessionId);
            answers.insert(sessionId, std::move(read));
        }
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        co_return pendingSprints(sessions, opportunities, insights, records->of<CloseDraftCodec>(insights), answers);
    },
    {.name = "pendingSprintsProvider"});

void invalidateSessionData(const qm::ProviderAccess& ref, const std::optional<QString>& sessionId)
{
    ref.invalidate(allSessionsProvider);
    ref.invalidate(allOpportunitiesProvider);
    ref.invalidate(latestActiveSessionProvider);
    ref.invalidate(allInsightsProvider);

    ref.invalidate(continueSessionProvider);
    ref.invalidate(thinkingStatsProvider);
    ref.invalidate(calibrationBandsProvider);
    ref.invalidate(recentSessionsProvider);
    ref.invalidate(opportunitiesProvider);
    ref.invalidate(opportunityByIdProvider);

    if (sessionId) {
        ref.invalidate(sessionByIdProvider(*sessionId));
        ref.invalidate(insightsForSessionProvider(*sessionId));
        ref.invalidate(answersForSessionProvider(*sessionId));
        ref.invalidate(opportunityForSessionProvider(*sessionId));
    } else {
        ref.invalidate(sessionByIdProvider);
        ref.invalidate(insightsForSessionProvider);
        ref.invalidate(answersForSessionProvider);
        ref.invalidate(opportunityForSessionProvider);
    }
}

} // namespace qm
