/*
 * Wires the local repositories into providers and keeps the cached reads in step with the writes.
 * The box-backed repository is wrapped in one that announces its committed writes on the shared
 * LocalWrites. A single follower listens there and invalidates the revisions a write counts in,
 * which makes the read providers watching them read again. Each store read therefore watches its
 * revision before it calls the repository, and requireFollowed holds it to that in debug builds.
 * Reads of the card decks follow the card repository instead, and the daily card the local day as
 * well.
 */
#include "data/providers/local_data_providers.h"

#include "data/providers/derived_memo.h"

#include "data/local/announcing_session_repository.h"
#include "data/local/box_folder.h"
#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"

#include "qm/date_utils.h"
#include "qm/errors.h"
#include "qm/scheduler.h"

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

// Brings every revision a committed write counted in up to its new count;
// one for the container, made with the first revision read.
struct RevisionFollower {
    qm::Subscription subscription;
};

// One listener serves all revisions. Watching localWritesProvider ties it to the current
// LocalWrites: should that object be replaced, the follower is built again and listens to the new
// one.
const qm::Provider<std::shared_ptr<const RevisionFollower>> revisionFollowerProvider(
    [](qm::Ref& ref) {
        const std::shared_ptr<LocalWrites> writes = ref.watch(localWritesProvider);
        auto follower = std::make_shared<RevisionFollower>();
        // The listener runs long after this build has returned, so it keeps a ProviderAccess of
        // its own instead of the Ref.
        follower->subscription = writes->stream().listen([access = qm::ProviderAccess(ref)](const LocalWrite& write) {
            // Only invalidates: the new count is fetched from LocalWrites when
            // localRevisionProvider computes again.
            for (const LocalRevision& revision : revisionsOf(write))
                access.invalidate(localRevisionProvider(revision));
        });
        return std::shared_ptr<const RevisionFollower>(std::move(follower));
    },
    {.name = "revisionFollowerProvider"});

// Refuses a read of the store from a provider build that has not watched a
// revision the read falls under: a cached read nothing moves on goes stale.
// Debug builds only (the tests'); a release build reads unchecked.
void requireFollowed([[maybe_unused]] LocalWriteKind kind, [[maybe_unused]] const QString& sessionId)
{
#ifndef NDEBUG
    // A reader that follows one reserved record reads the rest of the store
    // as it stood at that record's last write: that is its choice to make.
    QList<LocalRevision> covering{{kind, {}, {}}};
    // The list holds alternatives, not requirements. A read of the answers of session s is covered
    // by the revision of all answers, by that of the answers of s, or by a reserved record's
    // revision, store-wide or within s.
    if (!sessionId.isEmpty())
        covering.append({kind, sessionId, {}});
    for (const QString& record : recordsWithRevision()) {
        covering.append({LocalWriteKind::insight, {}, record});
        if (!sessionId.isEmpty())
            covering.append({LocalWriteKind::insight, sessionId, record});
    }
    // One watched revision is enough. An empty result, where there is no watch list to ask about,
    // lets the read through as well; only a plain false for each covering revision reaches the
    // throw.
    for (const LocalRevision& revision : covering) {
        const std::optional<bool> watched = qm::runningComputationWatched(localRevisionProvider(revision));
        if (!watched || *watched)
            return;
    }
    throw StateError(QStringLiteral("%1 read the store's %2 records without watching their revision")
                               .arg(qm::runningComputationName(), valueName(kind)));
#endif
}

} // namespace

const qm::Provider<std::shared_ptr<const qm::Clock>> clockProvider(
    [](qm::Ref&) -> std::shared_ptr<const qm::Clock> { return std::make_shared<const qm::SystemClock>(); },
    {.name = "clockProvider"});

// Each build arms one timer that invalidates this provider, so the next build reads the clock anew
// and arms the next timer. Counted from midnight, 36 hours end at 13:00 of the next day after a
// 23-hour day and at 11:00 after a 25-hour one, and dateOnly cuts both to the right midnight.
// Adding 24 hours to a 25-hour day would stop at 23:00 of the same day.
const qm::Provider<qm::Instant> localDayProvider(
    [](qm::Ref& ref) {
        using namespace std::chrono;
        const qm::Instant now = ref.watch(clockProvider)->now();
        const qm::Instant today = dateOnly(now);
        // Tomorrow's midnight, found from its noon: a day summer time begins or
        // ends on is 23 or 25 hours long.
        const qm::Instant tomorrow = dateOnly(today + hours(36));
        // Rounded up so that the timer does not fire just short of midnight: 1500.4 ms become
        // 1501, where 1500 would find the old day once more.
        const milliseconds untilTomorrow = ceil<milliseconds>(tomorrow - now);
        const qm::ProviderAccess access(ref);
        // With three and a half hours left the timer still runs for one hour only, then is set
        // again. The lower bound of one second keeps a build close to midnight from rearming in a
        // tight loop.
        auto next = std::make_shared<qm::TimerHandle>(ref.scheduler().after(
            std::clamp<milliseconds>(untilTomorrow, seconds(1), hours(1)),
            [access] { access.invalidate(localDayProvider); }));
        // A build made for another reason, such as a replaced clock, would otherwise leave the old
        // timer running beside the new one.
        ref.onDispose([next] { next->cancel(); });
        return today;
    },
    {.name = "localDayProvider"});

const qm::Provider<std::shared_ptr<CardRepository>> cardRepositoryProvider(
    [](qm::Ref&) -> std::shared_ptr<CardRepository> {
        return std::make_shared<CardRepositoryImpl>(std::make_shared<LocalCardDatasource>());
    },
    {.name = "cardRepositoryProvider"});

// The announcing repository, the follower and the revisions must share this one instance; with
// two, a write would be counted where no reader looks.
const qm::Provider<std::shared_ptr<LocalWrites>> localWritesProvider(
    [](qm::Ref&) { return std::make_shared<LocalWrites>(); }, {.name = "localWritesProvider"});

const qm::ProviderFamily<quint64, LocalRevision> localRevisionProvider(
    [](qm::Ref& ref, const LocalRevision& revision) {
        // Watched for its effect, not its value: it makes sure the follower is listening before a
        // revision is handed out. Without it nothing would invalidate this revision after a write.
        ref.watch(revisionFollowerProvider);
        return ref.watch(localWritesProvider)->revision(revision);
    },
    {.name = "localRevisionProvider"});

void refreshStoreReads(const qm::ProviderAccess& ref)
{
    // The counts move before the family is invalidated. The other way round, a revision computed
    // in between would keep its old count.
    ref.read(localWritesProvider)->refresh();
    ref.invalidate(localRevisionProvider);
}

const qm::Provider<std::shared_ptr<SessionRepository>> sessionStoreProvider(
    [](qm::Ref& ref) -> std::shared_ptr<SessionRepository> {
        // Settling has to come before the repository is made, since the repository opens its boxes
        // in the folder this returns.
        const auto clock = ref.watch(clockProvider);
        // The app's data folder; boxes an earlier version left in the
        // documents folder are moved there first.
        const QString folder =
            BoxFolder::settle(BoxFolder::appData(), BoxFolder::legacy(), SessionRepositoryImpl::boxNames(), *clock);
        return std::make_shared<SessionRepositoryImpl>(folder, clock);
    },
    {.name = "sessionStoreProvider"});

// What callers get is the wrapper: it reports writes to LocalWrites and is given requireFollowed
// as the check for reads.
const qm::Provider<std::shared_ptr<SessionRepository>> sessionRepositoryProvider(
    [](qm::Ref& ref) -> std::shared_ptr<SessionRepository> {
        return std::make_shared<AnnouncingSessionRepository>(ref.watch(sessionStoreProvider),
                                                             ref.watch(localWritesProvider), requireFollowed);
    },
    {.name = "sessionRepositoryProvider"});

const qm::Provider<std::shared_ptr<ReservedRecords>> reservedRecordsProvider(
    [](qm::Ref& ref) { return std::make_shared<ReservedRecords>(ref.watch(sessionRepositoryProvider)); },
    {.name = "reservedRecordsProvider"});

// Both watches are for the dependency alone and their values go unused: a change of either
// repository yields a new, empty set of memos.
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

// Watching the day is what deals a new card: when localDayProvider moves to another midnight, this
// computes again with it.
const qm::FutureProvider<ThinkingCard> dailyCardProvider(
    [](qm::Ref& ref) -> QCoro::Task<ThinkingCard> {
        const auto cards = ref.watch(cardRepositoryProvider);
        const qm::Instant day = ref.watch(localDayProvider);
        co_return co_await cards->dailyCard(day);
    },
    {.name = "dailyCardProvider"});

const qm::ProviderFamily<std::optional<ThinkingCard>, QString> cardByIdProvider(
    [](qm::Ref& ref, const QString& id) { return ref.watch(cardRepositoryProvider)->byId(id); },
    {.name = "cardByIdProvider"});

// The pattern of the store reads below: watch the revision, then the repository, then read. The
// revision comes first because the repository checks for it when it is read. The local shared
// pointer keeps the repository alive while the coroutine is suspended.
const qm::FutureProvider<QList<SoloSession>> allSessionsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<SoloSession>> {
        ref.watch(localRevisionProvider({LocalWriteKind::session}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->all();
    },
    {.name = "allSessionsProvider"});

// Follows the revision of this one session, so a write to another session need not make it read
// again.
const qm::FutureProviderFamily<std::optional<SoloSession>, QString> sessionByIdProvider(
    [](qm::Ref& ref, const QString& id) -> QCoro::Task<std::optional<SoloSession>> {
        ref.watch(localRevisionProvider({LocalWriteKind::session, id}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->byId(id);
    },
    {.name = "sessionByIdProvider"});

// Any session's write can change which one is the latest active, so this follows the revision of
// all sessions.
const qm::FutureProvider<std::optional<SoloSession>> latestActiveSessionProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<SoloSession>> {
        ref.watch(localRevisionProvider({LocalWriteKind::session}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->latestActive();
    },
    {.name = "latestActiveSessionProvider"});

// Keyed by session on both sides: the revision watched and the list read are those of the same
// sessionId.
const qm::FutureProviderFamily<QList<Answer>, QString> answersForSessionProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<QList<Answer>> {
        ref.watch(localRevisionProvider({LocalWriteKind::answer, sessionId}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->answersFor(sessionId);
    },
    {.name = "answersForSessionProvider"});

const qm::FutureProviderFamily<QList<Insight>, QString> insightsForSessionProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<QList<Insight>> {
        ref.watch(localRevisionProvider({LocalWriteKind::insight, sessionId}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->insightsFor(sessionId);
    },
    {.name = "insightsForSessionProvider"});

const qm::FutureProvider<QList<Insight>> allInsightsProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<Insight>> {
        ref.watch(localRevisionProvider({LocalWriteKind::insight}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->allInsights();
    },
    {.name = "allInsightsProvider"});

// Reads one session's opportunity but follows the revision of the whole kind, so a write for
// another session makes it read again too.
const qm::FutureProviderFamily<std::optional<Opportunity>, QString> opportunityForSessionProvider(
    [](qm::Ref& ref, const QString& sessionId) -> QCoro::Task<std::optional<Opportunity>> {
        ref.watch(localRevisionProvider({LocalWriteKind::opportunity}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->opportunityForSession(sessionId);
    },
    {.name = "opportunityForSessionProvider"});

const qm::FutureProvider<QList<Opportunity>> allOpportunitiesProvider(
    [](qm::Ref& ref) -> QCoro::Task<QList<Opportunity>> {
        ref.watch(localRevisionProvider({LocalWriteKind::opportunity}));
        const auto sessions = ref.watch(sessionRepositoryProvider);
        co_return co_await sessions->allOpportunities();
    },
    {.name = "allOpportunitiesProvider"});

} // namespace qm
