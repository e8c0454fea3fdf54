#pragma once
// A small world for solo play tests: the shipped card decks, a real session
// store in a temporary folder, a fake clock, predictable UUIDs and a provider
// container with a fake scheduler. restart() ends the container and the store
// and opens new ones on the same folder, as a new run of the app would.

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "data/providers/uuid_source.h"
#include "qm/errors.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/streams.h"
#include "qm/testsupport.h"
#include "qm/time.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets failed expectations print texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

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

// Passes everything to a real store. Armed, it fails one write (after the
// given number of writes that still go through), or holds every write until
// released, as a slow disk would.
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
    QCoro::Task<std::optional<SoloSession>> byId(QString id) override { return m_inner->byId(std::move(id)); }
    QCoro::Task<QList<SoloSession>> all() override { return m_inner->all(); }
    QCoro::Task<std::optional<SoloSession>> latestActive() override { return m_inner->latestActive(); }
    QCoro::Task<> saveAnswer(Answer answer) override
    {
        co_await write();
        co_await m_inner->saveAnswer(std::move(answer));
    }
    QCoro::Task<QList<Answer>> answersFor(QString sessionId) override { return m_inner->answersFor(std::move(sessionId)); }
    QCoro::Task<> saveInsight(Insight insight) override
    {
        co_await write();
        co_await m_inner->saveInsight(std::move(insight));
    }
    QCoro::Task<QList<Insight>> insightsFor(QString sessionId) override
    {
        return m_inner->insightsFor(std::move(sessionId));
    }
    QCoro::Task<QList<Insight>> allInsights() override { return m_inner->allInsights(); }
    QCoro::Task<> saveOpportunity(Opportunity opportunity) override
    {
        co_await write();
        co_await m_inner->saveOpportunity(std::move(opportunity));
    }
    QCoro::Task<QList<Opportunity>> allOpportunities() override { return m_inner->allOpportunities(); }
    QCoro::Task<std::optional<Opportunity>> opportunityForSession(QString sessionId) override
    {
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

class SoloWorld {
public:
    // Sessions start in the morning of 7 March 2025, local time.
    SoloWorld()
        : m_clock(std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 7, 9, 0))),
          m_uuids(std::make_shared<SequenceUuidSource>())
    {
        EXPECT_TRUE(m_dir.isValid());
        start();
    }
    ~SoloWorld() { stop(); }
    SoloWorld(const SoloWorld&) = delete;
    SoloWorld& operator=(const SoloWorld&) = delete;

    // A new run: a new container, a new store on the same folder, decks loaded again.
    void restart()
    {
        stop();
        start();
    }

    qm::ProviderContainer& container() { return *m_container; }
    FlakySessionRepository& sessions() { return *m_sessions; }
    CardRepository& cards() { return *m_cards; }
    qm::FakeClock& clock() { return *m_clock; }
    SequenceUuidSource& uuids() { return *m_uuids; }
    qm::FakeScheduler& scheduler() { return m_scheduler; }

    ThinkingCard card(const QString& id) const
    {
        auto found = m_cards->byId(id);
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(ThinkingCard());
    }

    // Runs the events already posted (the container's notifications).
    static void drain()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

private:
    void start()
    {
        m_sessions = std::make_shared<FlakySessionRepository>(
            std::make_shared<SessionRepositoryImpl>(m_dir.path(), m_clock));
        // Seeded so that every run deals the same cards.
        m_cards = std::make_shared<CardRepositoryImpl>(
            std::make_shared<LocalCardDatasource>(QStringLiteral(QM_SHIPPED_ASSETS)), QRandomGenerator(20250307));
        qm::test::await(m_sessions->init());
        qm::test::await(m_cards->init());
        m_container = std::make_unique<qm::ProviderContainer>(
            std::vector<qm::Override>{
                clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(m_clock)),
                sessionRepositoryProvider.overrideWithValue(m_sessions),
                cardRepositoryProvider.overrideWithValue(m_cards),
                uuidSourceProvider.overrideWithValue(m_uuids),
            },
            &m_scheduler);
    }

    void stop()
    {
        m_container.reset();
        drain();
        m_sessions.reset();
        m_cards.reset();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<qm::FakeClock> m_clock;
    // Kept across restarts, so that new records never reuse an id.
    std::shared_ptr<SequenceUuidSource> m_uuids;
    qm::FakeScheduler m_scheduler;
    std::shared_ptr<FlakySessionRepository> m_sessions;
    std::shared_ptr<CardRepositoryImpl> m_cards;
    std::unique_ptr<qm::ProviderContainer> m_container;
};

} // namespace qm::test
