#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// A value that arrives later, awaited without a nested event loop: overlays
// complete it when they close, and whoever awaits wait() resumes on a later
// turn of the event loop (never inside the closing view's own event
// handler). The first completion wins; copies share one state.
template <typename T>
class Completer {
public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->value.has_value(); }

    void complete(T value)
    {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        auto state = m_state;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                auto waiters = std::move(state->waiters);
                state->waiters.clear();
                for (auto handle : waiters)
                    handle.resume();
            },
            Qt::QueuedConnection);
    }

    QCoro::Task<T> wait() const { return waitOn(m_state); }

private:
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // Trivially destructible on purpose: the coroutine frame owns the state,
    // and GCC 12 may destroy a temporary awaiter twice.
    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() const { return *state->value; }
    };

    static QCoro::Task<T> waitOn(std::shared_ptr<State> state)
    {
        Awaiter awaiter{state.get()};
        T value = co_await awaiter;
        co_return value;
    }

    std::shared_ptr<State> m_state;
};

} // namespace qm
