#pragma once
// Waiting on an HTTP reply with time limits on an injectable scheduler, for
// ServiceTransport and the readers of its streamed replies. The waiting coroutine is always
// resumed from the event loop, never from inside a signal of the reply, so it
// may release the reply as soon as it wakes.

#include "qm/scheduler.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace qm {

class ReplyWatch {
public:
    // Wakes on the reply's head, data, end and destruction.
    ReplyWatch(QNetworkReply* reply, qm::Scheduler& scheduler);
    ~ReplyWatch();
    ReplyWatch(const ReplyWatch&) = delete;
    ReplyWatch& operator=(const ReplyWatch&) = delete;

    // Starts the time limit anew; expired() once it has passed.
    void arm(std::chrono::milliseconds limit);
    bool expired() const { return m_expired; }

    // Wakes the waiting coroutine (or the next wait) from outside.
    void wake();

    struct Awaiter {
        ReplyWatch& watch;
        bool await_ready() const noexcept { return watch.m_pending; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { watch.m_waiter = waiter; }
        void await_resume() noexcept { watch.m_pending = false; }
    };
    // Waits for the next news: something from the reply, the limit, or wake().
    // Callers check what happened and wait again; a wake may be spurious.
    Awaiter next() { return Awaiter{*this}; }

private:
    QObject m_context;
    QPointer<QNetworkReply> m_reply;
    qm::Scheduler& m_scheduler;
    qm::TimerHandle m_limit;
    bool m_expired = false;
    bool m_pending = false;
    std::coroutine_handle<> m_waiter;
};

// Deletes the reply (later) when the owning coroutine is done with it,
// unless it is already gone with its HTTP client.
class ReplyHolder {
public:
    explicit ReplyHolder(QNetworkReply* reply) : m_reply(reply) {}
    ~ReplyHolder() { release(); }
    ReplyHolder(const ReplyHolder&) = delete;
    ReplyHolder& operator=(const ReplyHolder&) = delete;

    QNetworkReply* get() const { return m_reply.data(); }
    QNetworkReply* operator->() const { return m_reply.data(); }
    explicit operator bool() const { return !m_reply.isNull(); }
    // Stops the transfer and frees the reply.
    void release();

private:
    QPointer<QNetworkReply> m_reply;
};

} // namespace qm
