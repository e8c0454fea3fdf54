#pragma once
// The providers through which the rest of the app reaches the local data: the
// card decks and the local session store. Some make the repositories; each of
// the others exposes one repository read as a cached, watchable value that
// follows the store's revision of what it read (localRevisionProvider), so a
// committed write makes it read again. None is disposed for want of listeners.

#include "data/local/local_writes.h"
#include "data/local/reserved_records.h"
#include "domain/repositories/card_repository.h"
#include "domain/repositories/session_repository.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

// The clock of the run (tests override it with a FakeClock).
extern const qm::Provider<std::shared_ptr<const qm::Clock>> clockProvider;
// Local midnight of the clock's day. It moves on by itself when the day ends
// while the app is open (looked at again at the next midnight, and at least
// once an hour, so a clock set anew or a machine that slept is followed too);
// what names or deals by the day follows it.
extern const qm::Provider<qm::Instant> localDayProvider;

// The card decks; the bootstrap calls init.
extern const qm::Provider<std::shared_ptr<CardRepository>> cardRepositoryProvider;
// The committed writes of the local session store, one stream for the run.
extern const qm::Provider<std::shared_ptr<LocalWrites>> localWritesProvider;
// The local store's revisions (LocalWrites::revision), each moved on by the
// writes it counts. Every provider that caches a read of the store watches
// the revision of what it reads before it reads: in debug builds the store
// refuses a read from a provider build that has not.
extern const qm::ProviderFamily<quint64, LocalRevision> localRevisionProvider;
// Makes every reader of the store read it again (LocalWrites::refresh), the
// followers of one record's revision aside.
void refreshStoreReads(const qm::ProviderAccess& ref);
// The boxes of the local session store, closed until the bootstrap calls init.
// Only sessionRepositoryProvider and the start-up's warm-up read (which caches
// nothing, so follows no revision) use it; everything else goes through that.
extern const qm::Provider<std::shared_ptr<SessionRepository>> sessionStoreProvider;
// The local session store as the app reads and writes it: sessionStoreProvider
// announcing each committed write on localWritesProvider, and checking each
// read as localRevisionProvider says.
extern const qm::Provider<std::shared_ptr<SessionRepository>> sessionRepositoryProvider;
// The reserved records of that store by kind, each decoded once per stored
// version (see ReservedRecords); it follows the store's provider.
extern const qm::Provider<std::shared_ptr<ReservedRecords>> reservedRecordsProvider;

extern const qm::FutureProvider<CardList> allCardsProvider;
// The card of the local day (localDayProvider): the next day's from midnight on.
extern const qm::FutureProvider<ThinkingCard> dailyCardProvider;
// Synchronous: fails at once before the decks are loaded.
extern const qm::ProviderFamily<std::optional<ThinkingCard>, QString> cardByIdProvider;

extern const qm::FutureProvider<QList<SoloSession>> allSessionsProvider;
extern const qm::FutureProviderFamily<std::optional<SoloSession>, QString> sessionByIdProvider;
extern const qm::FutureProvider<std::optional<SoloSession>> latestActiveSessionProvider;
extern const qm::FutureProviderFamily<QList<Answer>, QString> answersForSessionProvider;
extern const qm::FutureProviderFamily<QList<Insight>, QString> insightsForSessionProvider;
extern const qm::FutureProvider<QList<Insight>> allInsightsProvider;
extern const qm::FutureProviderFamily<std::optional<Opportunity>, QString> opportunityForSessionProvider;
extern const qm::FutureProvider<QList<Opportunity>> allOpportunitiesProvider;

} // namespace qm
