/*
 * Holds records in four maps keyed by id and serves them through the repositories' coroutines,
 * none of which waits for anything outside the document's own maps and lists. A save first passes
 * through the private log step, which may throw, and only then reaches its map, so the log and the
 * maps agree. Reads copy the matching records out and sort the copy by time. Tests fill the maps
 * directly for the starting state, run the code under test, then look at the log, the maps or the
 * read count. The card double is separate and shares no state with the store.
 */
#pragma once
// Test doubles of the two repositories for the tests of what reads and writes
// records without a window: a session store in memory (records replace each
// other by id as in the real store, every write logged in order, a chosen
// write failing, its answer reads counted), a card repository over a handful
// of cards.

#include "domain/repositories/card_repository.h"
#include "domain/repositories/session_repository.h"
#include "qm/errors.h"
#include "support/records.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>

namespace qm::test {

class MemoryStore final : public SessionRepository {
public:
    // Writes that go through, as "insight:<id>", "session:<id>", ... in order.
    QStringList writes;
    // A write whose entry is listed here fails with an IoError.
    QStringList failing;
    // answersFor calls so far.
    int answerReads = 0;

    // The maps iterate in id order, which is therefore the order of records whose times are equal
    // in the sorted reads below.
    QMap<QString, SoloSession> sessions;
    QMap<QString, Answer> answers;
    QMap<QString, Insight> insights;
    QMap<QString, Opportunity> opportunities;

    // Storing with put skips both the log and the failure list, so a test can set up records
    // without disturbing what it later checks in writes.
    void put(const SoloSession& s) { sessions.insert(s.id(), s); }
    void put(const Answer& a) { answers.insert(a.id(), a); }
    void put(const Insight& i) { insights.insert(i.id(), i); }
    void put(const Opportunity& o) { opportunities.insert(o.id(), o); }

    QCoro::Task<> init() override { co_return; }
    // Goes through save, so a created session is logged as "session:<id>" like any other and fails
    // under that same entry.
    QCoro::Task<SoloSession> create(SoloSession session) override
    {
        co_await save(session);
        co_return session;
    }
    QCoro::Task<> save(SoloSession session) override
    {
        // The log step must come before put: when it throws, the map still holds the earlier
        // record, or none. The exception reaches the caller when it awaits the task.
        write(QStringLiteral("session:") + session.id());
        put(session);
        co_return;
    }
    QCoro::Task<std::optional<SoloSession>> byId(QString id) override
    {
        // A missing id has to be told apart here, since value() would hand back a default-made
        // session instead of nothing.
        if (!sessions.contains(id))
            co_return std::nullopt;
        co_return sessions.value(id);
    }
    QCoro::Task<QList<SoloSession>> all() override
    {
        QList<SoloSession> list = sessions.values();
        // Newest first, with ties left in id order: a and b started at 9:00 and c at 10:00 come
        // out as c, a, b.
        std::stable_sort(list.begin(), list.end(),
                         [](const SoloSession& a, const SoloSession& b) { return b.startedAt() < a.startedAt(); });
        co_return list;
    }
    QCoro::Task<std::optional<SoloSession>> latestActive() override
    {
        // Relies on the newest-first order of all(): the first active session met is the one
        // started last.
        const QList<SoloSession> list = co_await all();
        for (const SoloSession& session : list) {
            if (session.status() == SessionStatus::active)
                co_return session;
        }
        co_return std::nullopt;
    }
    QCoro::Task<> saveAnswer(Answer answer) override
    {
        write(QStringLiteral("answer:") + answer.id());
        put(answer);
        co_return;
    }
    QCoro::Task<QList<Answer>> answersFor(QString sessionId) override
    {
        // Counted before the lookup, so a read that finds no answers counts too.
        ++answerReads;
        QList<Answer> list;
        for (const Answer& answer : answers) {
            if (answer.sessionId() == sessionId)
                list.append(answer);
        }
        // Oldest first, the reverse of the session and insight lists.
        std::stable_sort(list.begin(), list.end(),
                         [](const Answer& a, const Answer& b) { return a.createdAt() < b.createdAt(); });
        co_return list;
    }
    QCoro::Task<> saveInsight(Insight insight) override
    {
        write(QStringLiteral("insight:") + insight.id());
        put(insight);
        co_return;
    }
    QCoro::Task<QList<Insight>> insightsFor(QString sessionId) override
    {
        QList<Insight> list = co_await allInsights();
        // Removing from the sorted list keeps the newest-first order of what remains.
        list.removeIf([&](const Insight& insight) { return insight.sessionId() != sessionId; });
        co_return list;
    }
    QCoro::Task<QList<Insight>> allInsights() override
    {
        QList<Insight> list = insights.values();
        std::stable_sort(list.begin(), list.end(),
                         [](const Insight& a, const Insight& b) { return b.createdAt() < a.createdAt(); });
        co_return list;
    }
    QCoro::Task<> saveOpportunity(Opportunity opportunity) override
    {
        write(QStringLiteral("opportunity:") + opportunity.id());
        put(opportunity);
        co_return;
    }
    QCoro::Task<QList<Opportunity>> allOpportunities() override
    {
        QList<Opportunity> list = opportunities.values();
        // Sorted by the last update rather than by creation, so saving an older opportunity with a
        // later updatedAt moves it forward.
        std::stable_sort(list.begin(), list.end(),
                         [](const Opportunity& a, const Opportunity& b) { return b.updatedAt() < a.updatedAt(); });
        co_return list;
    }
    QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString sessionId) override
    {
        // When several opportunities belong to one session, the one updated last is returned.
        const QList<Opportunity> list = co_await allOpportunities();
        for (const Opportunity& opportunity : list) {
            if (opportunity.sessionId() == sessionId)
                co_return opportunity;
        }
        co_return std::nullopt;
    }

private:
    void write(const QString& entry)
    {
        // The match is on the whole entry, and the entry stays listed, so the write keeps failing
        // until the test removes it. A failed write is not logged.
        if (failing.contains(entry))
            throw qm::IoError(QStringLiteral("disk full"));
        writes.append(entry);
    }
};

// Cards by id; lookups fail until loaded is set, like the decks before init.
class CardShelf final : public CardRepository {
public:
    explicit CardShelf(QList<ThinkingCard> cards) : m_cards(std::move(cards)) {}
    bool loaded = true;

    QCoro::Task<> init() override { co_return; }
    std::optional<ThinkingCard> byId(const QString& id) const override
    {
        // An exception rather than an empty result: nullopt is kept for an id that no card has.
        // Only this lookup heeds loaded.
        if (!loaded)
            throw CardContentException(QStringLiteral("cards are not loaded"));
        for (const ThinkingCard& card : m_cards) {
            if (card.id() == id)
                return card;
        }
        return std::nullopt;
    }
    QCoro::Task<CardList> loadAllCards() override { co_return m_cards; }
    QCoro::Task<CardList> drawCards(std::optional<DeckId>, int, QSet<QString>) override { co_return {}; }
    QCoro::Task<CardList> drawSprint(Recipe) override { co_return {}; }
    // The instant is ignored and the first card is returned, so the shelf must hold at least one
    // card when this is called.
    QCoro::Task<ThinkingCard> dailyCard(qm::Instant) override { co_return m_cards.first(); }

private:
    QList<ThinkingCard> m_cards;
};

} // namespace qm::test
