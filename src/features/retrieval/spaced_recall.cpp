#include "features/retrieval/spaced_recall.h"

#include "data/local/reserved_records.h"
#include "data/providers/derived_memo.h"
#include "data/providers/local_data_providers.h"
#include "domain/models/id_hash.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/bridge_line.h"
#include "qm/date_utils.h"
#include "qm/json.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_map>

namespace qm {

namespace {

// Blank after trimming, without making the trimmed copy.
bool isBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;

constexpr std::array<int, 3> kSpacingDays = {3, 7, 21};
constexpr int kFinishedStage = 3;

std::chrono::microseconds days(int count)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Days(count));
}

// Records are made outside the coroutines: a coroutine frame holds only
// what it awaits with.
Insight recallReviewInsight(const RecallItem& item, const QString& note, const QString& recalled, int stage,
                            RecallVerdict verdict, const qm::Instant& now)
{
    qm::Json json = qm::Json::object();
    json["item_id"] = item.id.toStdString();
    json["kind"] = wireName(item.kind).toStdString();
    json["verdict"] = wireName(verdict).toStdString();
    json["stage"] = stage;
    json["recalled"] = recalled.trimmed().toStdString();
    json["note"] = note.trimmed().toStdString();
    json["original"] = item.text.toStdString();
    return ReservedRecords::record<RecallReviewCodec>(ReservedInsight::recallId(item.id, stage, dateKey(now)),
                                                      item.sessionId, json, now);
}

Insight cardBridgeInsight(const ThinkingCard& card, const QString& sessionId, const QString& line,
                          const qm::Instant& now)
{
    return ReservedRecords::record<BridgeLineCodec>(ReservedInsight::cardBridgeId(sessionId, card.id()), sessionId,
                                                    BridgeLineCodec::Written{card.deck(), line, card.id()}, now);
}

} // namespace

namespace {

// An item as the store gives it, before its card is looked up: the full item
// needs a copy of its card, which only the item picked is worth.
struct PendingItem {
    RecallItem item;  // without card and principle; an answer's text not yet trimmed
    std::optional<QString> cardId;  // the card to look up
    std::optional<DeckId> lineDeck;
    std::optional<QString> linePrinciple;
};

struct RecallSources {
    QList<PendingItem> pending;
    QList<RecallReview> reviews;
};

RecallItem completed(const PendingItem& pending, const CardRepository& cards)
{
    RecallItem item = pending.item;
    item.text = item.text.trimmed();
    if (pending.cardId)
        item.card = cards.byId(*pending.cardId);
    if (item.kind == RecallKind::bridge) {
        std::optional<DeckId> deck = pending.lineDeck;
        if (!deck && item.card)
            deck = item.card->deck();
        item.principle = pending.linePrinciple;
        if (!item.principle && deck)
            item.principle = deckPrinciple(*deck);
    }
    return item;
}

// What the items and reviews come from: every session's answers (sessions
// newest first) and every insight.
struct RecallReads {
    QList<QList<Answer>> answers;
    QList<Insight> insights;
};

// With memos, the ids of the sessions read are the kept ones (sessionIdsOf).
QCoro::Task<RecallReads> readRecall(SessionRepository& sessions, DerivedMemos* memos)
{
    RecallReads reads;
    const QList<SoloSession> all = co_await sessions.all();
    // Named before the await: a temporary made inside a co_await expression
    // is destroyed twice by this compiler.
    QList<QString> ids = memos ? sessionIdsOf(*memos, all) : idsOfSessions(all);
    reads.answers = co_await sessions.answersForSessions(std::move(ids));
    reads.insights = co_await sessions.allInsights();
    co_return reads;
}

// Every item and review of the store, in load order: the answers of each
// session on a known card, then the bridge lines.
RecallSources collectRecall(const RecallReads& reads, const CardRepository& cards, const ReservedRecords& records)
{
    RecallSources sources;
    // Whether a card id names a card of the decks, asked once per card.
    std::unordered_map<QString, bool, IdHash> known;
    qsizetype answerCount = 0;
    for (const QList<Answer>& answers : reads.answers)
        answerCount += answers.size();
    sources.pending.reserve(answerCount);
    for (const QList<Answer>& answers : reads.answers) {
        for (const Answer& answer : answers) {
            // Trimmed only for the item picked (completed): blank is all that counts here.
            const QString& text = answer.content();
            if (isBlank(text) || ReservedInsight::isReservedCardId(answer.cardId()))
                continue;
            auto [at, added] = known.try_emplace(answer.cardId(), false);
            if (added)
                at->second = cards.byId(answer.cardId()).has_value();
            if (!at->second)
                continue;
            sources.pending.append(PendingItem{
                .item = RecallItem{.id = answer.id(),
                                   .kind = RecallKind::answer,
                                   .sessionId = answer.sessionId(),
                                   .text = text,
                                   .createdAt = answer.createdAt(),
                                   .card = std::nullopt,
                                   .principle = std::nullopt},
                .cardId = answer.cardId(),
                .lineDeck = std::nullopt,
                .linePrinciple = std::nullopt,
            });
        }
    }

    const QList<Insight>& insights = reads.insights;
    const ReservedList<RecallReviewCodec> reviews = records.of<RecallReviewCodec>(insights);
    sources.reviews.reserve(reviews.size());
    for (const auto& [insight, review] : reviews)
        sources.reviews.append(review);
    for (const auto& [insight, line] : records.of<BridgeLineCodec>(insights)) {
        if (!line)
            continue;
        sources.pending.append(PendingItem{
            .item = RecallItem{.id = insight.id(),
                               .kind = RecallKind::bridge,
                               .sessionId = insight.sessionId(),
                               .text = line->text(),
                               .createdAt = insight.createdAt(),
                               .card = std::nullopt,
                               .principle = std::nullopt},
            .cardId = line->cardId(),
            .lineDeck = line->deck(),
            .linePrinciple = line->principle(),
        });
    }
    return sources;
}

struct DueAt {
    qsizetype index = 0;
    RecallSchedule schedule;
};

// The unfinished item due first (the first in list order on equal times),
// however far off: whether anything is due at a moment is whether this one is.
template <typename ItemAt>
std::optional<DueAt> earliestScheduled(qsizetype count, ItemAt itemAt, const QList<RecallReview>& reviews)
{
    // Each item's reviews, in their order: scheduleFor over them gives what
    // it gives over all reviews, without a walk of every review per item.
    std::unordered_map<QString, QList<RecallReview>, IdHash> byItem;
    byItem.reserve(std::size_t(reviews.size()));
    for (const RecallReview& review : reviews)
        byItem[review.itemId].append(review);
    const QList<RecallReview> none;
    std::optional<DueAt> kept;
    for (qsizetype i = 0; i < count; ++i) {
        const RecallItem& item = itemAt(i);
        if (isBlank(item.text))
            continue;
        const auto own = byItem.find(item.id);
        RecallSchedule schedule = scheduleFor(item, own == byItem.end() ? none : own->second);
        if (schedule.finished())
            continue;
        if (!kept || schedule.dueAt->isBefore(*kept->schedule.dueAt))
            kept = DueAt{i, std::move(schedule)};
    }
    return kept;
}

bool isDue(const RecallSchedule& schedule, const qm::Instant& now)
{
    return !schedule.finished() && !schedule.dueAt->isAfter(now);
}

// The tag of the earliest item's memo (DerivedMemos).
struct EarliestRecallFigure {};

} // namespace

QCoro::Task<CollectedRecall> loadRecall(SessionRepository& sessions, const CardRepository& cards)
{
    // A one-off read: the records decode afresh, into a store that holds the
    // repository without owning it.
    const ReservedRecords records(std::shared_ptr<SessionRepository>(std::shared_ptr<void>(), &sessions));
    const RecallReads reads = co_await readRecall(sessions, nullptr);
    const RecallSources sources = collectRecall(reads, cards, records);
    CollectedRecall collected;
    collected.items.reserve(sources.pending.size());
    for (const PendingItem& pending : sources.pending)
        collected.items.append(completed(pending, cards));
    collected.reviews = sources.reviews;
    co_return collected;
}

RecallSchedule scheduleFor(const RecallItem& item, const QList<RecallReview>& reviews)
{
    QList<RecallReview> own;
    for (const RecallReview& review : reviews) {
        if (review.itemId == item.id)
            own.append(review);
    }
    std::stable_sort(own.begin(), own.end(), [](const RecallReview& a, const RecallReview& b) { return a.at < b.at; });
    const auto passed = static_cast<int>(
        std::count_if(own.cbegin(), own.cend(), [](const RecallReview& review) { return isPassing(review.verdict); }));
    if (passed >= kFinishedStage)
        return RecallSchedule{kFinishedStage, std::nullopt};

    const qm::Instant base = item.createdAt + days(kSpacingDays[static_cast<std::size_t>(passed)]);
    qm::Instant due = base;
    if (!own.isEmpty()) {
        const RecallReview& last = own.last();
        const qm::Instant floor = last.at + days(last.verdict == RecallVerdict::changed ? 3 : 1);
        if (floor.isAfter(base))
            due = floor;
    }
    return RecallSchedule{passed, due};
}

std::optional<DueRecall> pickDueRecall(const QList<RecallItem>& items, const QList<RecallReview>& reviews,
                                       const qm::Instant& now)
{
    const auto due = earliestScheduled(items.size(), [&](qsizetype i) -> const RecallItem& { return items[i]; }, reviews);
    if (!due || !isDue(due->schedule, now))
        return std::nullopt;
    return DueRecall{items[due->index], due->schedule};
}

std::optional<int> nextGapDays(const DueRecall& due, RecallVerdict verdict, const qm::Instant& now)
{
    QList<RecallReview> history;
    for (int i = 0; i < due.schedule.stage; ++i)
        history.append(RecallReview{due.item.id, RecallVerdict::held, due.item.createdAt});
    history.append(RecallReview{due.item.id, verdict, now});
    const RecallSchedule next = scheduleFor(due.item, history);
    if (next.finished())
        return std::nullopt;
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(*next.dueAt - now).count();
    if (hours <= 0)
        return 0;
    return static_cast<int>((hours + 23) / 24);
}

QCoro::Task<> saveRecallReview(SessionRepository& sessions, RecallItem item, QString note, QString recalled, int stage,
                               RecallVerdict verdict, const qm::Clock& clock)
{
    const Insight record = recallReviewInsight(item, note, recalled, stage, verdict, clock.now());
    co_await sessions.saveInsight(record);
}

QCoro::Task<> saveBridge(SessionRepository& sessions, ThinkingCard card, QString sessionId, QString line,
                         const qm::Clock& clock)
{
    const Insight record = cardBridgeInsight(card, sessionId, line, clock.now());
    co_await sessions.saveInsight(record);
}

const qm::FutureProvider<std::optional<DueRecall>> dueRecallProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<DueRecall>> {
        const std::shared_ptr<SessionRepository> sessions = ref.watch(sessionRepositoryProvider);
        const std::shared_ptr<CardRepository> cards = ref.watch(cardRepositoryProvider);
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        // The clock never changes during a run; reading it adds no dependency.
        const std::shared_ptr<const qm::Clock> clock = ref.read(clockProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        const RecallReads reads = co_await readRecall(*sessions, memos.get());
        // pickDueRecall over loadRecall, with only the picked item's card
        // copied; the earliest item stays the same until the store changes.
        using Figure = DerivedMemo<std::optional<DueRecall>, QList<QList<Answer>>, QList<Insight>>;
        std::optional<DueRecall> earliest = memos->of<EarliestRecallFigure, Figure>().get(reads.answers, reads.insights, [&] {
            const RecallSources sources = collectRecall(reads, *cards, *records);
            const auto at = earliestScheduled(
                sources.pending.size(), [&](qsizetype i) -> const RecallItem& { return sources.pending[i].item; },
                sources.reviews);
            return at ? std::optional(DueRecall{completed(sources.pending[at->index], *cards), at->schedule})
                      : std::nullopt;
        });
        if (!earliest || !isDue(earliest->schedule, clock->now()))
            co_return std::nullopt;
        co_return earliest;
    },
    {.name = "dueRecallProvider"});

} // namespace qm
