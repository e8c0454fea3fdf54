#pragma once
// A small world for solo play tests: the shipped card decks, a real session
// store in a temporary folder, a fake clock, predictable UUIDs and a provider
// container with a fake scheduler. restart() ends the container and the store
// and opens new ones on the same folder, as a new run of the app would.

#include "data/local/card_repository_impl.h"
#include "data/local/local_card_datasource.h"
#include "data/local/session_repository_impl.h"
#include "data/providers/local_data_providers.h"
#include "qm/scheduler.h"
#include "qm/state.h"
#include "qm/testsupport.h"
#include "qm/time.h"
#include "support/store_fakes.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qm::test {

class SoloWorld {
public:
    // Sessions start in the morning of 7 March 2025, local time. The extra
    // overrides join the world's own.
    explicit SoloWorld(std::vector<qm::Override> extra = {})
        : m_clock(std::make_shared<qm::FakeClock>(qm::Instant::local(2025, 3, 7, 9, 0))),
          m_uuids(std::make_shared<SequenceUuidSource>()),
          m_extra(std::move(extra))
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
        std::vector<qm::Override> overrides{
            clockProvider.overrideWithValue(std::shared_ptr<const qm::Clock>(m_clock)),
            sessionStoreProvider.overrideWithValue(m_sessions),
            cardRepositoryProvider.overrideWithValue(m_cards),
            uuidSourceProvider.overrideWithValue(m_uuids),
        };
        overrides.insert(overrides.end(), m_extra.begin(), m_extra.end());
        m_container = std::make_unique<qm::ProviderContainer>(std::move(overrides), &m_scheduler);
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
    std::vector<qm::Override> m_extra;
    qm::FakeScheduler m_scheduler;
    std::shared_ptr<FlakySessionRepository> m_sessions;
    std::shared_ptr<CardRepositoryImpl> m_cards;
    std::unique_ptr<qm::ProviderContainer> m_container;
};

} // namespace qm::test
