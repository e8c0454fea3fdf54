/*
 * Events run from a StreamController into a shared StreamCore, which hands them to its listeners,
 * or buffers them while a single-listener stream has not been listened to. Each listener has its
 * own queue and drains it in a task posted to the event loop, so add() itself never runs a
 * callback. The core owns its listeners and they point back weakly, which avoids a cycle. Done
 * takes the same path as data and ends the subscription when delivered. Nothing locks, so calls
 * belong on the event loop's thread.
 */
#pragma once
// Template bodies of qm/streams.h. Nothing here is public API.

#include <algorithm>

namespace qm::detail {

// `value` is set only for Data and `error` only for Error. The factories keep to this, and
// deliver() dereferences `value` on the strength of the kind alone.
template <typename T>
struct StreamEvent {
    enum class Kind { Data, Error, Done };
    Kind kind;
    std::optional<T> value;
    std::exception_ptr error;

    static StreamEvent data(T value) { return {Kind::Data, std::move(value), nullptr}; }
    static StreamEvent failure(std::exception_ptr error) { return {Kind::Error, std::nullopt, std::move(error)}; }
    static StreamEvent done() { return {Kind::Done, std::nullopt, nullptr}; }
};

template <typename T>
class StreamListener final : public Cancellable, public std::enable_shared_from_this<StreamListener<T>> {
public:
    StreamListener(std::weak_ptr<StreamCore<T>> core, std::function<void(const T&)> onData,
                   std::function<void(std::exception_ptr)> onError, std::function<void()> onDone)
        : m_core(std::move(core)), m_onData(std::move(onData)), m_onError(std::move(onError)), m_onDone(std::move(onDone))
    {
    }

    void push(StreamEvent<T> event)
    {
        if (!m_active)
            return;
        m_pending.push_back(std::move(event));
        // One posted flush serves a whole batch: three pushes before the loop turns leave three
        // pending events and one task.
        if (m_flushQueued)
            return;
        m_flushQueued = true;
        postToEventLoop([weak = this->weak_from_this()] {
            if (auto self = weak.lock())
                self->flush();
        });
    }

    void cancel() override
    {
        if (!m_active)
            return;
        // Set before removeListener(), which may run the onCancel hook: a nested cancel() then
        // returns at once and a late push is ignored.
        m_active = false;
        m_pending.clear();
        if (auto core = m_core.lock())
            core->removeListener(this);
    }

    bool isActive() const override { return m_active; }

private:
    void flush()
    {
        // Reset before the loop so that a push from a callback posts a further flush. With 1 and 2
        // pending, a 3 added during 1 is still delivered by this loop, and the later flush finds
        // nothing.
        m_flushQueued = false;
        while (m_active && !m_pending.empty()) {
            // Taken off the queue before the callback runs, because the callback may push or
            // cancel and so change the deque under a reference.
            StreamEvent<T> event = std::move(m_pending.front());
            m_pending.pop_front();
            deliver(event);
        }
    }

    void deliver(StreamEvent<T>& event)
    {
        try {
            switch (event.kind) {
            case StreamEvent<T>::Kind::Data:
                if (m_onData)
                    m_onData(*event.value);
                break;
            case StreamEvent<T>::Kind::Error:
                if (m_onError)
                    m_onError(event.error);
                else
                    logUnhandledError(event.error);
                break;
            case StreamEvent<T>::Kind::Done:
                // Cancelling first means the core has dropped this listener, and has run the
                // onCancel hook if it was the last, before onDone is called.
                cancel();
                if (m_onDone)
                    m_onDone();
                break;
            }
        } catch (...) {
            // Unwinding into the event loop would end the program.
            logListenerFailure(std::current_exception());
        }
    }

    std::weak_ptr<StreamCore<T>> m_core;
    std::function<void(const T&)> m_onData;
    std::function<void(std::exception_ptr)> m_onError;
    std::function<void()> m_onDone;
    std::deque<StreamEvent<T>> m_pending;
    bool m_active = true;
    bool m_flushQueued = false;
};

template <typename T>
class StreamCore final : public std::enable_shared_from_this<StreamCore<T>> {
public:
    explicit StreamCore(StreamMode mode) : m_mode(mode) {}

    void add(StreamEvent<T> event)
    {
        if (m_closed)
            throw StateError(QStringLiteral("cannot add an event to a closed stream"));
        if (event.kind == StreamEvent<T>::Kind::Done)
            m_closed = true;
        // Done is buffered like the rest: add(1) and close() before anyone listens leave two
        // events for the later listener. The flag stays set once that listener has left, so events
        // then meet an empty list and are dropped.
        if (m_mode == StreamMode::SingleListener && !m_listenedOnce) {
            m_buffer.push_back(std::move(event));
            return;
        }
        // Snapshot: a listener's push never changes the list, but stay safe.
        const auto listeners = m_listeners;
        // The last listener takes the original and the others get copies: three listeners cost two
        // copies.
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (i + 1 == listeners.size())
                listeners[i]->push(std::move(event));
            else
                listeners[i]->push(event);
        }
    }

    Subscription listen(std::function<void(const T&)> onData, std::function<void(std::exception_ptr)> onError,
                        std::function<void()> onDone)
    {
        if (m_mode == StreamMode::SingleListener && m_listenedOnce)
            throw StateError(QStringLiteral("a single-listener stream can be listened to only once"));
        auto listener = std::make_shared<StreamListener<T>>(this->weak_from_this(), std::move(onData),
                                                            std::move(onError), std::move(onDone));
        // Set before the hook below runs, so that events added from it go to the listener and not
        // into the buffer.
        m_listenedOnce = true;
        if (m_mode == StreamMode::SingleListener) {
            auto buffered = std::move(m_buffer);
            m_buffer.clear();
            for (auto& event : buffered)
                listener->push(std::move(event));
        } else if (m_closed) {
            listener->push(StreamEvent<T>::done());
        }
        const bool wasClosed = m_closed;
        m_listeners.push_back(listener);
        // True on each step from none to one, so a broadcast stream whose listeners have all left
        // calls the hook again for the next. A closed stream is skipped, as it accepts no more
        // events.
        if (m_listeners.size() == 1 && m_onListen && !wasClosed) {
            // The copy stays callable even if the hook replaces or detaches the stored one while
            // it runs.
            auto hook = m_onListen;
            hook();
        }
        return Subscription(std::move(listener));
    }

    void removeListener(const StreamListener<T>* listener)
    {
        const auto before = m_listeners.size();
        std::erase_if(m_listeners, [listener](const auto& present) { return present.get() == listener; });
        // With two listeners the first removal leaves one and runs nothing; the second runs the
        // hook. Removing from a list that is already empty does not run it again.
        if (before > 0 && m_listeners.empty() && m_onCancel) {
            auto hook = m_onCancel;
            hook();
        }
    }

    void detachHooks()
    {
        m_onListen = nullptr;
        m_onCancel = nullptr;
    }

    StreamMode m_mode;
    bool m_closed = false;
    bool m_listenedOnce = false;
    std::vector<std::shared_ptr<StreamListener<T>>> m_listeners;
    std::deque<StreamEvent<T>> m_buffer;
    std::function<void()> m_onListen;
    std::function<void()> m_onCancel;
};

// Copied by the coroutine machinery: all state sits in the shared node.
template <typename T>
class FirstOfAwaiter {
public:
    explicit FirstOfAwaiter(Stream<T> stream) : m_stream(std::move(stream)), m_node(std::make_shared<Node>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_node->handle = handle;
        // The node owns the subscription, whose listener holds these callbacks; a strong pointer
        // in them would close a cycle.
        std::weak_ptr<Node> weak = m_node;
        m_node->subscription = m_stream.listen(
            [weak](const T& value) { settle(weak, value, nullptr); },
            [weak](std::exception_ptr error) { settle(weak, std::nullopt, std::move(error)); },
            [weak] {
                settle(weak, std::nullopt,
                       std::make_exception_ptr(StateError(QStringLiteral("the stream ended without an event"))));
            });
    }

    T await_resume()
    {
        if (m_node->error)
            std::rethrow_exception(m_node->error);
        return std::move(*m_node->value);
    }

private:
    struct Node {
        std::coroutine_handle<> handle;
        std::optional<T> value;
        std::exception_ptr error;
        Subscription subscription;
    };

    static void settle(const std::weak_ptr<Node>& weak, std::optional<T> value, std::exception_ptr error)
    {
        // Keeps the node alive through resume(), which may destroy the awaiter that owns it.
        auto node = weak.lock();
        if (!node || !node->handle)
            return;
        node->value = std::move(value);
        node->error = std::move(error);
        node->subscription.cancel();
        // The handle is cleared before the coroutine continues, so a later settle() returns early
        // and nothing is resumed twice. The coroutine runs on inside the delivery of the event.
        std::exchange(node->handle, nullptr).resume();
    }

    Stream<T> m_stream;
    std::shared_ptr<Node> m_node;
};

} // namespace qm::detail

namespace qm {

// An empty stream is a broadcast one that is already closed, so a listener gets Done and nothing
// else.
template <typename T>
Stream<T>::Stream() : m_core(std::make_shared<detail::StreamCore<T>>(StreamMode::Broadcast))
{
    m_core->add(detail::StreamEvent<T>::done());
}

template <typename T>
Subscription Stream<T>::listen(std::function<void(const T&)> onData, std::function<void(std::exception_ptr)> onError,
                               std::function<void()> onDone) const
{
    return m_core->listen(std::move(onData), std::move(onError), std::move(onDone));
}

template <typename T>
bool Stream<T>::isBroadcast() const
{
    return m_core->m_mode == StreamMode::Broadcast;
}

template <typename T>
StreamController<T>::StreamController(StreamMode mode) : m_core(std::make_shared<detail::StreamCore<T>>(mode))
{
}

template <typename T>
StreamController<T>& StreamController<T>::operator=(StreamController&& other) noexcept
{
    if (this != &other) {
        release();
        m_core = std::move(other.m_core);
    }
    return *this;
}

template <typename T>
StreamController<T>::~StreamController()
{
    release();
}

template <typename T>
void StreamController<T>::release() noexcept
{
    if (!m_core)
        return;
    // The producer is going: its hooks must not run after it.
    m_core->detachHooks();
    // add() throws on a closed stream, and an exception leaving this noexcept method would end the
    // program.
    if (!m_core->m_closed)
        m_core->add(detail::StreamEvent<T>::done());
    // The core may die here, yet events already queued, Done included, still arrive: they sit in
    // the listener, which its subscription keeps alive.
    m_core.reset();
}

template <typename T>
void StreamController<T>::add(T value)
{
    m_core->add(detail::StreamEvent<T>::data(std::move(value)));
}

template <typename T>
void StreamController<T>::addError(std::exception_ptr error)
{
    m_core->add(detail::StreamEvent<T>::failure(std::move(error)));
}

template <typename T>
void StreamController<T>::close()
{
    m_core->add(detail::StreamEvent<T>::done());
}

template <typename T>
bool StreamController<T>::isClosed() const
{
    return m_core->m_closed;
}

// Can still be true right after close(): a listener leaves when its Done is delivered or when it
// is cancelled.
template <typename T>
bool StreamController<T>::hasListener() const
{
    return !m_core->m_listeners.empty();
}

template <typename T>
void StreamController<T>::setOnListen(std::function<void()> hook)
{
    m_core->m_onListen = std::move(hook);
}

template <typename T>
void StreamController<T>::setOnCancel(std::function<void()> hook)
{
    m_core->m_onCancel = std::move(hook);
}

template <typename T>
QCoro::Task<T> firstOf(Stream<T> stream)
{
    co_return co_await detail::FirstOfAwaiter<T>(std::move(stream));
}

} // namespace qm
