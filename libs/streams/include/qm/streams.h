#pragma once
// Streams of events on the Qt event loop.
//
// A StreamController<T> is the producer's end: add() data, addError() an
// exception, close() to say done. Its stream() is the consumers' end: listen()
// returns a Subscription that delivers the events to the given callbacks until
// it is cancelled, destroyed, or the stream is done.
//
//   qm::StreamController<int> controller(qm::StreamMode::Broadcast);
//   controller.setOnListen([] { /* first listener arrived: start producing */ });
//   controller.setOnCancel([] { /* last listener left: stop producing */ });
//
//   class CounterView : public QWidget {
//   public:
//       explicit CounterView(const qm::Stream<int>& counts) {
//           counts.listen(qm::lifetimeOf(this), [this](const int& count) { show(count); });
//       }
//   };
//
//   controller.add(1); // delivered after the current event, never inside add()
//
// Rules that always hold:
// - Every event is delivered from the event loop after the call that added
//   it, in the order added, never from inside add(), addError(), close() or
//   listen().
// - After cancel() (or the subscription's destruction) no callback of that
//   subscription runs, not even for events already added.
// - A single-listener stream accepts one listener in its life and buffers
//   events until it arrives; a broadcast stream hands each event to the
//   listeners present when it was added and drops events nobody listens to.
// - An error event does not end a subscription; done does.
// - Everything runs on the one UI thread.

#include "qm/errors.h"

#include <QObject>
#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

namespace detail {

// What a Subscription ends.
class Cancellable {
public:
    virtual ~Cancellable() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Runs the task from the event loop, after the current event.
void postToEventLoop(std::function<void()> task);
void logUnhandledError(const std::exception_ptr& error);
void logListenerFailure(const std::exception_ptr& error);

} // namespace detail

// A listener's hold on a stream (or on anything else that delivers callbacks).
// Move-only; destroying it cancels it.
class Subscription {
public:
    Subscription() noexcept = default;
    explicit Subscription(std::shared_ptr<detail::Cancellable> target) noexcept : m_target(std::move(target)) {}
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_target = std::move(other.m_target);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    // Stops delivery at once; later events, and events already added but not
    // yet delivered, never reach the callbacks.
    void cancel()
    {
        if (auto target = std::exchange(m_target, nullptr))
            target->cancel();
    }
    // True until cancelled or until the stream's done event was delivered.
    bool isActive() const { return m_target && m_target->isActive(); }

private:
    std::shared_ptr<detail::Cancellable> m_target;
};

// Owns subscriptions (and clean-up steps) and ends them all when it is
// destroyed, newest first. Give every widget or controller one, so that no
// callback can reach an object that is gone.
class Lifetime {
public:
    Lifetime() = default;
    ~Lifetime() { end(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    void add(Subscription subscription);
    // Runs the step when the lifetime ends.
    void add(std::function<void()> onEnd);
    // Ends everything added so far; the lifetime can be used again.
    void end();

private:
    std::vector<std::variant<Subscription, std::function<void()>>> m_items;
};

// The lifetime of a QObject (a widget): made on first use, ended when the
// object is destroyed.
Lifetime& lifetimeOf(QObject* owner);

enum class StreamMode { SingleListener, Broadcast };

template <typename T>
class StreamController;

namespace detail {
template <typename T>
class StreamCore;
}

// The consumers' end of a stream. Copies refer to the same stream.
template <typename T>
class Stream {
public:
    // A stream that is already done.
    Stream();

    // Delivers the stream's events until the subscription ends. Without an
    // error callback an error event is written as one debug line. Throws
    // StateError when a single-listener stream already had its listener.
    [[nodiscard]] Subscription listen(std::function<void(const T&)> onData,
                                      std::function<void(std::exception_ptr)> onError = {},
                                      std::function<void()> onDone = {}) const;
    // The same, with the subscription owned by the lifetime.
    void listen(Lifetime& lifetime, std::function<void(const T&)> onData,
                std::function<void(std::exception_ptr)> onError = {}, std::function<void()> onDone = {}) const
    {
        lifetime.add(listen(std::move(onData), std::move(onError), std::move(onDone)));
    }

    bool isBroadcast() const;

private:
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<detail::StreamCore<T>> core) : m_core(std::move(core)) {}
    std::shared_ptr<detail::StreamCore<T>> m_core;
};

// The producer's end of a stream. Move-only. Destroying it closes the stream
// (listeners get done) and drops its hooks.
template <typename T>
class StreamController {
public:
    explicit StreamController(StreamMode mode = StreamMode::SingleListener);
    StreamController(StreamController&&) noexcept = default;
    StreamController& operator=(StreamController&& other) noexcept;
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;
    ~StreamController();

    Stream<T> stream() const { return Stream<T>(m_core); }

    // Each throws StateError once the stream is closed.
    void add(T value);
    void addError(std::exception_ptr error);
    void close();

    bool isClosed() const;
    bool hasListener() const;

    // Runs inside listen() when the first listener arrives (for a broadcast
    // stream: each time the count of listeners goes from none to one).
    void setOnListen(std::function<void()> hook);
    // Runs when the last listener leaves, by cancelling or because done
    // reached it.
    void setOnCancel(std::function<void()> hook);

private:
    void release() noexcept;
    std::shared_ptr<detail::StreamCore<T>> m_core;
};

// Waits for the stream's first event: yields its data, throws its error, or
// throws StateError when the stream is done without data. Listens only until
// that event.
template <typename T>
QCoro::Task<T> firstOf(Stream<T> stream);

} // namespace qm

#include "qm/streams_impl.h"
