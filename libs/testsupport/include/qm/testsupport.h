#pragma once
// Test helpers shared by every test executable.
//
// The shared test main (target qm::testmain) puts Qt on the offscreen platform,
// fixes the time zone to UTC unless a test sets another, starts a QApplication
// and runs GoogleTest.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace qm::test {

// Sets the process time zone (a TZ database name such as "Asia/Bangkok") and
// restores the previous one when destroyed.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<QByteArray> m_previous;
};

// Collects the debug lines written while it lives; other messages go on to
// the handler that was installed before.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const QStringList& lines() const;
    // The lines that begin with the prefix.
    QStringList startingWith(const QString& prefix) const;
};

// Thrown when a task did not finish within its bound.
class TaskTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the Qt event loop until the predicate holds or the bound passes.
// Returns whether the predicate held.
template <typename Predicate>
bool runUntil(Predicate done, std::chrono::milliseconds bound = std::chrono::seconds(5))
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
T await(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(5))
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
        throw TaskTimeout("task did not finish within " + std::to_string(bound.count()) + " ms");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace qm::test
