/*
 * Checks when stream events arrive, who receives them, when the hooks run and how subscriptions
 * end. Delivery is posted to the event loop, so a typical case adds events, calls drain() to let
 * the loop run, and compares what the callbacks recorded. Checks made before drain() show what
 * happens synchronously. The Lifetime cases look at the order and ownership of clean-up, and the
 * firstOf cases wait for a coroutine instead of draining.
 */
#include "qm/streams.h"

#include "qm/errors.h"
#include "qm/testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Runs every event already posted, and the ones those post in turn.
void drain()
{
    // Several passes, because a callback run by one pass may post work that the next has to pick
    // up.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Records what one listener saw, as short texts.
struct Recorder {
    std::vector<std::string> seen;

    // The callbacks capture `this`, so the recorder must stay in place and outlive the
    // subscription. The tests declare it before the subscription, as locals are destroyed in
    // reverse order.
    qm::Subscription listen(const qm::Stream<int>& stream)
    {
        return stream.listen([this](const int& value) { seen.push_back(std::to_string(value)); },
                             [this](std::exception_ptr error) { seen.push_back("error " + qm::errorText(error).toStdString()); },
                             [this] { seen.push_back("done"); });
    }
};

std::exception_ptr ioError(const char* message) { return std::make_exception_ptr(qm::IoError(message)); }

TEST(Streams, deliveryIsQueuedAfterTheCurrentEventAndKeepsOrder)
{
    for (const auto mode : {qm::StreamMode::SingleListener, qm::StreamMode::Broadcast}) {
        qm::StreamController<int> controller(mode);
        Recorder recorder;
        auto subscription = recorder.listen(controller.stream());
        controller.add(1);
        controller.addError(ioError("lost"));
        controller.add(2);
        controller.close();
        EXPECT_TRUE(recorder.seen.empty()) << "nothing is delivered inside add(), addError() or close()";
        drain();
        EXPECT_EQ(recorder.seen, (std::vector<std::string>{"1", "error IoError: lost", "2", "done"}));
        // Nobody called cancel(): the delivery of Done ended the subscription.
        EXPECT_FALSE(subscription.isActive());
    }
}

TEST(Streams, eventAddedFromInsideAListenerIsDeliveredLater)
{
    qm::StreamController<int> controller;
    std::vector<int> seen;
    bool insideCallback = false;
    auto subscription = controller.stream().listen([&](const int& value) {
        seen.push_back(value);
        if (value == 1) {
            insideCallback = true;
            // The 3 joins the listener's queue behind the waiting 2, which is why the result is 1,
            // 2, 3 and not 1, 3, 2.
            controller.add(3);
            EXPECT_EQ(seen, std::vector<int>{1}) << "not delivered re-entrantly";
            insideCallback = false;
        }
    });
    controller.add(1);
    controller.add(2);
    drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(insideCallback);
}

TEST(Streams, singleListenerStreamBuffersUntilItsListenerAndAcceptsOnlyOne)
{
    qm::StreamController<int> controller;
    controller.add(1);
    controller.add(2);
    Recorder recorder;
    auto subscription = recorder.listen(controller.stream());
    EXPECT_TRUE(recorder.seen.empty()) << "buffered events too wait for the event loop";
    drain();
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"1", "2"}));
    Recorder second;
    EXPECT_THROW((void)second.listen(controller.stream()), qm::StateError);
    subscription.cancel();
    // Cancelling does not free the place: the refusal rests on the stream having been listened to
    // once, not on a listener being there now.
    EXPECT_THROW((void)second.listen(controller.stream()), qm::StateError);
}

TEST(Streams, broadcastHandsEachEventToTheListenersPresentWhenItWasAdded)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    EXPECT_TRUE(controller.stream().isBroadcast());
    controller.add(0); // nobody listens: dropped
    Recorder first;
    Recorder second;
    auto a = first.listen(controller.stream());
    auto b = second.listen(controller.stream());
    controller.add(1);
    drain();
    Recorder late;
    auto c = late.listen(controller.stream());
    // Enters the queues of all three listeners. Cancelling `b` empties its queue before the loop
    // turns, so `second` keeps only the 1 it had already received.
    controller.add(2);
    b.cancel();
    controller.add(3);
    controller.close();
    drain();
    EXPECT_EQ(first.seen, (std::vector<std::string>{"1", "2", "3", "done"}));
    EXPECT_EQ(second.seen, std::vector<std::string>{"1"}) << "2 was added before the cancel, and still never arrives";
    EXPECT_EQ(late.seen, (std::vector<std::string>{"2", "3", "done"}));
}

TEST(Streams, listenerOfAClosedBroadcastStreamGetsDone)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    controller.close();
    Recorder recorder;
    auto subscription = recorder.listen(controller.stream());
    drain();
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"done"});

    Recorder ofEmpty;
    // The temporary stream is gone before the loop runs; Done still arrives because the
    // subscription keeps the listener and its queue alive.
    auto empty = ofEmpty.listen(qm::Stream<int>());
    drain();
    EXPECT_EQ(ofEmpty.seen, std::vector<std::string>{"done"});
}

TEST(Streams, hooksRunForTheFirstListenerArrivingAndTheLastLeaving)
{
    struct Step {
        const char* action; // "listen N" / "cancel N"
        int listens;
        int cancels;
    };
    // The numbers are running totals after each step. Only none-to-one raises `listens` and only
    // one-to-none raises `cancels`, so "listen 1" and "cancel 0" change neither. The round with
    // index 2 shows that both hooks run again after the stream has been left.
    const std::vector<Step> steps = {
        {"listen 0", 1, 0}, {"listen 1", 1, 0}, {"cancel 0", 1, 0},
        {"cancel 1", 1, 1}, {"listen 2", 2, 1}, {"cancel 2", 2, 2},
    };
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    int listens = 0;
    int cancels = 0;
    controller.setOnListen([&] { ++listens; });
    controller.setOnCancel([&] { ++cancels; });
    std::vector<qm::Subscription> subscriptions(3);
    for (const auto& step : steps) {
        const std::string action = step.action;
        // The last character is the slot in `subscriptions`: "cancel 1" gives 1.
        const int index = action.back() - '0';
        if (action.starts_with("listen"))
            subscriptions[index] = controller.stream().listen([](const int&) {});
        else
            subscriptions[index].cancel();
        EXPECT_EQ(listens, step.listens) << action;
        EXPECT_EQ(cancels, step.cancels) << action;
        // `listens` leads by one while anybody is listening; after "cancel 1" both are 1 and
        // nobody is left.
        EXPECT_EQ(controller.hasListener(), listens > cancels) << action;
    }
}

TEST(Streams, singleListenerHooksAndDoneEndingTheSubscription)
{
    qm::StreamController<int> controller;
    std::vector<std::string> hooks;
    controller.setOnListen([&] {
        hooks.push_back("listen");
        // The listener is already in the core's list when this hook runs, so the 7 is queued for
        // it and comes before Done.
        controller.add(7); // a producer may start from its hook
    });
    controller.setOnCancel([&] { hooks.push_back("cancel"); });
    Recorder recorder;
    auto subscription = recorder.listen(controller.stream());
    EXPECT_EQ(hooks, std::vector<std::string>{"listen"});
    controller.close();
    drain();
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"7", "done"}));
    // "cancel" comes from the delivery of Done, which removes the only listener.
    EXPECT_EQ(hooks, (std::vector<std::string>{"listen", "cancel"}));
    EXPECT_FALSE(subscription.isActive());
    EXPECT_TRUE(controller.isClosed());
}

TEST(Streams, closedStreamRefusesMoreEvents)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    controller.close();
    EXPECT_THROW(controller.add(1), qm::StateError);
    EXPECT_THROW(controller.addError(ioError("late")), qm::StateError);
    // Closing adds a Done event, so a second close() is refused like any other late event.
    EXPECT_THROW(controller.close(), qm::StateError);
}

TEST(Streams, cancelledOrDestroyedSubscriptionGetsNothingMore)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    Recorder cancelled;
    Recorder destroyed;
    auto subscription = cancelled.listen(controller.stream());
    {
        auto dropped = destroyed.listen(controller.stream());
        // Queued for both listeners. The end of the block then destroys `dropped`, which cancels
        // it and discards its queue.
        controller.add(1);
    }
    controller.add(2);
    // Discards the 1 and 2 still waiting; the 3 that follows finds no listener at all.
    subscription.cancel();
    controller.add(3);
    drain();
    EXPECT_TRUE(cancelled.seen.empty());
    EXPECT_TRUE(destroyed.seen.empty());
    EXPECT_FALSE(controller.hasListener());
}

TEST(Streams, listenerCancellingItselfStopsTheRestOfTheBatch)
{
    qm::StreamController<int> controller;
    std::vector<int> seen;
    // Declared ahead of the assignment so that the callback can capture it by reference and cancel
    // through it.
    qm::Subscription subscription;
    subscription = controller.stream().listen([&](const int& value) {
        seen.push_back(value);
        // 1 and 2 wait in the same flush. Its loop checks for a cancel after each event, so the 2
        // is never delivered.
        subscription.cancel();
    });
    controller.add(1);
    controller.add(2);
    drain();
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(Streams, throwingListenerDoesNotStopLaterEvents)
{
    qm::StreamController<int> controller;
    std::vector<int> seen;
    auto subscription = controller.stream().listen([&](const int& value) {
        seen.push_back(value);
        // The listener catches and logs this for the one event, and the same flush goes on to 2.
        if (value == 1)
            throw qm::StateError("listener broke");
    });
    controller.add(1);
    controller.add(2);
    drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(Streams, destroyingTheControllerClosesTheStreamAndDropsItsHooks)
{
    Recorder recorder;
    qm::Subscription subscription;
    int cancels = 0;
    {
        qm::StreamController<int> controller(qm::StreamMode::Broadcast);
        controller.setOnCancel([&] { ++cancels; });
        subscription = recorder.listen(controller.stream());
        // Waits in the listener's queue, and the controller's destructor puts Done behind it. The
        // subscription lives outside the block, so both are still there to deliver.
        controller.add(1);
    }
    drain();
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"1", "done"}));
    EXPECT_EQ(cancels, 0) << "the hook belonged to a producer that is gone";
}

TEST(Lifetime, endsItsSubscriptionsAndStepsNewestFirst)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    std::vector<std::string> order;
    {
        qm::Lifetime lifetime;
        lifetime.add([&] { order.push_back("first step"); });
        controller.stream().listen(lifetime, [&](const int& value) { order.push_back("data " + std::to_string(value)); });
        // At the end of the block this step runs first, then the subscription is cancelled, then
        // the first step runs. The recorded order shows only the two steps.
        lifetime.add([&] { order.push_back("second step"); });
        controller.add(1);
        drain();
        EXPECT_TRUE(controller.hasListener());
    }
    EXPECT_FALSE(controller.hasListener());
    controller.add(2);
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"data 1", "second step", "first step"}));
}

TEST(Lifetime, endCanBeCalledAgainAndTheLifetimeReused)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    qm::Lifetime lifetime;
    int seen = 0;
    controller.stream().listen(lifetime, [&](const int&) { ++seen; });
    lifetime.end();
    EXPECT_FALSE(controller.hasListener());
    // The first subscription ended before any event was added, so the single event counts once,
    // through this one.
    controller.stream().listen(lifetime, [&](const int&) { ++seen; });
    controller.add(1);
    drain();
    EXPECT_EQ(seen, 1);
}

TEST(Lifetime, subscriptionOwnedByAWidgetEndsWithIt)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    int cancels = 0;
    controller.setOnCancel([&] { ++cancels; });
    std::vector<int> seen;
    auto* widget = new QWidget;
    controller.stream().listen(qm::lifetimeOf(widget), [&seen](const int& value) { seen.push_back(value); });
    // The second lifetimeOf() call finds the holder that the first one made, so both subscriptions
    // hang on one child of the widget and end together.
    controller.stream().listen(qm::lifetimeOf(widget), [&seen](const int& value) { seen.push_back(value * 10); });
    EXPECT_EQ(&qm::lifetimeOf(widget), &qm::lifetimeOf(widget));
    controller.add(1);
    drain();
    controller.add(2); // queued, then the widget goes before delivery
    delete widget;
    drain();
    EXPECT_EQ(seen, (std::vector<int>{1, 10}));
    EXPECT_FALSE(controller.hasListener());
    // Two listeners leave with the widget, but only the last departure runs the hook.
    EXPECT_EQ(cancels, 1);
}

// --- firstOf ---------------------------------------------------------------------

TEST(FirstOf, yieldsTheFirstDataEventAndStopsListening)
{
    qm::StreamController<int> controller(qm::StreamMode::Broadcast);
    int cancels = 0;
    controller.setOnCancel([&] { ++cancels; });
    // Runs while firstOf() is subscribing, so 5 and 6 are both queued before anything is
    // delivered. The 5 settles the wait, and the cancel that comes with it discards the 6.
    controller.setOnListen([&] {
        controller.add(5);
        controller.add(6);
    });
    EXPECT_EQ(qm::test::await(qm::firstOf(controller.stream())), 5);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(controller.hasListener());
}

TEST(FirstOf, throwsTheFirstErrorOrStateErrorWhenDoneWithoutData)
{
    {
        qm::StreamController<int> controller;
        // Both events are buffered until firstOf() listens. The error is delivered first and
        // settles the wait, so the 1 behind it is discarded.
        controller.addError(ioError("offline"));
        controller.add(1);
        try {
            qm::test::await(qm::firstOf(controller.stream()));
            FAIL() << "expected the stream's error";
        } catch (const qm::IoError& error) {
            EXPECT_EQ(error.text(), "IoError: offline");
        }
    }
    {
        qm::StreamController<int> controller;
        // Done waits in the buffer for the first listener, and firstOf() turns an end without data
        // into a StateError.
        controller.close();
        EXPECT_THROW(qm::test::await(qm::firstOf(controller.stream())), qm::StateError);
    }
}

} // namespace
