#pragma once
// Fakes at the edge of the session store, shared by the tests of every layer
// above it: predictable UUIDs and a store wrapper that counts reads and can fail or hold writes.

#include "data/providers/uuid_source.h"
#include "domain/repositories/session_repository.h"
#include "qm/errors.h"
#include "qm/streams.h"
#include "qm/testsupport.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace qm::test {

// "00000000-0000-4000-8000-000000000001", "...002", ...: version-4 shaped.
class SequenceUuidSource final : public UuidSource {
public:
    QString next() override
    {
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_count, 12, 10, QLatin1Char('0'));
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// Passes everything to a real store, counting the reads. Armed, it fails one
// write (after the given number of writes that still go through), or holds
// every write until released, as a slow disk would.
class FlakySessionRepository final : public SessionRepository {
public:
    explicit FlakySessionRepository(std::shared_ptr<SessionRepository> inner) : m_inner(std::move(inner)) {}

    void failWrite(int afterWrites = 0) { m_failIn = afterWrites; }
    void holdWrites() { m_held = true; }
    void releaseWrites()
    {
        m_held = false;
        m_release.add(0);
    }
    // Writes asked for so far, failed and held ones included.
    int writes() const { return m_writes; }
    // Reads asked for so far, by "byId <id>", "all", "latestActive",
    // "answersFor <id>", "insightsFor <id>", "allInsights", "allOpportunities"
    // and "opportunityForSession <id>".
    QHash<QString, int> reads;

    QCoro::Task<> init() override { return m_inner->init(); }
    QCoro::Task<SoloSession> create(SoloSession session) override
    {
        co_await write();
        co_return co_await m_inner->create(std::move(session));
    }
    QCoro::Task<> save(SoloSession session) override
    {
        co_await write();
        co_await m_inner->save(std::move(session));
    }
    QCoro::Task<std::optional<SoloSession>> byId(QString id) override
    {
        ++reads[QStringLiteral("byId ") + id];
        return m_inner->byId(std::move(id));
    }
    QCoro::Task<QList<SoloSession>> all() override
    {
        ++reads[QStringLiteral("all")];
        return m_inner->all();
    }
    QCoro::Task<std::optional<SoloSession>> latestActive() override
    {
        ++reads[QStringLiteral("latestActive")];
        return m_inner->latestActive();
    }
    QCoro::Task<> saveAnswer(Answer answer) override
    {
        co_await write();
        co_await m_inner->saveAnswer(std::move(answer));
    }
    QCoro::Task<QList<Answer>> answersFor(QString sessionId) override
    {
        ++reads[QStringLiteral("answersFor ") + sessionId];
        return m_inner->answersFor(std::move(sessionId));
    }
    QCoro::Task<> saveInsight(Insight insight) override
    {
        co_await write();
        co_await m_inner->saveInsight(std::move(insight));
    }
    QCoro::Task<QList<Insight>> insightsFor(QString sessionId) override
    {
        ++reads[QStringLiteral("insightsFor ") + sessionId];
        return m_inner->insightsFor(std::move(sessionId));
    }
    QCoro::Task<QList<Insight>> allInsights() override
    {
        ++reads[QStringLiteral("allInsights")];
        return m_inner->allInsights();
    }
    QCoro::Task<> saveOpportunity(Opportunity opportunity) override
    {
        co_await write();
        co_await m_inner->saveOpportunity(std::move(opportunity));
    }
    QCoro::Task<QList<Opportunity>> allOpportunities() override
    {
        ++reads[QStringLiteral("allOpportunities")];
        return m_inner->allOpportunities();
    }
    QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString sessionId) override
    {
        ++reads[QStringLiteral("opportunityForSession ") + sessionId];
        return m_inner->opportunityForSession(std::move(sessionId));
    }

private:
    QCoro::Task<> write()
    {
        ++m_writes;
        if (m_failIn && (*m_failIn)-- == 0) {
            m_failIn.reset();
            throw qm::IoError(QStringLiteral("disk full"));
        }
        if (m_held)
            co_await qm::firstOf(m_release.stream());
    }

    std::shared_ptr<SessionRepository> m_inner;
    std::optional<int> m_failIn;
    bool m_held = false;
    qm::StreamController<int> m_release{qm::StreamMode::Broadcast};
    int m_writes = 0;
};

} // namespace qm::test
