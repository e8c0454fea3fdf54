#include "data/providers/local_data_providers.h"

#include "data/providers/derived_memo.h"

#include "data/local/announcing_session_repository.h"
#include "data/local/box_folder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"

namespace qm {

const qm::Provider<std::shared_ptr<const qm::Clock>> clockProvider(
    [](qm::Ref&) -> std::shared_ptr<const qm::Clock> { return std::make_shared<const qm::SystemClock>(); },
    {.name = "clockProvider"});

const qm::Provider<std::shared_ptr<CardRepository>> cardRepositoryProvider(
    [](qm::Ref&) -> std::shared_ptr<CardRepository> {
        return std::make_shared<CardRepositoryImpl>(std::make_shared<LocalCardDatasource>());
    },
    {.name = "cardRepositoryProvider"});

const qm::Provider<std::shared_ptr<LocalWrites>> localWritesProvider(
    [](qm::Ref&) { return std::make_shared<LocalWrites>(); }, {.name = "localWritesProvider"});

const qm::Provider<std::shared_ptr<SessionRepository>> sessionStoreProvider(
    [](qm::Ref& ref) -> std::shared_ptr<SessionRepository> {
        const auto clock = ref.watch(clockProvider);
        // The app's data folder; boxes an earlier version left in the
        // documents folder are moved there first.
        const QString folder =
            BoxFolder::settle(BoxFolder::appData(), BoxFolder::legacy(), SessionRepositoryImpl::boxNames(), *clock);
        return std::make_shared<SessionRepositoryImpl>(folder, clock);
    },
    {.name = "sessionStoreProvider"});

const qm::Provider<std::shared_ptr<SessionRepository>> sessionRepositoryProvider(
    [](qm::Ref& ref) -> std::shared_ptr<SessionRepository> {
        return std::make_shared<AnnouncingSessionRepository>(ref.watch(sessionStoreProvider),
                                                             ref.watch(localWritesProvider));
    },
    {.name = "sessionRepositoryProvider"});

const qm::Provider<std::shared_ptr<ReservedRecords>> reservedRecordsProvider(
    [](qm::Ref& ref) { return std::make_shared<ReservedRecords>(ref.watch(sessionRepositoryProvider)); },
    {.name = "reservedRecordsProvider"});

const qm::Provider<std::shared_ptr<DerivedMemos>> derivedMemosProvider(
    [](qm::Ref& ref) {
        ref.watch(sessionRepositoryProvider);
        ref.watch(cardRepositoryProvider);
        return std::make_shared<DerivedMemos>();
    },
    {.name = "derivedMemosProvider"});

const qm::FutureProvider<CardList> allCardsProvider(
    [](qm::Ref& ref) -> QCoro::Task<CardList> {
        const auto cards = ref.watch(cardRepositoryProvider);
        co_return co_await cards->loadAllCards();
    },
    {.name = "allCardsProvider"});

const qm::FutureProvider<ThinkingCard> dailyCardProvider(
    [](qm::Ref& ref) -> QCoro::Task<ThinkingCard> {
        const auto cards = ref.watch(cardRepositoryProvider);
        const qm::Instant now = ref.watch(clockProvider)->now();
        co_return co_await cards->dailyCard(now);
    },
    {.name = "dailyCardProvider"});

const qm::ProviderFamily<std::optional<ThinkingCard>, QString> cardByIdProvider(
    [](qm::Ref& ref, const QString& id) { return ref.watch(cardRepositoryProvider)->byId(id); },
    {.name = "cardByIdProvider"});

const qm::FutureProvider<QList<SoloSession>> allSessionsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<SoloSession>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->all();
    },
    {.name = "allSessionsProvider"});

const qm::FutureProviderFamily<std::optional<SoloSession>, QString> sessionByIdProvider(
    [](qm::Ref& ref, const QString& id) -> QCoro::Task<std::optional<SoloSession>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->byId(id);
    },
    {.name = "sessionByIdProvider"});

const qm::FutureProvider<std::optional<SoloSession>> latestActiveSessionProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<SoloSession>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->latestActive();
    },
    {.name = "latestActiveSessionProvider"});

const qm::FutureProviderFamily<QList<Answer>, QString> answersForSessionProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<QList<Answer>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->answersFor(sessionId);
    },
    {.name = "answersForSessionProvider"});

const qm::FutureProviderFamily<QList<Insight>, QString> insightsForSessionProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<QList<Insight>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->insightsFor(sessionId);
    },
    {.name = "insightsForSessionProvider"});

const qm::FutureProvider<QList<Insight>> allInsightsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<Insight>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->allInsights();
    },
    {.name = "allInsightsProvider"});

const qm::FutureProviderFamily<std::optional<Opportunity>, QString> opportunityForSessionProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<std::optional<Opportunity>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->opportunityForSession(sessionId);
    },
    {.name = "opportunityForSessionProvider"});

const qm::FutureProvider<QList<Opportunity>> allOpportunitiesProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<Opportunity>> {
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->allOpportunities();
    },
    {.name = "allOpportunitiesProvider"});

} // namespace qm
