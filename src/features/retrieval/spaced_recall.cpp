#include "features/retrieval/spaced_recall.h"

#include "data/local/reserved_records.h"
#include "data/local/store_order.h"
#include "data/providers/derived_memo.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/session_places.h"
#include "domain/models/id_hash.h"
#include "domain/models/reserved_insight.h"
#include "features/closeout/bridge_line.h"
#include "qm/date_utils.h"
#include "qm/json.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>
#include <unordered_map>
#include <unordered_set>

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

// The answers the items come from: every session's (sessions newest first),
// read by the sessions' ids.
struct RecallReads {
    QList<QString> sessionIds;
    QList<QList<Answer>> answers;
};

// The sessions and their answers; with memos, the ids of the sessions read
// are the kept ones (sessionIdsOf).
QCoro::Task<RecallReads> readRecall(SessionRepository& sessions, DerivedMemos* memos)
{
    RecallReads reads;
    const QList<SoloSession> all = co_await sessions.all();
    reads.sessionIds = memos ? sessionIdsOf(*memos, all) : idsOfSessions(all);
    // Named before the await: a temporary made inside a co_await expression
    // is destroyed twice by this compiler.
    QList<QString> ids = reads.sessionIds;
    reads.answers = co_await sessions.answersForSessions(std::move(ids));
    co_return reads;
}

// Whether a card id names a card of the decks, asked once per card.
using KnownCards = std::unordered_map<QString, bool, IdHash>;

// The items of one session's answers: those on a known card, in their order.
void appendAnswerItems(QList<PendingItem>& items, const QList<Answer>& answers, const CardRepository& cards,
                       KnownCards& known)
{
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
        items.append(PendingItem{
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

// The items of the bridge lines among the insights, in their order.
void appendBridgeItems(QList<PendingItem>& items, const QList<Insight>& insights, const ReservedRecords& records)
{
    for (const auto& [insight, line] : records.of<BridgeLineCodec>(insights)) {
        if (!line)
            continue;
        items.append(PendingItem{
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
}

QList<RecallReview> valuesOf(const ReservedList<RecallReviewCodec>& reviews)
{
    QList<RecallReview> values;
    values.reserve(reviews.size());
    for (const auto& [insight, review] : reviews)
        values.append(review);
    return values;
}

// Every item and review of the store, in load order: the answers of each
// session on a known card, then the bridge lines among the insights.
RecallSources collectRecall(const RecallReads& reads, const QList<Insight>& insights, const CardRepository& cards,
                            const ReservedRecords& records)
{
    RecallSources sources;
    KnownCards known;
    qsizetype answerCount = 0;
    for (const QList<Answer>& answers : reads.answers)
        answerCount += answers.size();
    sources.pending.reserve(answerCount);
    for (const QList<Answer>& answers : reads.answers)
        appendAnswerItems(sources.pending, answers, cards, known);
    sources.reviews = valuesOf(records.of<RecallReviewCodec>(insights));
    appendBridgeItems(sources.pending, insights, records);
    return sources;
}

// Each item's reviews, in their order: scheduleFor over them gives what it
// gives over all reviews, without a walk of every review per item.
using ReviewsByItem = std::unordered_map<QString, QList<RecallReview>, IdHash>;

ReviewsByItem byItem(const QList<RecallReview>& reviews)
{
    ReviewsByItem own;
    own.reserve(std::size_t(reviews.size()));
    for (const RecallReview& review : reviews)
        own[review.itemId].append(review);
    return own;
}

struct DueAt {
    qsizetype index = 0;
    RecallSchedule schedule;
};

// The unfinished item due first (the first in list order on equal times),
// however far off: whether anything is due at a moment is whether this one is.
template <typename ItemAt>
std::optional<DueAt> earliestScheduled(qsizetype count, ItemAt itemAt, const ReviewsByItem& reviews)
{
    const QList<RecallReview> none;
    std::optional<DueAt> kept;
    for (qsizetype i = 0; i < count; ++i) {
        const RecallItem& item = itemAt(i);
        if (isBlank(item.text))
            continue;
        const auto own = reviews.find(item.id);
        RecallSchedule schedule = scheduleFor(item, own == reviews.end() ? none : own->second);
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

// Whether insight a comes before insight b in allInsights: newest first,
// and on equal times in the store's order.
bool insightBefore(const qm::Instant& aAt, const QString& aId, const qm::Instant& bAt, const QString& bId)
{
    if (!aAt.isAtSameMomentAs(bAt))
        return aAt.isAfter(bAt);
    return storedBefore(aId, bId);
}

struct Scheduled {
    PendingItem pending;
    RecallSchedule schedule;
};

// The earliest of a session's answers and of its bridge lines.
struct Earliest {
    std::optional<Scheduled> answer;
    std::optional<Scheduled> bridge;
};

// One session's items and reviews. A review is stored under its item's
// session (recallReviewInsight), so a session's reviews are nearly always
// all its items have; the others (strays: of an item no longer offered, or
// of another session's item in a store written otherwise) count for the
// item they name wherever it is, as in loadRecall. An id names one item:
// answers ("a_...") and bridge lines ("bridge_...") are stored under theirs.
struct SessionRecall {
    QList<PendingItem> items;  // the answers' items, then the bridge lines'
    qsizetype answerCount = 0;
    ReservedList<RecallReviewCodec> reviews;
    ReservedList<RecallReviewCodec> strays;  // those of no item of the session
    Earliest own;  // under the session's reviews alone
};

Earliest earliestOf(const SessionRecall& part, const ReviewsByItem& reviews)
{
    const auto earliestIn = [&](qsizetype from, qsizetype to) -> std::optional<Scheduled> {
        const auto at = earliestScheduled(
            to - from, [&](qsizetype i) -> const RecallItem& { return part.items[from + i].item; }, reviews);
        if (!at)
            return std::nullopt;
        return Scheduled{part.items[from + at->index], at->schedule};
    };
    return Earliest{earliestIn(0, part.answerCount), earliestIn(part.answerCount, part.items.size())};
}

SessionRecall sessionRecall(const QList<Answer>& answers, const QList<Insight>& insights, const CardRepository& cards,
                            const ReservedRecords& records)
{
    SessionRecall part;
    KnownCards known;
    appendAnswerItems(part.items, answers, cards, known);
    part.answerCount = part.items.size();
    appendBridgeItems(part.items, insights, records);
    part.reviews = records.of<RecallReviewCodec>(insights);
    std::unordered_set<QString, IdHash> ids;
    for (const PendingItem& pending : part.items)
        ids.insert(pending.item.id);
    for (const Reserved<RecallReview>& review : part.reviews) {
        if (!ids.contains(review.value.itemId))
            part.strays.append(review);
    }
    part.own = earliestOf(part, byItem(valuesOf(part.reviews)));
    return part;
}

// Every session's strays, by the item they name.
using StraysByItem = std::unordered_map<QString, ReservedList<RecallReviewCodec>, IdHash>;

bool namedByStrays(const SessionRecall& part, const StraysByItem& strays)
{
    return std::any_of(part.items.cbegin(), part.items.cend(),
                       [&](const PendingItem& pending) { return strays.contains(pending.item.id); });
}

// The session's earliest items under its reviews and the strays of its
// items, which come from other sessions.
Earliest earliestWithStrays(const SessionRecall& part, const StraysByItem& strays)
{
    std::unordered_map<QString, ReservedList<RecallReviewCodec>, IdHash> reviews;
    for (const PendingItem& pending : part.items) {
        const auto found = strays.find(pending.item.id);
        if (found != strays.end())
            reviews.try_emplace(pending.item.id, found->second);
    }
    for (const Reserved<RecallReview>& review : part.reviews)
        reviews[review.value.itemId].append(review);
    ReviewsByItem ordered;
    for (auto& [itemId, list] : reviews) {
        // In allInsights' order, as loadRecall reads them.
        std::sort(list.begin(), list.end(), [&](const Reserved<RecallReview>& a, const Reserved<RecallReview>& b) {
            return insightBefore(a.insight.createdAt(), a.insight.id(), b.insight.createdAt(), b.insight.id());
        });
        ordered.emplace(itemId, valuesOf(list));
    }
    return earliestOf(part, ordered);
}

// One session's lists in a read: its answers (empty for a session the
// sessions box does not hold) and its insights.
struct SessionLists {
    const QList<Answer>* answers;
    const QList<Insight>* insights;
};

// Each session's lists: the sessions of the box in their order, then the
// insights of sessions it does not hold (their bridge lines are items too).
std::vector<SessionLists> listsOfSessions(const RecallReads& reads, const SessionPlaces& places,
                                          const QList<QList<Insight>>& insightsOfEach)
{
    static const QList<Answer> noAnswers;
    static const QList<Insight> noInsights;
    std::vector<SessionLists> lists;
    lists.reserve(std::size_t(reads.answers.size()) + places.unpaired.size());
    for (qsizetype i = 0; i < reads.answers.size(); ++i) {
        const qsizetype at = places.listOf[std::size_t(i)];
        lists.push_back(SessionLists{&reads.answers[i], at < 0 ? &noInsights : &insightsOfEach[at]});
    }
    for (const qsizetype at : places.unpaired)
        lists.push_back(SessionLists{&noAnswers, &insightsOfEach[at]});
    return lists;
}

// Each session's SessionRecall, kept beside the session's two lists and
// derived again only for a session one of whose lists changed: a list is
// matched by its storage, first at the session's own place in the kept read
// and then among the kept parts left over, as DerivedEachMemo matches one.
// The strays are gathered again only when a session derived again holds
// other strays than before, and only then does every session look for its
// items among them.
class SessionRecallMemo {
public:
    // Each session's earliest items, in the order of the sessions.
    template <typename Derive>
    std::vector<const Earliest*> get(const std::vector<SessionLists>& sessions, Derive&& derive)
    {
        // Per session, its part; none for a session with neither list.
        std::vector<std::shared_ptr<Part>> parts(sessions.size());
        std::vector<bool> atPlace(m_parts.size(), false);
        std::vector<std::size_t> missed;
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            const SessionLists& lists = sessions[i];
            if (lists.answers->isEmpty() && lists.insights->isEmpty())
                continue;
            if (i < m_parts.size() && m_parts[i] && m_parts[i]->holds(lists)) {
                parts[i] = m_parts[i];
                atPlace[i] = true;
            } else {
                missed.push_back(i);
            }
        }
        // The kept parts not found at their place, then those derived here:
        // a session read twice (an id the sessions box holds twice) shares one.
        std::unordered_map<Key, std::shared_ptr<Part>, KeyHash> elsewhere;
        for (std::size_t j = 0; !missed.empty() && j < m_parts.size(); ++j) {
            if (!atPlace[j] && m_parts[j])
                elsewhere.emplace(keyOf(m_parts[j]->answers, m_parts[j]->insights), m_parts[j]);
        }
        std::unordered_set<const Part*> found;
        ReservedList<RecallReviewCodec> newStrays;
        for (const std::size_t i : missed) {
            const SessionLists& lists = sessions[i];
            const Key key = keyOf(*lists.answers, *lists.insights);
            const auto kept = elsewhere.find(key);
            if (kept != elsewhere.end() && kept->second->holds(lists)) {
                parts[i] = kept->second;
                found.insert(kept->second.get());
                continue;
            }
            parts[i] = std::make_shared<Part>(Part{*lists.answers, *lists.insights, derive(lists)});
            found.insert(parts[i].get());
            newStrays.append(parts[i]->recall.strays);
            elsewhere.insert_or_assign(key, parts[i]);
        }
        ReservedList<RecallReviewCodec> oldStrays;
        std::unordered_set<const Part*> dropped;
        for (std::size_t j = 0; j < m_parts.size(); ++j) {
            const Part* part = m_parts[j].get();
            if (!atPlace[j] && part && !found.contains(part) && dropped.insert(part).second)
                oldStrays.append(part->recall.strays);
        }
        m_parts = std::move(parts);
        if (newStrays != oldStrays)
            gatherStrays();
        std::vector<const Earliest*> earliest;
        earliest.reserve(m_parts.size());
        for (const std::shared_ptr<Part>& part : m_parts) {
            if (!part)
                continue;
            if (part->straysRead != m_straysRead) {
                const bool named = !m_strays.empty() && namedByStrays(part->recall, m_strays);
                part->withStrays = named ? std::optional(earliestWithStrays(part->recall, m_strays)) : std::nullopt;
                part->straysRead = m_straysRead;
            }
            earliest.push_back(part->withStrays ? &*part->withStrays : &part->recall.own);
        }
        return earliest;
    }

private:
    struct Part {
        QList<Answer> answers;
        QList<Insight> insights;
        SessionRecall recall;
        // Under the strays of m_straysRead, when one names an item of the session.
        std::optional<Earliest> withStrays;
        std::uint64_t straysRead = 0;
        bool holds(const SessionLists& lists) const
        {
            return sameList(answers, *lists.answers) && sameList(insights, *lists.insights);
        }
    };
    using Key = std::pair<const void*, const void*>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
        }
    };

    static Key keyOf(const QList<Answer>& answers, const QList<Insight>& insights)
    {
        return Key{storageOf(answers), storageOf(insights)};
    }
    template <typename T>
    static const void* storageOf(const QList<T>& list)
    {
        return list.isEmpty() ? nullptr : list.constData();
    }
    // Two empty lists hold the same records: none.
    template <typename T>
    static bool sameList(const QList<T>& kept, const QList<T>& read)
    {
        return kept.isEmpty() ? read.isEmpty() : kept.isSharedWith(read);
    }

    // The strays of every part, each part once however many sessions share it.
    void gatherStrays()
    {
        ++m_straysRead;
        m_strays.clear();
        std::unordered_set<Key, KeyHash> gathered;
        for (const std::shared_ptr<Part>& part : m_parts) {
            if (!part || !gathered.insert(keyOf(part->answers, part->insights)).second)
                continue;
            for (const Reserved<RecallReview>& stray : part->recall.strays)
                m_strays[stray.value.itemId].append(stray);
        }
    }

    std::vector<std::shared_ptr<Part>> m_parts;
    StraysByItem m_strays;
    // Counts the gatherings of m_strays; 0 is none yet.
    std::uint64_t m_straysRead = 1;
};

// The earliest of the sessions' items, as earliestScheduled over every
// session's answers in the sessions' order, then the bridge lines in
// allInsights' order, picks it: the first answer of the earliest due time in
// the sessions' order, unless a bridge line is due strictly before it, the
// first of those in allInsights' order.
std::optional<Scheduled> earliestOfSessions(const std::vector<const Earliest*>& sessions)
{
    const Scheduled* answer = nullptr;
    const Scheduled* bridge = nullptr;
    for (const Earliest* session : sessions) {
        if (session->answer && (!answer || session->answer->schedule.dueAt->isBefore(*answer->schedule.dueAt)))
            answer = &*session->answer;
        if (!session->bridge)
            continue;
        const Scheduled& candidate = *session->bridge;
        if (!bridge || candidate.schedule.dueAt->isBefore(*bridge->schedule.dueAt)) {
            bridge = &candidate;
            continue;
        }
        if (!candidate.schedule.dueAt->isAtSameMomentAs(*bridge->schedule.dueAt))
            continue;
        const RecallItem& item = candidate.pending.item;
        if (insightBefore(item.createdAt, item.id, bridge->pending.item.createdAt, bridge->pending.item.id))
            bridge = &candidate;
    }
    const Scheduled* first = answer;
    if (bridge && (!first || bridge->schedule.dueAt->isBefore(*first->schedule.dueAt)))
        first = bridge;
    return first ? std::optional(*first) : std::nullopt;
}

// The tags of the memos (DerivedMemos): the earliest item and the sessions'
// parts of it.
struct EarliestRecallFigure {};
struct SessionRecallFigure {};

// The earliest of every session's items.
std::optional<DueRecall> pickOfSessions(DerivedMemos& memos, const RecallReads& reads,
                                        const QList<QList<Insight>>& insightsOfEach, const CardRepository& cards,
                                        const ReservedRecords& records)
{
    const std::shared_ptr<const SessionPlaces> places = sessionPlacesOf(memos, reads.sessionIds, insightsOfEach);
    const std::vector<const Earliest*> earliestOfEach = memos.of<SessionRecallFigure, SessionRecallMemo>().get(
        listsOfSessions(reads, *places, insightsOfEach),
        [&](const SessionLists& lists) { return sessionRecall(*lists.answers, *lists.insights, cards, records); });
    const std::optional<Scheduled> earliest = earliestOfSessions(earliestOfEach);
    if (!earliest)
        return std::nullopt;
    return DueRecall{completed(earliest->pending, cards), earliest->schedule};
}

} // namespace

QCoro::Task<CollectedRecall> loadRecall(SessionRepository& sessions, const CardRepository& cards)
{
    // A one-off read: the records decode afresh, into a store that holds the
    // repository without owning it.
    const ReservedRecords records(std::shared_ptr<SessionRepository>(std::shared_ptr<void>(), &sessions));
    const RecallReads reads = co_await readRecall(sessions, nullptr);
    const QList<Insight> insights = co_await sessions.allInsights();
    const RecallSources sources = collectRecall(reads, insights, cards, records);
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
    const auto due =
        earliestScheduled(items.size(), [&](qsizetype i) -> const RecallItem& { return items[i]; }, byItem(reviews));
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

QCoro::Task<> recordRecallReview(qm::ProviderAccess access, DueRecall due, QString note, QString recalled,
                                 RecallVerdict verdict)
{
    const std::shared_ptr<SessionRepository> sessions = access.read(sessionRepositoryProvider);
    const std::shared_ptr<const qm::Clock> clock = access.read(clockProvider);
    co_await saveRecallReview(*sessions, due.item, std::move(note), std::move(recalled), due.schedule.stage, verdict,
                              *clock);
}

QCoro::Task<> saveBridge(SessionRepository& sessions, ThinkingCard card, QString sessionId, QString line,
                         const qm::Clock& clock)
{
    const Insight record = cardBridgeInsight(card, sessionId, line, clock.now());
    co_await sessions.saveInsight(record);
}

const qm::FutureProvider<std::optional<DueRecall>> dueRecallProvider(
    [](qm::Ref& ref) -> QCoro::Task<std::optional<DueRecall>> {
        // A review or a daily decision is what moves it on: it stays what it
        // was while a session is played.
        ref.watch(localRevisionProvider({LocalWriteKind::insight, {}, ReservedInsight::recallMarker}));
        ref.watch(localRevisionProvider({LocalWriteKind::insight, {}, ReservedInsight::dailyDecisionMarker}));
        const std::shared_ptr<SessionRepository> sessions = ref.watch(sessionRepositoryProvider);
        const std::shared_ptr<CardRepository> cards = ref.watch(cardRepositoryProvider);
        const std::shared_ptr<ReservedRecords> records = ref.watch(reservedRecordsProvider);
        // The clock never changes during a run; reading it adds no dependency.
        const std::shared_ptr<const qm::Clock> clock = ref.read(clockProvider);
        const std::shared_ptr<DerivedMemos> memos = ref.watch(derivedMemosProvider);
        const RecallReads reads = co_await readRecall(*sessions, memos.get());
        const QList<QList<Insight>> insightsOfEach = co_await sessions->insightsBySession();
        // pickDueRecall over loadRecall, with only the picked item's card
        // copied; the earliest item stays the same until the store changes,
        // and a save derives again only the parts of the session it touched.
        using Figure = DerivedMemo<std::optional<DueRecall>, QList<QList<Answer>>, QList<QList<Insight>>>;
        const std::optional<DueRecall> earliest = memos->of<EarliestRecallFigure, Figure>().get(
            reads.answers, insightsOfEach, [&] { return pickOfSessions(*memos, reads, insightsOfEach, *cards, *records); });
        if (!earliest || !isDue(earliest->schedule, clock->now()))
            co_return std::nullopt;
        co_return earliest;
    },
    {.name = "dueRecallProvider"});

} // namespace qm
