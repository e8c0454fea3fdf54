/*
 * Exercises providers through a ProviderContainer: a test declares provider objects, then reads,
 * listens to, changes or invalidates them through a container that holds their state. Reads
 * compute at once and return a value, whereas listeners and rebuilds for listened providers wait
 * until the event loop runs, so most checks follow a drain(). Build counters, logs and gates
 * opened by hand make visible how often, in what order and when a computation ran. Providers and
 * the variables their lambdas capture by reference are declared before the container, so they
 * outlive it.
 */
#include "state_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <map>

using namespace std::chrono_literals;
using qm::statetest::describe;
using qm::statetest::drain;
using qm::statetest::Gate;
using qm::statetest::ioError;

namespace {

// A key that, like a recap request, compares only some of its fields: the id
// and the number of answers, not what the answers say.
struct RecapKey {
    QString sessionId;
    std::vector<QString> answers;
    // Compares the number of answers and not their texts, so {"s1", {"first", "draft"}} equals
    // {"s1", {"edited", "again"}} but differs from a key with three answers.
    bool operator==(const RecapKey& other) const
    {
        return sessionId == other.sessionId && answers.size() == other.answers.size();
    }
};

} // namespace

// The unnamed namespace is closed around this because a std::hash specialization must be declared
// in a scope that encloses std. It also has to come before the first family keyed by RecapKey.
template <>
struct std::hash<RecapKey> {
    std::size_t operator()(const RecapKey& key) const noexcept
    {
        // Mixes exactly the fields that operator== compares, so equal keys get equal hashes.
        // Adding the answer texts here would let equal keys land in different buckets and break
        // lookup.
        return qHash(key.sessionId) ^ (std::hash<std::size_t>()(key.answers.size()) << 1);
    }
};

namespace {

// --- Lazy creation, sharing, families -----------------------------------------------

TEST(Providers, createdLazilyOnFirstReadThenCached)
{
    int builds = 0;
    // A second computation would return 84 instead of 42, so the reads below catch a missing cache
    // by value as well as by count.
    qm::Provider<int> answer([&](qm::Ref&) { return ++builds * 42; });
    qm::ProviderContainer container;
    EXPECT_FALSE(container.exists(answer));
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(container.read(answer), 42);
    EXPECT_EQ(container.read(answer), 42);
    EXPECT_TRUE(container.exists(answer));
    EXPECT_EQ(builds, 1);
}

TEST(Providers, watchersShareOneComputationAndEachFamilyKeyHasItsOwn)
{
    struct Case {
        const char* label;
        std::vector<QString> watchedKeys;
        std::map<QString, int> expectedBuilds;
    };
    const std::vector<Case> cases = {
        {"two watchers of one key", {"s1", "s1"}, {{"s1", 1}}},
        {"two keys", {"s1", "s2"}, {{"s1", 1}, {"s2", 1}}},
        {"three watchers, two keys", {"s1", "s2", "s1"}, {{"s1", 1}, {"s2", 1}}},
    };
    for (const auto& c : cases) {
        std::map<QString, int> builds;
        // Holds each computation until gate.open(7). All watchers are thus registered while the
        // value is still loading, and one open() serves every key that waits.
        Gate<int> gate;
        qm::FutureProviderFamily<QString, QString> answers(
            [&](qm::Ref&, const QString& id) -> QCoro::Task<QString> {
                ++builds[id];
                const int n = co_await gate.wait();
                co_return id + QString::number(n);
            });
        qm::ProviderContainer container;
        std::vector<qm::Subscription> watchers;
        std::vector<std::string> seen;
        for (const auto& key : c.watchedKeys)
            watchers.push_back(container.listen(answers(key), [&seen](const qm::AsyncValue<QString>& value) {
                // Loading states are skipped, so seen gets one entry for each watcher that
                // received the value, whichever key it watches.
                if (value.hasData())
                    seen.push_back(value.value().toStdString());
            }));
        drain();
        gate.open(7);
        drain();
        EXPECT_EQ(builds, c.expectedBuilds) << c.label;
        EXPECT_EQ(seen.size(), c.watchedKeys.size()) << c.label << ": every watcher got the value";
        for (const auto& key : c.watchedKeys)
            EXPECT_EQ(container.read(answers(key)).value(), key + "7") << c.label;
    }
}

TEST(Providers, familyMemberIsFoundByTheKeysOwnEqualityAndHash)
{
    int builds = 0;
    qm::ProviderFamily<QString, RecapKey> recap([&](qm::Ref&, const RecapKey& key) {
        ++builds;
        // The first answer's text goes into the result although the key ignores it. The cached
        // string therefore shows which call built the member: "first" survives a lookup with
        // "edited".
        return key.sessionId + ":" + QString::number(key.answers.size()) + ":" + key.answers.front();
    });
    qm::ProviderContainer container;
    EXPECT_EQ(container.read(recap({"s1", {"first", "draft"}})), "s1:2:first");
    // Same id and count, other texts: the same member, no new computation.
    EXPECT_EQ(container.read(recap({"s1", {"edited", "again"}})), "s1:2:first");
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(container.read(recap({"s1", {"a", "b", "c"}})), "s1:3:a");
    EXPECT_EQ(builds, 2);
}

// --- Dependencies -------------------------------------------------------------------

TEST(Providers, dependentRecomputesWhenAWatchedProviderChanges)
{
    qm::StateProvider<int> count([](qm::Ref&) { return 1; });
    int builds = 0;
    qm::Provider<int> doubled([&](qm::Ref& ref) {
        ++builds;
        return ref.watch(count) * 2;
    });
    qm::ProviderContainer container;
    EXPECT_EQ(container.read(doubled), 2);
    // Nobody listens to doubled, so the change alone computes nothing. The next read does it: 5 *
    // 2 = 10.
    container.notifier(count).set(5);
    EXPECT_EQ(container.read(doubled), 10) << "a read after a change recomputes at once";
    EXPECT_EQ(builds, 2);
    container.notifier(count).set(5);
    EXPECT_EQ(container.read(doubled), 10);
    EXPECT_EQ(builds, 2) << "an equal value is no change";
}

TEST(Providers, listenerSeesEveryChangeAfterTheCurrentEventNeverInsideTheCall)
{
    qm::StateProvider<int> count([](qm::Ref&) { return 0; });
    qm::Provider<int> doubled([&](qm::Ref& ref) { return ref.watch(count) * 2; });
    qm::ProviderContainer container;
    std::vector<int> counts;
    std::vector<int> doubles;
    auto a = container.listen(count, [&](const int& value) { counts.push_back(value); });
    auto b = container.listen(doubled, [&](const int& value) { doubles.push_back(value); });
    container.notifier(count).set(1);
    container.notifier(count).set(2);
    // update() sees the value set just before, 2, and stores 3, although no listener has been told
    // of anything yet.
    container.notifier(count).update([](int n) { return n + 1; });
    EXPECT_TRUE(counts.empty());
    drain();
    // The state provider reports each of its three values in order. The derived one is recomputed
    // only after the batch, from the last value, so it reports 3 * 2 = 6 and never 2 or 4.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(doubles, std::vector<int>{6}) << "a derived provider recomputes once for the batch";
}

TEST(Providers, dependencyNoLongerWatchedInTheLatestComputationIsDropped)
{
    qm::StateProvider<bool> useFirst([](qm::Ref&) { return true; });
    qm::StateProvider<int> first([](qm::Ref&) { return 1; });
    qm::StateProvider<int> second([](qm::Ref&) { return 2; });
    int builds = 0;
    qm::Provider<int> chosen([&](qm::Ref& ref) {
        ++builds;
        return ref.watch(useFirst) ? ref.watch(first) : ref.watch(second);
    });
    qm::ProviderContainer container;
    // The listener makes chosen recompute during drain(). Without it a rebuild would wait for the
    // read, which comes after the build count is checked.
    auto subscription = container.listen(chosen, [](const int&) {});
    struct Step {
        const char* label;
        std::function<void()> change;
        int builds;
        int value;
    };
    // The steps build on each other and the counts are running totals. The 20 stored in the first
    // step causes no build, yet it is the value found when the third step switches over. The
    // fourth step changes first, which the third build no longer watched, so the count stays at 3.
    const std::vector<Step> steps = {
        {"second is not watched yet", [&] { container.notifier(second).set(20); }, 1, 1},
        {"first is watched", [&] { container.notifier(first).set(10); }, 2, 10},
        {"switch to second", [&] { container.notifier(useFirst).set(false); }, 3, 20},
        {"first was dropped", [&] { container.notifier(first).set(11); }, 3, 20},
        {"second is watched now", [&] { container.notifier(second).set(21); }, 4, 21},
    };
    for (const auto& step : steps) {
        step.change();
        drain();
        EXPECT_EQ(builds, step.builds) << step.label;
        EXPECT_EQ(container.read(chosen), step.value) << step.label;
    }
}

TEST(Providers, selectRecomputesOnlyWhenTheSelectedPartChanges)
{
    struct Person {
        QString name;
        int age = 0;
        bool operator==(const Person&) const = default;
    };
    qm::StateProvider<Person> person([](qm::Ref&) { return Person{"Ann", 30}; });
    int builds = 0;
    qm::Provider<QString> ageLine([&](qm::Ref& ref) {
        ++builds;
        // The dependency is on the selected age, not on the whole Person, so a change of name
        // alone leaves this computation valid.
        return QString::number(ref.select(person, [](const Person& p) { return p.age; }));
    });
    qm::ProviderContainer container;
    std::vector<QString> lines;
    auto subscription = container.listen(ageLine, [&](const QString& line) { lines.push_back(line); });
    struct Step {
        Person next;
        int builds;
    };
    // Ages run 30, 31, 31, 40 from a start of 30, so only the second and fourth steps add a build
    // to the one made by listen().
    const std::vector<Step> steps = {
        {{"Bea", 30}, 1}, // the name is not selected
        {{"Bea", 31}, 2},
        {{"Cat", 31}, 2},
        {{"Cat", 40}, 3},
    };
    for (const auto& step : steps) {
        container.notifier(person).set(step.next);
        drain();
        EXPECT_EQ(builds, step.builds) << step.next.name.toStdString() << " " << step.next.age;
    }
    // The starting "30" is missing because a listener hears about changes only, not about the
    // value present when it was added.
    EXPECT_EQ(lines, (std::vector<QString>{"31", "40"}));
}

TEST(Providers, invalidationCascadesThroughAWatchedFutureProvider)
{
    int repositoryBuilds = 0;
    int sessionBuilds = 0;
    int summaryBuilds = 0;
    qm::Provider<int> repository([&](qm::Ref&) { return ++repositoryBuilds; });
    qm::FutureProvider<int> sessions([&](qm::Ref& ref) -> QCoro::Task<int> {
        ++sessionBuilds;
        // Watched before the first suspension, so the dependency is registered while the build is
        // still in its synchronous part.
        const int generation = ref.watch(repository);
        co_await qm::sleepFor(ref.scheduler(), 0ms);
        // Encodes both counters in one number: repository build 1 and session build 1 give 101, a
        // session rerun alone gives 102, and a repository rebuild followed by the third session
        // run gives 203.
        co_return generation * 100 + sessionBuilds;
    });
    qm::FutureProvider<QString> summary([&](qm::Ref& ref) -> QCoro::Task<QString> {
        ++summaryBuilds;
        const int value = co_await ref.watchFuture(sessions);
        co_return QString("summary %1").arg(value);
    });
    qm::ProviderContainer container;
    std::vector<std::string> seen;
    auto subscription = container.listen(summary, [&](const qm::AsyncValue<QString>& value) {
        // Tells a reload that still carries the old value, "summary 101 (loading)", from a first
        // load without data, "loading".
        seen.push_back(value.hasData() ? value.value().toStdString() + (value.isLoading() ? " (loading)" : "") : "loading");
    });
    EXPECT_EQ(qm::test::await(container.readFuture(summary)), "summary 101");

    // Invalidating the future provider reruns it and what awaited it.
    container.invalidate(sessions);
    // Having data is not enough to end the wait, because the old "summary 101" stays readable
    // during the reload. Both the new text and the end of loading are required.
    ASSERT_TRUE(qm::test::runUntil([&] { return container.read(summary).valueOrNull()
                                                 && *container.read(summary).valueOrNull() == "summary 102"
                                                 && !container.read(summary).isLoading(); }));
    EXPECT_EQ(sessionBuilds, 2);
    EXPECT_EQ(summaryBuilds, 2);

    // Invalidating what the future provider watches cascades through both.
    container.invalidate(repository);
    // The build count is tested first, so the finished state of the second build cannot end the
    // wait before the third has begun.
    ASSERT_TRUE(qm::test::runUntil([&] { return summaryBuilds == 3 && !container.read(summary).isLoading(); }));
    EXPECT_EQ(container.read(summary).value(), "summary 203");
    EXPECT_EQ(repositoryBuilds, 2);
    // Each reload is reported twice, once as loading with the old value and once with the new one.
    // The initial loading state is not reported, and neither is a step between the session rerun
    // and the summary that awaits it.
    EXPECT_EQ(seen, (std::vector<std::string>{"summary 101", "summary 101 (loading)", "summary 102",
                                              "summary 102 (loading)", "summary 203"}));
}

TEST(Providers, invalidatingOneFamilyMemberLeavesTheOthersCached)
{
    std::map<QString, int> builds;
    qm::ProviderFamily<int, QString> answers([&](qm::Ref&, const QString& id) { return ++builds[id]; });
    qm::ProviderContainer container;
    for (const QString id : {"a", "b", "c"})
        (void)container.read(answers(id));

    // Invalidating marks the member, and the next read rebuilds it. All three are read again below
    // so that a wrongly invalidated neighbour would show up as a count of 2.
    container.invalidate(answers("a"));
    for (const QString id : {"a", "b", "c"})
        (void)container.read(answers(id));
    EXPECT_EQ(builds, (std::map<QString, int>{{"a", 2}, {"b", 1}, {"c", 1}}));

    // Passing the family instead of a member reaches every key it has built, so each count goes up
    // by one.
    container.invalidate(answers);
    for (const QString id : {"a", "b", "c"})
        (void)container.read(answers(id));
    EXPECT_EQ(builds, (std::map<QString, int>{{"a", 3}, {"b", 2}, {"c", 2}}));
}

TEST(Providers, invalidatedProviderRecomputesOnNextReadOrAtOnceWhenListened)
{
    int unlistenedBuilds = 0;
    int listenedBuilds = 0;
    qm::Provider<int> unlistened([&](qm::Ref&) { return ++unlistenedBuilds; });
    qm::Provider<int> listened([&](qm::Ref&) { return ++listenedBuilds; });
    qm::ProviderContainer container;
    (void)container.read(unlistened);
    // Stays empty for the first build, which listen() runs at once, and gets only the 2 from the
    // rebuild after the invalidation.
    std::vector<int> seen;
    auto subscription = container.listen(listened, [&](const int& value) { seen.push_back(value); });
    container.invalidate(unlistened);
    container.invalidate(listened);
    EXPECT_EQ(listenedBuilds, 1) << "not inside invalidate()";
    drain();
    EXPECT_EQ(unlistenedBuilds, 1) << "waits for its next read";
    EXPECT_EQ(listenedBuilds, 2);
    EXPECT_EQ(seen, std::vector<int>{2});
    // This read makes the postponed second build happen, so the result is 2 although the count was
    // still 1 a moment ago.
    EXPECT_EQ(container.read(unlistened), 2);
}

TEST(Providers, providerReadingItselfFailsWithAStateError)
{
    // Declared ahead of the provider so that the body assigned later can name loop itself. It must
    // be assigned before the first read, since calling an empty std::function throws
    // std::bad_function_call instead of the expected StateError.
    std::function<int(qm::Ref&)> build;
    qm::Provider<int> loop([&](qm::Ref& ref) { return build(ref); });
    build = [&](qm::Ref& ref) { return ref.watch(loop) + 1; };
    qm::ProviderContainer container;
    EXPECT_THROW((void)container.read(loop), qm::StateError);
}

// --- Lifetimes and dispose callbacks --------------------------------------------------

// A watches nothing, B watches A, C watches A and B: disposing the container
// disposes B, and with it C, before A's own list of dependents is done.
TEST(Providers, aDiamondOfDependentsIsDisposedWithTheContainer)
{
    std::vector<std::string> log;
    qm::Provider<int> a([&](qm::Ref& ref) {
        ref.onDispose([&log] { log.push_back("a"); });
        return 1;
    });
    qm::Provider<int> b([&](qm::Ref& ref) {
        ref.onDispose([&log] { log.push_back("b"); });
        return ref.watch(a) + 1;
    });
    qm::Provider<int> c([&](qm::Ref& ref) {
        ref.onDispose([&log] { log.push_back("c"); });
        return ref.watch(a) + ref.watch(b);
    });
    {
        // The inner scope destroys the container before the log is checked, while the providers
        // and the log are still alive for the callbacks.
        qm::ProviderContainer container;
        // B first, so that A lists B before C.
        EXPECT_EQ(container.read(b), 2);
        // Adds both branches, 1 + 2 = 3, and makes C a dependent of A directly and through B.
        EXPECT_EQ(container.read(c), 3);
    }
    // Dependents go first and each callback runs once, although C can be reached from A by two
    // paths.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(Providers, disposeCallbacksRunOnInvalidationOnRebuildAndOnContainerDisposal)
{
    std::vector<std::string> log;
    qm::StateProvider<int> input([](qm::Ref&) { return 0; });
    int builds = 0;
    qm::Provider<int> resource([&](qm::Ref& ref) {
        // A copy for the callback below, so "dispose 1" names the build that registered it even
        // after builds has moved on.
        const int n = ++builds;
        const int value = ref.watch(input);
        log.push_back("build " + std::to_string(n));
        ref.onDispose([&log, n] { log.push_back("dispose " + std::to_string(n)); });
        return value;
    });
    qm::Provider<int> user([&](qm::Ref& ref) {
        ref.onDispose([&log] { log.push_back("dispose user"); });
        return ref.watch(resource);
    });
    {
        qm::ProviderContainer container;
        auto subscription = container.listen(user, [](const int&) {});
        // Runs the dispose callback of build 1 immediately, while build 2 waits for the event
        // loop. That is why the log below has no "build 2" yet.
        container.invalidate(resource);
        EXPECT_EQ(log, (std::vector<std::string>{"build 1", "dispose 1"})) << "released at once";
        drain();
        container.notifier(input).set(1); // a rebuild for a changed dependency
        drain();
        // Build 2 returns 0 again, which is no change for user, so user is not rebuilt and logs
        // nothing. Build 3 returns 1, and only then is the old computation of user disposed, hence
        // the single "dispose user" at the end.
        EXPECT_EQ(log, (std::vector<std::string>{"build 1", "dispose 1", "build 2", "dispose 2", "build 3",
                                                 "dispose user"}))
            << "the user of the resource was rebuilt with it";
        // Leaves only what the end of the scope logs. The subscription was declared after the
        // container and so goes first.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"dispose user", "dispose 3"})) << "a provider before what it watched";
}

TEST(Providers, autoDisposeProviderGoesWhenItsLastListenerLeavesAndIsRebuiltOnTheNextWatch)
{
    int builds = 0;
    int disposals = 0;
    // The result is the build number, so a read tells a kept computation (1) from a new one made
    // after disposal (2).
    qm::Provider<int> team(
        [&](qm::Ref& ref) {
            ref.onDispose([&] { ++disposals; });
            return ++builds;
        },
        {.name = "team", .autoDispose = true});
    qm::ProviderContainer container;
    auto first = container.listen(team, [](const int&) {});
    auto second = container.listen(team, [](const int&) {});
    first.cancel();
    drain();
    EXPECT_TRUE(container.exists(team)) << "one listener is left";
    second.cancel();
    // The provider still exists right after the last cancel(). A listener added again before the
    // loop runs could thus find it still there.
    EXPECT_TRUE(container.exists(team)) << "disposal waits for the end of the current event";
    drain();
    EXPECT_FALSE(container.exists(team));
    EXPECT_EQ(disposals, 1);
    // Listening computes the value anew, and the read below takes it from the cache, so the count
    // is 2 and not 3.
    auto again = container.listen(team, [](const int&) {});
    EXPECT_EQ(container.read(team), 2);
    EXPECT_EQ(builds, 2);
}

TEST(Providers, autoDisposeProviderStaysWhileWatchedByAnotherOrAwaited)
{
    // Has no listener of its own. What holds it is outer, which is not auto-disposed and so keeps
    // its dependency although nobody listens to it either.
    qm::Provider<int> inner([](qm::Ref&) { return 1; }, {.autoDispose = true});
    qm::Provider<int> outer([&](qm::Ref& ref) { return ref.watch(inner) + 1; });
    Gate<int> gate;
    qm::FutureProvider<int> slow([&](qm::Ref&) -> QCoro::Task<int> { co_return co_await gate.wait(); },
                                 {.autoDispose = true});
    qm::ProviderContainer container;
    EXPECT_EQ(container.read(outer), 2);
    // The pending task counts as a use of slow. Once it has finished with 5 and the loop has run,
    // nothing holds the provider any longer and it is disposed.
    auto waiting = container.readFuture(slow);
    drain();
    EXPECT_TRUE(container.exists(inner)) << "watched by a kept provider";
    EXPECT_TRUE(container.exists(slow)) << "awaited";
    gate.open(5);
    EXPECT_EQ(qm::test::await(std::move(waiting)), 5);
    drain();
    EXPECT_FALSE(container.exists(slow));
}

TEST(Providers, keptProviderStaysWithoutListeners)
{
    int builds = 0;
    qm::Provider<int> kept([&](qm::Ref&) { return ++builds; });
    qm::ProviderContainer container;
    {
        // The subscription ends with this inner scope. Without autoDispose the value stays cached,
        // so the read below returns 1 and not 2.
        auto subscription = container.listen(kept, [](const int&) {});
    }
    drain();
    EXPECT_TRUE(container.exists(kept));
    EXPECT_EQ(container.read(kept), 1);
}

TEST(Providers, awaitingAProviderWhoseContainerGoesFailsWithAStateError)
{
    Gate<int> gate;
    qm::FutureProvider<int> slow([&](qm::Ref&) -> QCoro::Task<int> { co_return co_await gate.wait(); });
    // The optional lets the task be created inside the scope and outlive the container.
    std::optional<QCoro::Task<int>> waiting;
    {
        qm::ProviderContainer container;
        waiting.emplace(container.readFuture(slow));
    }
    // The gate is never opened, so only the end of the container can finish this wait. It does so
    // with an error instead of leaving the caller suspended forever.
    EXPECT_THROW(qm::test::await(std::move(*waiting)), qm::StateError);
}

// --- Kinds ----------------------------------------------------------------------------

TEST(Providers, futureProviderGoesFromLoadingToDataAndReloadsCarryingTheValue)
{
    // Used by both builds: the first waits for open(1), and the one after the invalidation waits
    // for open(2).
    Gate<int> gate;
    qm::FutureProvider<int> value([&](qm::Ref&) -> QCoro::Task<int> { co_return co_await gate.wait(); });
    qm::ProviderContainer container;
    std::vector<std::string> seen;
    auto subscription = container.listen(value, [&](const qm::AsyncValue<int>& state) { seen.push_back(describe(state)); });
    EXPECT_EQ(describe(container.read(value)), "loading");
    drain();
    gate.open(1);
    drain();
    container.invalidate(value);
    // Needed between invalidate() and open(2): a listened provider is rebuilt from the event loop,
    // so this is where the second build starts and reaches the gate.
    drain();
    gate.open(2);
    drain();
    // The reload keeps the old value readable as "loading+data 1". The first "loading" is absent
    // because it was the state when the listener was added.
    EXPECT_EQ(seen, (std::vector<std::string>{"data 1", "loading+data 1", "data 2"}));
}

TEST(Providers, futureProviderOfVoidOnlyCompletesOrFails)
{
    int runs = 0;
    qm::FutureProvider<void> bootstrap([&](qm::Ref&) -> QCoro::Task<void> {
        ++runs;
        co_return;
    });
    qm::ProviderContainer container;
    qm::test::await(container.readFuture(bootstrap));
    // With no value to carry, a successful run still counts as having data, which tells it from
    // loading and from failure. Reading after the await does not run it again.
    EXPECT_TRUE(container.read(bootstrap).hasData());
    EXPECT_EQ(runs, 1);
}

TEST(Providers, streamProviderFollowsItsStream)
{
    // Declared before the container, so the stream's source is still there when the provider lets
    // go of it.
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    qm::StreamProvider<int> live([&](qm::Ref&) { return controller.stream(); });
    qm::ProviderContainer container;
    std::vector<std::string> seen;
    auto subscription = container.listen(live, [&](const qm::AsyncValue<int>& state) { seen.push_back(describe(state)); });
    EXPECT_EQ(describe(container.read(live)), "loading");
    controller.add(1);
    controller.add(2);
    drain();
    controller.addError(std::make_exception_ptr(qm::StateError("forbidden"))); // never retried
    drain();
    controller.add(3);
    drain();
    // An error does not end the subscription, since 3 still arrives after it. The two values added
    // before a single drain() are reported one by one.
    EXPECT_EQ(seen, (std::vector<std::string>{"data 1", "data 2", "error", "data 3"}));
    EXPECT_EQ(qm::test::await(container.readFuture(live)), 3);
}

// Keeps an int that starts at 0 and is changed by its methods through setState(), which replaces
// the state at once and leaves listeners to be told later. The builds member counts build() calls
// on this one object, so it shows whether a rebuild reused the notifier.
class CounterController : public qm::Notifier<int> {
public:
    int build(qm::Ref&) override
    {
        ++builds;
        return 0;
    }
    void increment() { setState(state() + 1); }
    void reset() { setState(0); }
    int builds = 0;
};

TEST(Providers, notifierHoldsOneStateReplacedOnEveryChange)
{
    qm::NotifierProvider<CounterController> counter({.name = "counter"});
    qm::ProviderContainer container;
    std::vector<int> seen;
    auto subscription = container.listen(counter, [&](const int& value) { seen.push_back(value); });
    auto& controller = container.notifier(counter);
    controller.increment();
    controller.increment();
    controller.reset();
    controller.reset(); // equal: no change
    // The state is already back at 0 before any listener has run. The listener still gets every
    // step, 1, 2 and 0, once the loop turns.
    EXPECT_EQ(container.read(counter), 0);
    drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    controller.increment();
    // Discards the 1 that increment() just set: build() runs again on the same object and returns
    // 0, which brings its count to 2.
    container.invalidate(counter);
    drain();
    EXPECT_EQ(container.read(counter), 0);
    EXPECT_EQ(&container.notifier(counter), &controller) << "a rebuild keeps the notifier";
    EXPECT_EQ(controller.builds, 2);
}

// Receives its family key through the constructor, so both build() and later methods can use it.
// The state begins as loading and becomes data when the build task completes.
class SessionController : public qm::AsyncNotifier<QString> {
public:
    explicit SessionController(QString sessionId) : m_sessionId(std::move(sessionId)) {}
    QCoro::Task<QString> build(qm::Ref&) override
    {
        // Suspends even for a zero delay, so the first read finds the notifier loading and not
        // finished.
        co_await qm::sleepFor(ref().scheduler(), 0ms);
        co_return "loaded " + m_sessionId;
    }
    void rename(const QString& title)
    {
        // A rename before the load has finished is dropped. Otherwise the whole text is replaced:
        // "loaded s1" becomes "Plan s1".
        if (state().hasData())
            setState(qm::AsyncValue<QString>::data(title + " " + m_sessionId));
    }

private:
    QString m_sessionId;
};

TEST(Providers, asyncNotifierFamilyBuildsEachMemberWithItsKey)
{
    qm::AsyncNotifierProviderFamily<SessionController, QString> sessions;
    qm::ProviderContainer container;
    EXPECT_TRUE(container.read(sessions("s1")).isLoading());
    EXPECT_EQ(qm::test::await(container.readFuture(sessions("s1"))), "loaded s1");
    EXPECT_EQ(qm::test::await(container.readFuture(sessions("s2"))), "loaded s2");
    std::vector<QString> seen;
    auto subscription = container.listen(sessions("s1"), [&](const qm::AsyncValue<QString>& state) {
        // value() would throw on a state without data. It is fine here because the only change
        // after listening comes from rename(), which sets data.
        seen.push_back(state.value());
    });
    container.notifier(sessions("s1")).rename("Plan");
    drain();
    EXPECT_EQ(seen, std::vector<QString>{"Plan s1"});
    EXPECT_EQ(container.read(sessions("s2")).value(), "loaded s2");
}

// Builds 1 at once; reloads from a gate the test opens or fails.
class Reloader : public qm::AsyncNotifier<int> {
public:
    QCoro::Task<int> build(qm::Ref&) override { co_return 1; }
    QCoro::Task<> reload()
    {
        // The lambda is no coroutine: it hands back the gate's own task, so what must live until
        // the reload ends is the gate, and with it this notifier.
        return reloadFrom([this](qm::Ref) { return gate.wait(); });
    }
    Gate<int> gate;
};

TEST(Providers, reloadFrom_showsLoadingThenTheValueOrTheFailure)
{
    qm::AsyncNotifierProvider<Reloader> reloader;
    qm::ProviderContainer container;
    EXPECT_EQ(qm::test::await(container.readFuture(reloader)), 1);
    Reloader& notifier = container.notifier(reloader);

    auto loading = notifier.reload();
    // Shows plain "loading", not "loading+data 1": reloadFrom drops the old value, unlike the
    // reload that follows an invalidation. The state changes during the call, before anything is
    // awaited.
    EXPECT_EQ(describe(container.read(reloader)), "loading");
    notifier.gate.open(2);
    qm::test::await(std::move(loading));
    EXPECT_EQ(describe(container.read(reloader)), "data 2");

    auto failing = notifier.reload();
    EXPECT_EQ(describe(container.read(reloader)), "loading");
    notifier.gate.fail(ioError("disk gone"));
    // The task itself ends normally. The failure goes into the state, where the checks below find
    // it, and is not thrown to whoever awaits the reload.
    qm::test::await(std::move(failing));
    EXPECT_EQ(describe(container.read(reloader)), "error");
    EXPECT_THROW(std::rethrow_exception(container.read(reloader).error()), qm::IoError);
}

TEST(Providers, reloadFrom_endingAfterItsContainer_setsNothing)
{
    qm::AsyncNotifierProvider<Reloader> reloader;
    std::optional<QCoro::Task<>> orphan;
    Gate<int>* gate = nullptr;
    {
        qm::ProviderContainer container;
        EXPECT_EQ(qm::test::await(container.readFuture(reloader)), 1);
        Reloader& notifier = container.notifier(reloader);
        gate = &notifier.gate;
        // Starts a reload that is still waiting at the gate when the container is destroyed at the
        // end of this scope.
        orphan.emplace(notifier.reload());
    }
    // Created after the container is gone and before the gate opens, so it captures only what the
    // late finish of the reload logs. The test expects that to be nothing.
    qm::test::LogCapture debug;
    // The running reload keeps its notifier, and the gate, alive.
    gate->open(3);
    qm::test::await(std::move(*orphan));
    EXPECT_TRUE(debug.lines().isEmpty()) << debug.lines().join(u'\n').toStdString();
}

// Its state is the length of its key, so "abc" gives 3 and "ab" gives 2. A notifier made with the
// wrong key would show in the value.
class Tally : public qm::Notifier<int> {
public:
    explicit Tally(QString key) : m_key(std::move(key)) {}
    int build(qm::Ref&) override { return static_cast<int>(m_key.size()); }

private:
    QString m_key;
};

TEST(Providers, notifierFamilyMakesOneNotifierPerKey)
{
    qm::NotifierProviderFamily<Tally, QString> tallies;
    qm::ProviderContainer container;
    EXPECT_EQ(container.read(tallies("abc")), 3);
    EXPECT_EQ(container.read(tallies("ab")), 2);
    // The two calls build separate family members from equal keys, yet both lead to the same
    // notifier object.
    EXPECT_EQ(&container.notifier(tallies("abc")), &container.notifier(tallies("abc")));
    EXPECT_NE(&container.notifier(tallies("abc")), &container.notifier(tallies("ab")));
}

TEST(Providers, refListenInsideAProviderEndsWithItsComputation)
{
    qm::StateProvider<int> signedIn([](qm::Ref&) { return 0; });
    std::vector<int> seen;
    qm::Provider<int> repository([&](qm::Ref& ref) {
        // Reports later changes of signedIn without making repository depend on it, in contrast to
        // watch().
        ref.listen(signedIn, [&seen](const int& user) { seen.push_back(user); });
        return 1;
    });
    qm::ProviderContainer container;
    (void)container.read(repository);
    container.notifier(signedIn).set(7);
    drain();
    EXPECT_EQ(seen, std::vector<int>{7});
    EXPECT_TRUE(container.hasListeners(signedIn));
    container.invalidate(repository);
    // The listener is removed inside invalidate(), with no drain() needed. Nobody reads repository
    // again, so no new one is registered and the 8 goes unseen.
    EXPECT_FALSE(container.hasListeners(signedIn));
    container.notifier(signedIn).set(8);
    drain();
    EXPECT_EQ(seen, std::vector<int>{7});
}

// A helper of the kind later code writes (refreshing after a local write):
// callable from a provider, a notifier and a widget alike.
void refreshAll(const qm::ProviderAccess& access, const qm::ProviderFamily<int, QString>& family)
{
    access.invalidate(family);
}

class Saver : public qm::Notifier<int> {
public:
    int build(qm::Ref&) override { return 0; }
    // Passes the notifier's own ref(), while the test passes a container to the same helper. Both
    // fit its ProviderAccess parameter.
    void save(const qm::ProviderFamily<int, QString>& family) { refreshAll(ref(), family); }
};

TEST(Providers, invalidationHelperWorksFromANotifierAndFromTheContainer)
{
    int builds = 0;
    qm::ProviderFamily<int, QString> data([&](qm::Ref&, const QString&) { return ++builds; });
    qm::NotifierProvider<Saver> saver;
    qm::ProviderContainer container;
    EXPECT_EQ(container.read(data("x")), 1);
    container.notifier(saver).save(data);
    // Invalidating the family through the notifier makes this read build again, giving 2. Doing it
    // through the container then gives 3.
    EXPECT_EQ(container.read(data("x")), 2);
    refreshAll(container, data);
    EXPECT_EQ(container.read(data("x")), 3);
}

// --- Overrides ------------------------------------------------------------------------

TEST(Providers, overridesReplaceAProviderAWholeFamilyOrOneMember)
{
    qm::Provider<QString> clock([](qm::Ref&) { return QString("system"); });
    qm::FutureProviderFamily<QString, QString> sessions([](qm::Ref&, const QString& id) -> QCoro::Task<QString> {
        co_return "real " + id;
    });
    qm::ProviderFamily<QString, QString> cards([](qm::Ref&, const QString& id) { return "card " + id; });
    qm::ProviderContainer plain;
    // Overrides belong to this container alone. The same provider objects read through plain keep
    // their original computations.
    qm::ProviderContainer faked({
        clock.overrideWithValue("fake"),
        sessions.overrideWith([](qm::Ref&, const QString& id) -> QCoro::Task<QString> { co_return "fake " + id; }),
        cards("c2").overrideWith([](qm::Ref&) { return QString("only c2"); }),
    });
    EXPECT_EQ(plain.read(clock), "system");
    EXPECT_EQ(faked.read(clock), "fake");
    EXPECT_EQ(qm::test::await(faked.readFuture(sessions("s1"))), "fake s1");
    EXPECT_EQ(qm::test::await(plain.readFuture(sessions("s1"))), "real s1");
    // Overriding the single member "c2" leaves its siblings on the family's own function.
    EXPECT_EQ(faked.read(cards("c1")), "card c1");
    EXPECT_EQ(faked.read(cards("c2")), "only c2");
}

TEST(Providers, notifierCanBeOverriddenWithAFake)
{
    // Replaces only the starting value. increment() is inherited and works on the faked state, so
    // 99 becomes 100.
    class FakeCounter : public CounterController {
    public:
        int build(qm::Ref&) override { return 99; }
    };
    qm::NotifierProvider<CounterController> counter;
    qm::ProviderContainer container({counter.overrideWith([] { return std::make_shared<FakeCounter>(); })});
    EXPECT_EQ(container.read(counter), 99);
    container.notifier(counter).increment();
    EXPECT_EQ(container.read(counter), 100);
}


// --- The running computation ---------------------------------------------------------

TEST(Providers, runningComputationWatchedTellsWhatTheRunningBuildHasWatched)
{
    qm::Provider<int> revision([](qm::Ref&) { return 1; }, {.name = "revision"});
    qm::FutureProvider<int> slow([](qm::Ref&) -> QCoro::Task<int> {
        co_await qm::statetest::eventLoopHop();
        co_return 2;
    });
    // What each build saw when it asked, in order.
    std::vector<std::optional<bool>> seen;
    QString name;
    qm::Provider<int> plain(
        [&](qm::Ref& ref) {
            seen.push_back(qm::runningComputationWatched(revision));
            ref.watch(revision);
            seen.push_back(qm::runningComputationWatched(revision));
            name = qm::runningComputationName();
            return 0;
        },
        {.name = "plain"});
    qm::FutureProvider<int> future(
        [&](qm::Ref& ref) -> QCoro::Task<int> {
            // Asked before the first suspension and before any watch of revision, so the answer is
            // false.
            seen.push_back(qm::runningComputationWatched(revision));
            const int value = co_await ref.watchFuture(slow);
            // Resumed from watchFuture: still this build, now having watched.
            ref.watch(revision);
            seen.push_back(qm::runningComputationWatched(revision));
            // This wait does not go through the provider's ref, so the code after it is no longer
            // recognised as part of the running build.
            co_await qm::statetest::eventLoopHop();
            // Resumed from elsewhere: nothing to tell.
            seen.push_back(qm::runningComputationWatched(revision));
            co_return value;
        },
        {.name = "future"});
    qm::ProviderContainer container;

    // Called outside any build, so there is no computation to answer for.
    EXPECT_EQ(qm::runningComputationWatched(revision), std::nullopt);
    container.read(plain);
    EXPECT_EQ(seen, (std::vector<std::optional<bool>>{false, true}));
    EXPECT_EQ(name, QStringLiteral("plain"));
    EXPECT_EQ(qm::runningComputationName(), QString());

    // Drops the two answers from plain so that the list below holds just the three from future.
    seen.clear();
    EXPECT_EQ(qm::test::await(container.readFuture(future)), 2);
    EXPECT_EQ(seen, (std::vector<std::optional<bool>>{false, true, std::nullopt}));
}

// At namespace scope because Loader::build() has to name it and, unlike the lambdas in the tests,
// cannot capture a local.
const qm::Provider<int> loaderRevision([](qm::Ref&) { return 1; });

// A controller that loads its state once and then owns it.
struct Loader : qm::Notifier<std::optional<bool>> {
    std::optional<bool> build(qm::Ref& ref) override
    {
        ref.watch(loaderRevision);
        // Returns the answer as the state, so the test can read what the build was told. It is
        // nullopt even though the line above has just watched the provider, where a plain provider
        // would get true.
        return qm::runningComputationWatched(loaderRevision);
    }
};

TEST(Providers, runningComputationWatchedIsNulloptInANotifierBuild)
{
    qm::NotifierProvider<Loader> loader;
    qm::ProviderContainer container;
    EXPECT_EQ(container.read(loader), std::nullopt);
}

} // namespace
