// The local store's writes on their stream: each committed write once, with
// its kind, its session and (for an insight) its card id; a failed write not
// at all; the writer goes on only after the listeners had its write.

#include "data/local/announcing_session_repository.h"
#include "support/memory_store.h"

#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace {

const qm::Instant kAt = qm::Instant::local(2025, 3, 7, 9, 0);

// Sets the announcing repository over an in-memory store, with a listener that collects what the
// stream delivers. Members are built in the order written, so the store and the stream come before
// the repository that takes them.
class AnnouncingSessionRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<LocalWrites> writes = std::make_shared<LocalWrites>();
    AnnouncingSessionRepository repository{store, writes};
    QList<LocalWrite> heard;
    // Declared last and so destroyed first, before the list its listener appends to.
    qm::Subscription listening = writes->stream().listen([this](const LocalWrite& write) { heard.append(write); });
};

TEST_F(AnnouncingSessionRepositoryTest, eachCommittedWriteIsHeardOnce_withItsKindSessionAndRecord)
{
    await(repository.create(session(QStringLiteral("s1"), kAt)));
    // Creating and saving the same session are two writes of one kind, so the stream carries two
    // equal entries and must not merge them.
    await(repository.save(session(QStringLiteral("s1"), kAt)));
    await(repository.saveAnswer(answer(QStringLiteral("s1"), QStringLiteral("see_01"), QStringLiteral("a"), kAt)));
    await(repository.saveInsight(insight(QStringLiteral("n1"), QStringLiteral("s1"), QStringLiteral("__next_action__"),
                                         QStringLiteral("{}"), kAt)));
    await(repository.saveOpportunity(Opportunity({.id = QStringLiteral("o1"), .sessionId = QStringLiteral("s2")})));
    // The last field is filled only for the insight, and with its card id, not its own id n1. The
    // opportunity belongs to s2, which shows that the session is taken from each record.
    const QList<LocalWrite> expected{
        {LocalWriteKind::session, QStringLiteral("s1"), QString()},
        {LocalWriteKind::session, QStringLiteral("s1"), QString()},
        {LocalWriteKind::answer, QStringLiteral("s1"), QString()},
        {LocalWriteKind::insight, QStringLiteral("s1"), QStringLiteral("__next_action__")},
        {LocalWriteKind::opportunity, QStringLiteral("s2"), QString()},
    };
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(store->writes.size(), 5);
}

TEST_F(AnnouncingSessionRepositoryTest, aFailedWriteThrowsAsBefore_andIsNotHeard)
{
    // Makes the store refuse this one insight, named by its kind and id.
    store->failing << QStringLiteral("insight:n1");
    EXPECT_THROW(await(repository.saveInsight(insight(QStringLiteral("n1"), QStringLiteral("s1"), QStringLiteral("c"),
                                                      QStringLiteral("t"), kAt))),
                 qm::IoError);
    // Runs the pending events first, so that a late announcement would also be caught.
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(AnnouncingSessionRepositoryTest, theWriterGoesOnOnlyOnceTheListenersHadItsWrite)
{
    // Minus one means the writer hasn't resumed. Zero would mean it resumed before the listener
    // had the write, and the test would fail.
    int heardWhenResumed = -1;
    // The references are parameters, not captures: the lambda object is gone after this statement,
    // while the coroutine may still be suspended and keeps its parameters in its frame.
    [](AnnouncingSessionRepository& repository, const QList<LocalWrite>& heard, int& seen) -> QCoro::Task<> {
        co_await repository.save(session(QStringLiteral("s1"), kAt));
        seen = int(heard.size());
    }(repository, heard, heardWhenResumed);
    ASSERT_TRUE(runUntil([&] { return heardWhenResumed >= 0; }));
    EXPECT_EQ(heardWhenResumed, 1);
}

TEST(LocalWritesWithoutListeners, aWriteGoesThroughAtOnce)
{
    auto store = std::make_shared<MemoryStore>();
    AnnouncingSessionRepository repository(store, std::make_shared<LocalWrites>());
    bool done = false;
    [](AnnouncingSessionRepository& repository, bool& done) -> QCoro::Task<> {
        co_await repository.save(session(QStringLiteral("s1"), kAt));
        done = true;
    }(repository, done);
    // Checked without running the event loop, so the save must have finished inside the call: with
    // nobody listening there is nothing to wait for.
    EXPECT_TRUE(done);
}

} // namespace
} // namespace qm::test
