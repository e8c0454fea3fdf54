/*
 * Checks how providers rerun after a failure, with time driven by a FakeScheduler so that no test
 * really waits. The first three tests loop over a table of provider kinds; each row wraps the
 * test's own "attempt" function in a provider, and a Probe then starts it and reads it as text.
 * The later tests build providers by hand for invalidation, disposal, streams and providers that
 * depend on others. Two clocks matter throughout: drain() lets Qt events through, while advance()
 * or runNext() fires retry timers, so a test usually has to alternate them.
 */
#include "state_test_support.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace std::chrono_literals;
using qm::statetest::describe;
using qm::statetest::drain;
using qm::statetest::Gate;
using qm::statetest::ioError;
using std::chrono::milliseconds;

namespace {

// Runs fake time forward timer by timer, letting queued events through in
// between, until nothing is pending.
void runAllTimers(qm::FakeScheduler& scheduler)
{
    // A first attempt may still be waiting in the event loop, and then no timer exists yet.
    // Without this drain the loop below could stop before the first retry was scheduled.
    drain();
    while (scheduler.runNext())
        drain();
}

// A vector copy, so that it compares directly with what requestedDelays() returns.
const std::vector<milliseconds> policy(qm::retryDelays.begin(), qm::retryDelays.end());

// One provider of each kind whose every attempt calls `attempt` (which may
// throw), read back as text: "data 1", "loading+error", "error".
struct Probe {
    // The caller must keep the returned subscription, since destroying it cancels the listening.
    std::function<qm::Subscription(qm::ProviderContainer&)> listen;
    std::function<std::string(qm::ProviderContainer&)> state;
};

// Hides the provider's type behind two functions, so that providers of different types fit in one
// table. Both closures hold a copy of the same handle, and the tests rely on state() reading what
// listen() started.
template <typename P>
Probe probeOf(P provider)
{
    return {[provider](qm::ProviderContainer& container) {
                return container.listen(provider, [](const auto&) {}, [](std::exception_ptr) {});
            },
            [provider](qm::ProviderContainer& container) {
                // Awaitable handles read as an AsyncValue, which describe() turns into text; the
                // others return the bare value or throw. The choice has to be made at compile time
                // because describe() does not accept a plain int.
                if constexpr (qm::detail::AwaitableHandle<P>) {
                    return describe(container.read(provider));
                } else {
                    try {
                        return "data " + std::to_string(container.read(provider));
                    } catch (const qm::Error&) {
                        // A failed synchronous provider shows its failure by throwing from read().
                        // This branch therefore yields "error" whether or not a retry is pending.
                        return std::string("error");
                    }
                }
            }};
}

class AttemptingNotifier : public qm::Notifier<int> {
public:
    explicit AttemptingNotifier(std::function<void()> attempt) : m_attempt(std::move(attempt)) {}
    int build(qm::Ref&) override
    {
        // A throw here leaves build() directly, so the value 1 is reached only by an attempt that
        // succeeds.
        m_attempt();
        return 1;
    }

private:
    std::function<void()> m_attempt;
};

class AttemptingAsyncNotifier : public qm::AsyncNotifier<int> {
public:
    explicit AttemptingAsyncNotifier(std::function<void()> attempt) : m_attempt(std::move(attempt)) {}
    QCoro::Task<int> build(qm::Ref&) override
    {
        // Being inside a coroutine, a throw here ends up in the returned task instead of leaving
        // build() itself.
        m_attempt();
        co_return 1;
    }

private:
    std::function<void()> m_attempt;
};

struct KindCase {
    const char* kind;
    // Decides the text expected while a retry is pending: "loading+error" when true, "error" when
    // false.
    bool async; // reads as an AsyncValue
    // Makes a new provider on each call, so runs in the loops share no provider.
    std::function<Probe(std::function<void()>)> make;
};

const std::vector<KindCase>& kinds()
{
    static const std::vector<KindCase> cases = {
        {"plain", false,
         [](std::function<void()> attempt) {
             return probeOf(qm::Provider<int>([attempt](qm::Ref&) {
                 attempt();
                 return 1;
             }));
         }},
        {"future", true,
         [](std::function<void()> attempt) {
             return probeOf(qm::FutureProvider<int>([attempt](qm::Ref&) -> QCoro::Task<int> {
                 // Puts the attempt behind a real suspension, so the failure arrives from the
                 // event loop and not during the build.
                 co_await qm::statetest::eventLoopHop();
                 attempt();
                 co_return 1;
             }));
         }},
        {"stream", true,
         [](std::function<void()> attempt) {
             return probeOf(qm::StreamProvider<int>([attempt](qm::Ref& ref) {
                 // The default single-listener stream buffers events until its listener arrives,
                 // so adding one before the stream is returned loses nothing.
                 auto controller = std::make_shared<qm::StreamController<int>>();
                 try {
                     attempt();
                     controller->add(1);
                 } catch (...) {
                     // Here the failure travels as an error event on the stream; the build
                     // function itself returns normally.
                     controller->addError(std::current_exception());
                 }
                 // The callback is empty because its capture is what counts: it keeps the
                 // controller alive after this function returns. Otherwise the controller's
                 // destructor would close the stream at once.
                 ref.onDispose([controller] {});
                 return controller->stream();
             }));
         }},
        {"notifier", false,
         [](std::function<void()> attempt) {
             return probeOf(qm::NotifierProvider<AttemptingNotifier>(
                 [attempt] { return std::make_shared<AttemptingNotifier>(attempt); }));
         }},
        {"async notifier", true,
         [](std::function<void()> attempt) {
             return probeOf(qm::AsyncNotifierProvider<AttemptingAsyncNotifier>(
                 [attempt] { return std::make_shared<AttemptingAsyncNotifier>(attempt); }));
         }},
    };
    return cases;
}

// Follows a provider that never succeeds through its whole schedule. The first failure asks for
// 200ms, and once the tenth retry has failed too, no timer is left and the state settles on
// "error" for each kind.
TEST(Retry, failureIsRunAgainOnTheFixedScheduleThenReadsAsFailed)
{
    for (const auto& c : kinds()) {
        // Declared before the container, which is given its address, so that the container is
        // destroyed first.
        qm::FakeScheduler scheduler;
        int attempts = 0;
        Probe probe = c.make([&] {
            ++attempts;
            throw qm::IoError("disk unreadable");
        });
        qm::ProviderContainer container({}, &scheduler);
        auto subscription = probe.listen(container);
        drain();
        EXPECT_EQ(attempts, 1) << c.kind;
        EXPECT_EQ(scheduler.pendingDelays(), std::vector<milliseconds>{200ms}) << c.kind;
        // While a retry is pending the provider reads as loading and carries the failure.
        EXPECT_EQ(probe.state(container), c.async ? "loading+error" : "error") << c.kind;

        runAllTimers(scheduler);
        EXPECT_EQ(attempts, 11) << c.kind << ": the first attempt and 10 retries";
        EXPECT_EQ(scheduler.requestedDelays(), policy) << c.kind;
        // The sum of the ten delays. Attempts themselves take no fake time, so the clock stands
        // exactly where the last timer fired.
        EXPECT_EQ(scheduler.now(), 38200ms) << c.kind;
        EXPECT_EQ(probe.state(container), "error") << c.kind;
    }
}

TEST(Retry, programmingErrorIsNeverRetried)
{
    // Stored as exception_ptr so that one loop can rethrow different types; rethrowing keeps the
    // concrete type.
    const std::vector<std::exception_ptr> errors = {
        std::make_exception_ptr(qm::StateError("box not open")),
        std::make_exception_ptr(qm::ArgumentError("bad id")),
        std::make_exception_ptr(qm::TypeError("not an object")),
    };
    for (const auto& c : kinds()) {
        for (const auto& error : errors) {
            qm::FakeScheduler scheduler;
            int attempts = 0;
            Probe probe = c.make([&] {
                ++attempts;
                std::rethrow_exception(error);
            });
            qm::ProviderContainer container({}, &scheduler);
            auto subscription = probe.listen(container);
            runAllTimers(scheduler);
            EXPECT_EQ(attempts, 1) << c.kind << " " << qm::errorText(error).toStdString();
            // Looks at the delays ever requested, not just those pending, so a timer that was set
            // and has already fired would show up too.
            EXPECT_TRUE(scheduler.requestedDelays().empty()) << c.kind;
            EXPECT_EQ(probe.state(container), "error") << c.kind;
        }
    }
}

TEST(Retry, retryThatSucceedsDeliversTheValue)
{
    for (const auto& c : kinds()) {
        qm::FakeScheduler scheduler;
        int attempts = 0;
        Probe probe = c.make([&] {
            // Attempts 1 and 2 throw and attempt 3 returns, which uses up the delays 200ms and
            // 400ms. The final "data 1" has no "+error", so success also clears the carried
            // failure.
            if (++attempts <= 2)
                throw qm::DecodeError("session is not JSON");
        });
        qm::ProviderContainer container({}, &scheduler);
        auto subscription = probe.listen(container);
        runAllTimers(scheduler);
        EXPECT_EQ(attempts, 3) << c.kind;
        EXPECT_EQ(scheduler.requestedDelays(), (std::vector<milliseconds>{200ms, 400ms})) << c.kind;
        EXPECT_EQ(probe.state(container), "data 1") << c.kind;
    }
}

TEST(Retry, listenerSeesTheFailureCarriedWhileLoading)
{
    qm::FakeScheduler scheduler;
    int attempts = 0;
    qm::FutureProvider<int> flaky([&](qm::Ref&) -> QCoro::Task<int> {
        co_await qm::statetest::eventLoopHop();
        if (++attempts == 1)
            throw qm::IoError("offline");
        co_return 5;
    });
    qm::ProviderContainer container({}, &scheduler);
    std::vector<std::string> seen;
    auto subscription = container.listen(flaky, [&](const qm::AsyncValue<int>& state) { seen.push_back(describe(state)); });
    runAllTimers(scheduler);
    // The listener hears of the failure once, already marked as loading. No bare "error" appears
    // in between, and the initial loading state is not reported.
    EXPECT_EQ(seen, (std::vector<std::string>{"loading+error", "data 5"}));
}

TEST(Retry, invalidationCancelsAPendingRetryAndStartsTheScheduleAgain)
{
    qm::FakeScheduler scheduler;
    int attempts = 0;
    qm::FutureProvider<int> failing([&](qm::Ref&) -> QCoro::Task<int> {
        ++attempts;
        throw qm::IoError("offline");
        // Never reached, but its co_return makes the lambda a coroutine. Without it the throw
        // would leave the call directly instead of being stored in the task.
        co_return 0;
    });
    qm::ProviderContainer container({}, &scheduler);
    auto subscription = container.listen(failing, [](const qm::AsyncValue<int>&) {});
    drain();
    // Each advance equals the pending delay, so it fires one retry: attempt 2 after 200ms, attempt
    // 3 after another 400ms, which leaves 800ms pending.
    scheduler.advance(200ms);
    drain();
    scheduler.advance(400ms);
    drain();
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(scheduler.pendingDelays(), std::vector<milliseconds>{800ms});
    container.invalidate(failing);
    // Checked before the next drain, so the cancellation must happen inside invalidate() itself.
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "the pending retry is cancelled";
    drain();
    EXPECT_EQ(attempts, 4);
    // Back to 200ms, where a continued schedule would have asked for a longer delay than the
    // pending 800ms.
    EXPECT_EQ(scheduler.pendingDelays(), std::vector<milliseconds>{200ms}) << "a fresh schedule";
}

TEST(Retry, disposalCancelsAPendingRetry)
{
    qm::FakeScheduler scheduler;
    int attempts = 0;
    qm::FutureProvider<int> failing(
        [&](qm::Ref&) -> QCoro::Task<int> {
            ++attempts;
            throw qm::IoError("offline");
            co_return 0;
        },
        {.autoDispose = true});
    {
        // The inner scope ends the container while the scheduler lives on, so its timers can still
        // be counted afterwards.
        qm::ProviderContainer container({}, &scheduler);
        auto subscription = container.listen(failing, [](const qm::AsyncValue<int>&) {});
        drain();
        EXPECT_EQ(scheduler.pendingCount(), 1u);
        subscription.cancel();
        drain();
        EXPECT_FALSE(container.exists(failing));
        EXPECT_EQ(scheduler.pendingCount(), 0u) << "gone with the auto-dispose provider";

        // Listening again builds the disposed provider anew. This is the second attempt, and its
        // pending retry is the one the container has to cancel.
        auto again = container.listen(failing, [](const qm::AsyncValue<int>&) {});
        drain();
        EXPECT_EQ(scheduler.pendingCount(), 1u);
    }
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "gone with the container";
    // Longer than the full 38.2 seconds of retries, so a timer left behind would have raised the
    // count above 2.
    scheduler.advance(1min);
    EXPECT_EQ(attempts, 2);
}

TEST(Retry, streamRetryListensToAFreshStream)
{
    qm::FakeScheduler scheduler;
    std::vector<std::shared_ptr<qm::StreamController<int>>> streams;
    qm::StreamProvider<int> watch([&](qm::Ref&) {
        // Kept in the vector so that the test can feed each stream and inspect it after the
        // provider has dropped it.
        streams.push_back(std::make_shared<qm::StreamController<int>>(qm::StreamMode::Broadcast));
        return streams.back()->stream();
    });
    qm::ProviderContainer container({}, &scheduler);
    std::vector<std::string> seen;
    auto subscription = container.listen(watch, [&](const qm::AsyncValue<int>& state) { seen.push_back(describe(state)); });
    // No drain is needed before this: listen() has already built the provider and attached it. A
    // broadcast stream would drop the event if nobody were listening.
    streams[0]->add(1);
    drain();
    streams[0]->addError(ioError("socket dropped"));
    drain();
    EXPECT_FALSE(streams[0]->hasListener()) << "the failed stream is let go";
    EXPECT_EQ(describe(container.read(watch)), "loading+data 1+error");
    scheduler.advance(200ms);
    // Stops the test here if no second stream was made, since the lines below index it.
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_TRUE(streams[1]->hasListener());
    streams[1]->add(2);
    drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"data 1", "loading+data 1+error", "data 2"}));
}

// The source fails three times and then yields 7. Meanwhile the user stays suspended in its
// co_await, so it builds once, requests no delay of its own and ends with 7 * 2 = 14.
TEST(Retry, failurePassedOnFromAnAwaitedProviderIsRetriedOnlyThere)
{
    qm::FakeScheduler scheduler;
    int sourceAttempts = 0;
    int userBuilds = 0;
    qm::FutureProvider<int> source([&](qm::Ref&) -> QCoro::Task<int> {
        if (++sourceAttempts <= 3)
            throw qm::IoError("offline");
        co_return 7;
    });
    qm::FutureProvider<int> user([&](qm::Ref& ref) -> QCoro::Task<int> {
        ++userBuilds;
        co_return co_await ref.watchFuture(source) * 2;
    });
    qm::ProviderContainer container({}, &scheduler);
    auto subscription = container.listen(user, [](const qm::AsyncValue<int>&) {});
    drain();
    EXPECT_TRUE(container.read(user).isLoading()) << "waits while the source retries";
    runAllTimers(scheduler);
    EXPECT_EQ(scheduler.requestedDelays(), (std::vector<milliseconds>{200ms, 400ms, 800ms}));
    EXPECT_EQ(container.read(user).value(), 14);
    EXPECT_EQ(userBuilds, 1);
}

TEST(Retry, failurePassedOnFromAWatchedSyncProviderReadsAsLoadingWhileThatOneRetries)
{
    qm::FakeScheduler scheduler;
    int attempts = 0;
    qm::Provider<int> cards([&](qm::Ref&) {
        if (++attempts == 1)
            throw qm::ContentError("deck see has 3 cards");
        return 4;
    });
    // While cards is failed, watch() throws its error into this coroutine. The later value 4
    // causes a rebuild that gives 5.
    qm::FutureProvider<int> count([&](qm::Ref& ref) -> QCoro::Task<int> { co_return ref.watch(cards) + 1; });
    qm::ProviderContainer container({}, &scheduler);
    auto subscription = container.listen(count, [](const qm::AsyncValue<int>&) {});
    drain();
    EXPECT_EQ(describe(container.read(count)), "loading+error");
    EXPECT_EQ(scheduler.requestedDelays(), std::vector<milliseconds>{200ms}) << "only the failing provider retries";
    runAllTimers(scheduler);
    EXPECT_EQ(describe(container.read(count)), "data 5");
}

TEST(Retry, awaitingAFailingProviderWaitsOutItsRetriesThenThrows)
{
    qm::FakeScheduler scheduler;
    qm::FutureProvider<int> failing([&](qm::Ref&) -> QCoro::Task<int> {
        throw qm::IoError("offline");
        co_return 0;
    });
    qm::ProviderContainer container({}, &scheduler);
    std::optional<std::string> outcome;
    // The closure is a named variable because the coroutine reaches its captures through it, and
    // so needs it alive after suspending.
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            co_await container.readFuture(failing);
            outcome = "value";
        } catch (const qm::IoError& error) {
            outcome = error.text().toStdString();
        }
    };
    auto task = waiter();
    drain();
    // One millisecond short of the 38200ms total, so the tenth retry has not run and the waiter
    // must still be suspended.
    scheduler.advance(38199ms);
    drain();
    EXPECT_FALSE(outcome.has_value()) << "one retry is still pending";
    scheduler.advance(1ms);
    drain();
    EXPECT_EQ(outcome, "IoError: offline");
}

} // namespace
