#pragma once
// Small helpers shared by the state container's tests.

#include "qm/state.h"
#include "qm/testsupport.h"

#include <QCoreApplication>

#include <functional>
#include <string>
#include <vector>

namespace qm::statetest {

// Runs every event already posted, and those they post in turn.
inline void drain()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// A value that arrives when the test says so; coroutines wait on it.
template <typename T>
class Gate {
public:
    QCoro::Task<T> wait() { return qm::firstOf(m_values.stream()); }
    void open(T value) { m_values.add(std::move(value)); }
    void fail(std::exception_ptr error) { m_values.addError(std::move(error)); }

private:
    qm::StreamController<T> m_values{qm::StreamMode::Broadcast};
};

// Suspends until after the current event, like a reply from a socket or a
// disk would, without touching any scheduler.
inline QCoro::Task<> eventLoopHop()
{
    qm::StreamController<int> hop;
    hop.add(0);
    co_await qm::firstOf(hop.stream());
}

inline std::exception_ptr ioError(const char* message) { return std::make_exception_ptr(qm::IoError(message)); }

// Records the states a listener saw, as short texts: "loading", "data 3",
// "loading+error", "error".
template <typename T>
std::string describe(const qm::AsyncValue<T>& value)
{
    std::string text = value.isLoading() ? "loading" : "";
    if (const T* data = value.valueOrNull())
        text += (text.empty() ? "data " : "+data ") + std::to_string(*data);
    if (value.hasError())
        text += text.empty() ? "error" : "+error";
    return text;
}

} // namespace qm::statetest
