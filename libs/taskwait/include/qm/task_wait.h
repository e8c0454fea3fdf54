#pragma once
// Waiting for a task from outside any coroutine, by running the Qt event loop
// on this thread: for tests, benchmarks and the gallery, which drive the
// application from plain functions. The application itself never waits so.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qm {

// Thrown when a task did not finish within its bound.
class TaskTimeout : public std::runtime_error {
public:
    explicit TaskTimeout(std::chrono::milliseconds bound);
};

// The bound of a wait that should end: long enough that only a hang reaches
// it, on a loaded machine and under the sanitizers alike.
inline constexpr std::chrono::milliseconds kHangBound = std::chrono::seconds(30);

// Runs the Qt event loop until the predicate holds or the bound passes.
// Returns whether the predicate held.
template <typename Predicate>
bool runUntil(Predicate done, std::chrono::milliseconds bound = kHangBound)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() >= bound.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Runs the event loop until the task finishes and returns its result; an
// exception of the task is rethrown. Throws TaskTimeout after the bound.
template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds bound = kHangBound)
{
    bool finished = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(0);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    };
    auto running = waiter();
    if (!runUntil([&] { return finished; }, bound))
        throw TaskTimeout(bound);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace qm
