/*
 * Saves a session's closing bridge line into an in-memory store and reads it back through the
 * provider that screens would use. The fixture overrides the clock and the store in a container,
 * so the write goes straight to the store while the read goes through the container. The
 * parameterized cases skip the save and put records into the store by hand, to show which shapes
 * the reader accepts.
 */
#include "features/closeout/bridge_line_store.h"

#include "data/providers/local_data_providers.h"
#include "features/closeout/bridge_line.h"
#include "qm/scheduler.h"
#include "qm/testsupport.h"

#include "support/memory_store.h"
#include "summary_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qm;
using qm::test::await;
using qm::test::insight;

namespace {

const QString sid = QStringLiteral("s1");

class SessionBridgeTest : public testing::Test {
protected:
    // The provider is invalidated first, so each call reads the store as it is now and not a value
    // kept from an earlier read.
    QString stored(const QString& sessionId = sid)
    {
        m_container.invalidate(sessionBridgeProvider(sessionId));
        return await(m_container.readFuture(sessionBridgeProvider(sessionId)));
    }

    // The container is built from the members above it and must stay declared last. It is then
    // also destroyed first, while its scheduler still exists.
    std::shared_ptr<qm::FakeClock> m_clock = std::make_shared<qm::FakeClock>(test::day(3, 10, 9));
    std::shared_ptr<test::MemoryStore> m_repo = std::make_shared<test::MemoryStore>();
    qm::FakeScheduler m_scheduler;
    qm::ProviderContainer m_container{
        {clockProvider.overrideWithValue(m_clock), sessionStoreProvider.overrideWithValue(m_repo)}, &m_scheduler};
};

TEST_F(SessionBridgeTest, isThePinnedEndRecordWithTheDecksPrinciple)
{
    // The spaces around the line are trimmed before it is encoded. The whole record is compared,
    // so the order of the JSON keys, the clock's time and the pinned flag are all fixed by this
    // test.
    await(saveSessionBridge(*m_repo, DeckId::build, sid, QStringLiteral("  ใช้กับทีมบัญชีตอนปิดงบ  "), *m_clock));
    EXPECT_EQ(m_repo->insights.value(QStringLiteral("bridge_s1_end")),
              insight(QStringLiteral("bridge_s1_end"), sid, QStringLiteral("__bridge__"),
                      QStringLiteral("{\"text\":\"ใช้กับทีมบัญชีตอนปิดงบ\",\"deck\":\"build\",\"principle\":\"")
                          + deckPrinciple(DeckId::build) + QStringLiteral("\"}"),
                      test::day(3, 10, 9), true));
    EXPECT_EQ(stored(), QStringLiteral("ใช้กับทีมบัญชีตอนปิดงบ"));
}

// The record's id depends on the session alone, so a second save replaces the first even when the
// deck has changed.
TEST_F(SessionBridgeTest, savingTwiceKeepsOneRecordWithTheSecondLine)
{
    await(saveSessionBridge(*m_repo, DeckId::see, sid, QStringLiteral("first line of the bridge"), *m_clock));
    await(saveSessionBridge(*m_repo, DeckId::think, sid, QStringLiteral("second line of the bridge"), *m_clock));
    EXPECT_EQ(m_repo->insights.size(), 1);
    EXPECT_EQ(stored(), QStringLiteral("second line of the bridge"));
}

struct StoredCase {
    const char* name;
    QList<Insight> insights;
    QString expected;
};

// The fixture is already a gtest Test, so only the parameter interface is added to it.
class SessionBridgeProviderTest : public SessionBridgeTest, public testing::WithParamInterface<StoredCase> {};

TEST_P(SessionBridgeProviderTest, readsOnlyTheSessionEndRecord)
{
    // Each record is stored under its own id, as a save would leave it.
    for (const Insight& record : GetParam().insights)
        m_repo->insights.insert(record.id(), record);
    EXPECT_EQ(stored(), GetParam().expected) << GetParam().name;
}

// Only the id ending in _end for the asked session is read. Text that isn't JSON is taken as the
// line and trimmed, while an object without a text gives an empty line and not its raw JSON.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionBridgeProviderTest,
    testing::Values(
        StoredCase{"nothing stored", {}, QString()},
        StoredCase{"only a per-card bridge",
                   {insight("bridge_s1_see_01", "s1", "__bridge__", "{\"text\":\"per card line\"}", test::day(3, 1))},
                   QString()},
        StoredCase{"a plain-text record is the line itself",
                   {insight("bridge_s1_end", "s1", "__bridge__", "  carried over as text ", test::day(3, 1))},
                   QStringLiteral("carried over as text")},
        StoredCase{"an object without a line", {insight("bridge_s1_end", "s1", "__bridge__", "{}", test::day(3, 1))},
                   QString()},
        StoredCase{"another session's end record",
                   {insight("bridge_s2_end", "s2", "__bridge__", "{\"text\":\"not ours\"}", test::day(3, 1))},
                   QString()}));

} // namespace
