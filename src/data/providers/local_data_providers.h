#pragma once
// The providers through which the rest of the app reaches the local data: the
// card decks and the local session store. Two make the repositories; each of
// the others exposes one repository read as a cached, watchable value that
// stays until someone invalidates it (invalidateSessionData after a write).
// None is disposed for want of listeners.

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

// The card decks; the bootstrap calls init.
extern const qm::Provider<std::shared_ptr<CardRepository>> cardRepositoryProvider;
// The local session store, closed until the bootstrap calls init.
extern const qm::Provider<std::shared_ptr<SessionRepository>> sessionRepositoryProvider;
// The reserved records of that store by kind, each decoded once per stored
// version (see ReservedRecords); it follows the store's provider.
extern const qm::Provider<std::shared_ptr<ReservedRecords>> reservedRecordsProvider;

extern const qm::FutureProvider<CardList> allCardsProvider;
// The card of the local day at the moment the provider computes; it stays the
// same across midnight until the provider is invalidated.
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
