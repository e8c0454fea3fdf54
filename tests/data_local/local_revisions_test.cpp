// The local store's revisions: which revisions a committed write moves on, a
// refresh moving on all but the one-record ones, a cached read reading again
// when its revision moves, and the store refusing a provider's read that no
// revision follows.

#include "data/providers/local_data_providers.h"
#include "domain/models/reserved_insight.h"
#include "support/memory_store.h"

#include "qm/errors.h"
#include "qm/state.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

namespace qm::test {
namespace local_revisions_test {

const qm::Instant kAt = qm::Instant::local(2025, 3, 7, 9, 0);
const QString kGrowth = ReservedInsight::growthMarker;

TEST(LocalRevisions, aWriteMovesOnTheRevisionsItCountsInAndARefreshAllButOneRecordOnes)
{
    LocalWrites writes;
    // A write counts for its kind and for its session. With a reserved marker it also counts for
    // that record, both across sessions and within the session, so this one moves four revisions.
    qm::test::await(writes.announce({LocalWriteKind::insight, QStringLiteral("s1"), kGrowth}));
    qm::test::await(writes.announce({LocalWriteKind::insight, QStringLiteral("s1"), QStringLiteral("see_01")}));
    // Without a record only two revisions move: that of all answers and that of the answers of s2.
    qm::test::await(writes.announce({LocalWriteKind::answer, QStringLiteral("s2"), QString()}));
    struct Case {
        LocalRevision revision;
        quint64 count;
    };
    // The first two writes share kind and session, so the insight revisions for the kind and for
    // s1 stand at 2, while those naming the growth record stand at 1. A revision that no write
    // touched reads 0.
    const std::vector<Case> cases{
        {{LocalWriteKind::insight}, 2},
        {{LocalWriteKind::insight, QStringLiteral("s1")}, 2},
        {{LocalWriteKind::insight, QStringLiteral("s2")}, 0},
        {{LocalWriteKind::insight, {}, kGrowth}, 1},
        {{LocalWriteKind::insight, QStringLiteral("s1"), kGrowth}, 1},
        {{LocalWriteKind::insight, QStringLiteral("s2"), kGrowth}, 0},
        // A note's card has no revision of its own.
        {{LocalWriteKind::insight, {}, QStringLiteral("see_01")}, 0},
        {{LocalWriteKind::answer}, 1},
        {{LocalWriteKind::answer, QStringLiteral("s2")}, 1},
        {{LocalWriteKind::session}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writes.revision(c.revision), c.count) << c.revision.sessionId.toStdString() << " "
                                                        << c.revision.record.toStdString();
    // A refresh adds one even where nothing was written: sessions go from 0 to 1 and insights from
    // 2 to 3, while the growth record stays at 1.
    writes.refresh();
    for (const Case& c : cases)
        EXPECT_EQ(writes.revision(c.revision), c.count + (c.revision.record.isEmpty() ? 1 : 0));
}

// Each reads the sessions of the store; only the first follows them.
int followingReads = 0;
const qm::FutureProvider<int> followingProvider(
    [](qm::Ref& ref) -> QCoro::Task<int> {
        // The watch is set before the store is read, because the store checks at the read whether
        // the provider follows the records it asks for.
        ref.watch(localRevisionProvider({LocalWriteKind::session}));
        co_await ref.watch(sessionRepositoryProvider)->all();
        // Returns how often the body has run and not how many sessions there are, so an unchanged
        // number means the cached value was given.
        co_return ++followingReads;
    },
    {.name = "followingProvider"});

const qm::FutureProvider<int> unfollowingProvider(
    [](qm::Ref& ref) -> QCoro::Task<int> {
        // No revision is watched, so the read is refused and no value is returned.
        co_return static_cast<int>((co_await ref.watch(sessionRepositoryProvider)->all()).size());
    },
    {.name = "unfollowingProvider"});

// Watches another session's revision, then reads after awaiting a provider.
const qm::FutureProvider<int> wrongSessionProvider(
    [](qm::Ref& ref) -> QCoro::Task<int> {
        // Awaiting here can suspend the coroutine before the store is read. The refusal must still
        // name this provider and not the awaited one.
        co_await ref.watchFuture(followingProvider);
        // The kind matches the read below but the session does not: s2 is watched and s1 is read,
        // which is refused.
        ref.watch(localRevisionProvider({LocalWriteKind::answer, QStringLiteral("s2")}));
        co_return static_cast<int>((co_await ref.watch(sessionRepositoryProvider)->answersFor(QStringLiteral("s1"))).size());
    },
    {.name = "wrongSessionProvider"});

// Follows one reserved record, reading the answers as they stood then.
const qm::FutureProvider<int> recordFollowerProvider(
    [](qm::Ref& ref) -> QCoro::Task<int> {
        ref.watch(localRevisionProvider({LocalWriteKind::insight, {}, ReservedInsight::recallMarker}));
        // No answer revision is watched here, yet the table below expects this read to go through.
        co_return static_cast<int>((co_await ref.watch(sessionRepositoryProvider)->answersForSessions({})).size());
    },
    {.name = "recordFollowerProvider"});

class LocalRevisionsInTheContainer : public ::testing::Test {
protected:
    // The counter is a global and outlives the container, so it is reset for the first read of
    // each test to give 1.
    void SetUp() override { followingReads = 0; }

    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    qm::FakeScheduler scheduler;
    // Replacing only the store leaves the container's own repository on top of it, and that
    // repository turns writes into revisions.
    qm::ProviderContainer container{{sessionStoreProvider.overrideWithValue(store)}, &scheduler};
};

TEST_F(LocalRevisionsInTheContainer, aCachedReadReadsAgainOnlyWhenItsRevisionMovesOn)
{
    // Writes go through this repository and not straight to store, since a write made beneath it
    // would move no revision.
    const std::shared_ptr<SessionRepository> repository = container.read(sessionRepositoryProvider);
    EXPECT_EQ(qm::test::await(container.readFuture(followingProvider)), 1);
    // An answer does not move the session revision, so the read after it still gives 1. The
    // session saved next does move it and gives 2.
    qm::test::await(repository->saveAnswer(answer(QStringLiteral("s1"), QStringLiteral("see_01"), QStringLiteral("a"), kAt)));
    EXPECT_EQ(qm::test::await(container.readFuture(followingProvider)), 1);
    qm::test::await(repository->save(session(QStringLiteral("s1"), kAt)));
    EXPECT_EQ(qm::test::await(container.readFuture(followingProvider)), 2);
    // A failed write moves nothing.
    store->failing.append(QStringLiteral("session:s2"));
    // The store refuses this save, and only a committed write is announced, so the cached 2
    // stands.
    EXPECT_ANY_THROW(qm::test::await(repository->save(session(QStringLiteral("s2"), kAt))));
    EXPECT_EQ(qm::test::await(container.readFuture(followingProvider)), 2);
    // Moves the session revision without any write, so the provider runs a third time.
    refreshStoreReads(container);
    EXPECT_EQ(qm::test::await(container.readFuture(followingProvider)), 3);
}

TEST_F(LocalRevisionsInTheContainer, aProviderThatReadsTheStoreWithoutFollowingItIsRefused)
{
    struct Case {
        const qm::FutureProvider<int>* provider;
        QString refusal; // empty: the read goes through
    };
    const std::vector<Case> cases{
        {&unfollowingProvider,
         QStringLiteral("unfollowingProvider read the store's session records without watching their revision")},
        {&wrongSessionProvider,
         QStringLiteral("wrongSessionProvider read the store's answer records without watching their revision")},
        {&recordFollowerProvider, QString()},
        {&followingProvider, QString()},
    };
    for (const Case& c : cases) {
        // Both outcomes are checked: a read that returns must have no refusal text, and a
        // StateError must carry exactly the expected one.
        try {
            qm::test::await(container.readFuture(*c.provider));
            EXPECT_TRUE(c.refusal.isEmpty()) << c.refusal.toStdString();
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), c.refusal);
        }
    }
    // Outside a provider's build (an action, a view) nothing caches the read.
    EXPECT_NO_THROW(qm::test::await(container.read(sessionRepositoryProvider)->all()));
}

} // namespace local_revisions_test
} // namespace qm::test
