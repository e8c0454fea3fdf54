#pragma once
// Spaced recall: what the user wrote comes back 3, 7 and 21 days after it was
// written, and is finished after three passing reviews. Nothing runs by
// itself; an item is offered only when a screen asks for the due one.

#include "domain/repositories/card_repository.h"
#include "domain/repositories/session_repository.h"
#include "features/retrieval/recall_types.h"
#include "qm/state.h"
#include "qm/time.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace qm {

// Every item and review of the store, read afresh. Fails when a read fails
// (the card look-up fails while the decks are not loaded).
QCoro::Task<CollectedRecall> loadRecall(SessionRepository& sessions, const CardRepository& cards);

// Stage and due time of one item under the reviews (any item's, in any order).
RecallSchedule scheduleFor(const RecallItem& item, const QList<RecallReview>& reviews);

// The due item with the earliest due time (the first in list order on equal
// times), or none. Due means now is at or after the due time.
std::optional<DueRecall> pickDueRecall(const QList<RecallItem>& items, const QList<RecallReview>& reviews,
                                       const qm::Instant& now);

// Whole days until the item would be due again after the verdict, shown
// before the review is saved; none when the verdict would finish it.
std::optional<int> nextGapDays(const DueRecall& due, RecallVerdict verdict, const qm::Instant& now);

// Stores the verdict on an item shown at the given stage; a second review of
// the item at that stage on the same day replaces the first.
QCoro::Task<> saveRecallReview(SessionRepository& sessions, RecallItem item, QString note, QString recalled, int stage,
                               RecallVerdict verdict, const qm::Clock& clock);

// The same for the due recall, through the container's session store and
// clock: what the recall step sends once a verdict is picked.
QCoro::Task<> recordRecallReview(qm::ProviderAccess access, DueRecall due, QString note, QString recalled,
                                 RecallVerdict verdict);

// The daily card's bridge line for one card; a later save for the same
// session and card replaces it.
QCoro::Task<> saveBridge(SessionRepository& sessions, ThinkingCard card, QString sessionId, QString line,
                         const qm::Clock& clock);

// The item due now, or none. It follows only the revisions of the review and
// daily decision records, so it stays what it was while a session is played:
// a stored review or daily decision moves it on, and the recall step's entry
// invalidates it before it looks; a refresh of the store's reads leaves it.
extern const qm::FutureProvider<std::optional<DueRecall>> dueRecallProvider;

} // namespace qm
