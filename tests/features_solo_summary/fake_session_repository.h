/*
 * Keeps sessions, answers, insights and opportunities in four maps keyed by id, and answers
 * queries by copying the values out, then sorting or filtering them. Each save passes through one
 * private gate that runs the hook and then logs the entry; the map changes only after that, so a
 * throwing hook leaves both the log and the map as they were. The queries for one session or for
 * the latest active one rely on the order of the sorted lists beneath them. The maps are public,
 * so a test can seed or inspect them without leaving a log entry.
 */
#pragma once
// An in-memory session store for the close-out tests: records replace each
// other by id as in the real store, every write is logged in order, and a
// write can be made to fail.

#include "domain/repositories/session_repository.h"
#include "qm/errors.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace qm::test {

class FakeSessionRepository final : public SessionRepository {
public:
    // Called before each write with its log entry ("insight:<id>",
    // "opportunity:<id>", ...); throw from it to fail the write.
    std::function<void(const QString&)> beforeWrite;
    // Every write that went through, in order.
    QStringList writes;

    // QMap iterates in key order, so records that tie in a sort below come out in id order and
    // results stay repeatable.
    QMap<QString, SoloSession> sessions;
    QMap<QString, Answer> answers;
    QMap<QString, Insight> insights;
    QMap<QString, Opportunity> opportunities;

    QCoro::Task<> init() override { co_return; }

    // Stores through save(), so it logs "session:<id>" and fails with it; an id that already
    // exists is replaced, not refused.
    QCoro::Task<SoloSession> create(SoloSession session) override
    {
        const SoloSession copy = session;
        co_await save(copy);
        co_return session;
    }
    QCoro::Task<> save(SoloSession session) override
    {
        // Must come before the insert: when the hook throws, the coroutine ends here and the old
        // record stays.
        write(QStringLiteral("session:") + session.id());
        sessions.insert(session.id(), session);
        co_return;
    }
    QCoro::Task<std::optional<SoloSession>> byId(QString id) override
    {
        if (!sessions.contains(id))
            co_return std::nullopt;
        co_return sessions.value(id);
    }
    QCoro::Task<QList<SoloSession>> all() override
    {
        QList<SoloSession> list = sessions.values();
        // Newest first, because the comparison has its operands swapped.
        std::stable_sort(list.begin(), list.end(),
                         [](const SoloSession& a, const SoloSession& b) { return b.startedAt() < a.startedAt(); });
        co_return list;
    }
    QCoro::Task<std::optional<SoloSession>> latestActive() override
    {
        // The first active session found is the latest started one only because all() sorts newest
        // first.
        const QList<SoloSession> sessionsByStart = co_await all();
        for (const SoloSession& session : sessionsByStart) {
            if (session.status() == SessionStatus::active)
                co_return session;
        }
        co_return std::nullopt;
    }

    QCoro::Task<> saveAnswer(Answer answer) override
    {
        write(QStringLiteral("answer:") + answer.id());
        answers.insert(answer.id(), answer);
        co_return;
    }
    QCoro::Task<QList<Answer>> answersFor(QString sessionId) override
    {
        QList<Answer> list;
        for (const Answer& answer : answers) {
            if (answer.sessionId() == sessionId)
                list.append(answer);
        }
        // Oldest first, the opposite of the other lists here.
        std::stable_sort(list.begin(), list.end(),
                         [](const Answer& a, const Answer& b) { return a.createdAt() < b.createdAt(); });
        co_return list;
    }

    QCoro::Task<> saveInsight(Insight insight) override
    {
        write(QStringLiteral("insight:") + insight.id());
        insights.insert(insight.id(), insight);
        co_return;
    }
    QCoro::Task<QList<Insight>> insightsFor(QString sessionId) override
    {
        QList<Insight> list;
        const QList<Insight> stored = co_await allInsights();
        for (const Insight& insight : stored) {
            if (insight.sessionId() == sessionId)
                list.append(insight);
        }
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
        opportunities.insert(opportunity.id(), opportunity);
        co_return;
    }
    QCoro::Task<QList<Opportunity>> allOpportunities() override
    {
        QList<Opportunity> list = opportunities.values();
        // Sorted by last update, not by creation.
        std::stable_sort(list.begin(), list.end(),
                         [](const Opportunity& a, const Opportunity& b) { return b.updatedAt() < a.updatedAt(); });
        co_return list;
    }
    QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString sessionId) override
    {
        // If a session has several opportunities, the most recently updated one is returned.
        const QList<Opportunity> stored = co_await allOpportunities();
        for (const Opportunity& opportunity : stored) {
            if (opportunity.sessionId() == sessionId)
                co_return opportunity;
        }
        co_return std::nullopt;
    }

private:
    void write(const QString& entry)
    {
        // Calling an empty std::function throws std::bad_function_call, so a test that sets no
        // hook needs this check.
        if (beforeWrite)
            beforeWrite(entry);
        writes.append(entry);
    }
};

} // namespace qm::test
