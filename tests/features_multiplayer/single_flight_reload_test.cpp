// The single-flight reload behind the team engine and the team canvas: one
// reload at a time, exactly one more for whatever was asked meanwhile, each
// caller served by a reload that began after it asked, a reset that lets the
// waiting go, and failures that end a reload for its waiters too.

#include "features/multiplayer/engine/single_flight_reload.h"

#include "qm/errors.h"
#include "qm/streams.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::test {
namespace single_flight_reload_test {

// The server side of the reloads: each reads the version when it begins and
// publishes it when the test lets it finish.
struct Server {
    int version = 0;
    std::vector<int> readAt;
    int published = -1;
    int waiting = 0;
    bool failing = false;
    qm::StreamController<bool> gate{qm::StreamMode::Broadcast};

    void release() { gate.add(true); }
    int reloads() const { return static_cast<int>(readAt.size()); }
};

QCoro::Task<> reloadFrom(Server& server)
{
    const int read = server.version;
    server.readAt.push_back(read);
    ++server.waiting;
    qm::Stream<bool> opened = server.gate.stream();
    co_await qm::firstOf(std::move(opened));
    --server.waiting;
    if (server.failing)
        throw qm::IoError(QStringLiteral("the server refused the reload"));
    server.published = read;
}

// One caller of run(): when it returned, the version it found published.
struct Caller {
    bool done = false;
    bool failed = false;
    int saw = -1;
};

QCoro::Task<> ask(SingleFlightReload& reloads, Server& server, Caller& caller)
{
    try {
        co_await reloads.run();
    } catch (const qm::IoError&) {
        caller.failed = true;
    }
    caller.saw = server.published;
    caller.done = true;
}

class Reloads : public ::testing::Test {
protected:
    // Releases the reloads now waiting and runs until `settled` holds.
    void releaseUntil(const std::function<bool()>& settled)
    {
        server.release();
        ASSERT_TRUE(qm::test::runUntil(settled));
    }

    Server server;
    SingleFlightReload reloads{[this] { return reloadFrom(server); }};
    std::vector<QCoro::Task<>> calls;
};

TEST_F(Reloads, callsDuringAReload_getExactlyOneMoreAfterIt_andEachSeesWhatWasThereWhenItAsked)
{
    Caller first;
    calls.push_back(ask(reloads, server, first));
    ASSERT_EQ(server.reloads(), 1);
    EXPECT_TRUE(reloads.isRunning());
    // Changes after the running reload read the server, each with its own ask.
    Caller second;
    Caller third;
    server.version = 1;
    calls.push_back(ask(reloads, server, second));
    server.version = 2;
    calls.push_back(ask(reloads, server, third));
    EXPECT_EQ(server.reloads(), 1) << "a reload ran beside the running one";

    releaseUntil([&] { return server.waiting == 1 && server.reloads() == 2; });
    EXPECT_EQ(server.published, 0);
    // The running reload read neither change: its end serves neither caller
    // (and the call that ran it runs the repeat too).
    EXPECT_FALSE(second.done);
    EXPECT_FALSE(third.done);
    EXPECT_FALSE(first.done);
    EXPECT_EQ(server.readAt, (std::vector<int>{0, 2}));

    releaseUntil([&] { return first.done && second.done && third.done; });
    EXPECT_EQ(first.saw, 2);
    EXPECT_EQ(second.saw, 2);
    EXPECT_EQ(third.saw, 2);
    EXPECT_EQ(server.reloads(), 2);
    EXPECT_FALSE(reloads.isRunning());

    // Nothing runs now: the next ask starts a reload of its own at once.
    Caller later;
    calls.push_back(ask(reloads, server, later));
    EXPECT_EQ(server.reloads(), 3);
    releaseUntil([&] { return later.done; });
    EXPECT_FALSE(later.failed);
}

TEST_F(Reloads, reset_letsTheWaitingGo_endsTheOldFlight_andTheNextAskStartsAtOnce)
{
    Caller stale;
    Caller joined;
    calls.push_back(ask(reloads, server, stale));
    calls.push_back(ask(reloads, server, joined));
    reloads.reset();
    ASSERT_TRUE(qm::test::runUntil([&] { return joined.done; }));
    EXPECT_FALSE(stale.done) << "the reload it runs is still out";
    EXPECT_FALSE(reloads.isRunning());

    Caller fresh;
    calls.push_back(ask(reloads, server, fresh));
    EXPECT_EQ(server.reloads(), 2) << "the new flight waited for the old one";
    releaseUntil([&] { return stale.done && fresh.done; });
    // The old flight ran no repeat for the call it let go.
    EXPECT_EQ(server.reloads(), 2);
    EXPECT_EQ(server.waiting, 0);
}

TEST_F(Reloads, aFailedReload_endsForItsWaiters_andItsFailureGoesToTheCallThatRanIt)
{
    server.failing = true;
    Caller runner;
    Caller joined;
    calls.push_back(ask(reloads, server, runner));
    calls.push_back(ask(reloads, server, joined));
    releaseUntil([&] { return server.waiting == 1 && server.reloads() == 2; });
    EXPECT_FALSE(runner.done) << "the runner returned before its repeat";
    releaseUntil([&] { return runner.done && joined.done; });
    EXPECT_TRUE(runner.failed);
    EXPECT_FALSE(joined.failed);
    EXPECT_FALSE(reloads.isRunning());

    // The flight goes on after a failure.
    server.failing = false;
    Caller after;
    calls.push_back(ask(reloads, server, after));
    releaseUntil([&] { return after.done; });
    EXPECT_FALSE(after.failed);
    EXPECT_EQ(server.reloads(), 3);
}

} // namespace single_flight_reload_test
} // namespace qm::test
