#include "data/local/local_writes.h"

#include <coroutine>

namespace qm {

namespace {

// Resumes the coroutine from the event loop, behind the events posted before
// it: the stream posts its deliveries in the same queue.
struct AfterQueuedEvents {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        detail::postToEventLoop([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QString valueName(LocalWriteKind kind)
{
    switch (kind) {
    case LocalWriteKind::session: return QStringLiteral("session");
    case LocalWriteKind::answer: return QStringLiteral("answer");
    case LocalWriteKind::insight: return QStringLiteral("insight");
    case LocalWriteKind::opportunity: return QStringLiteral("opportunity");
    }
    return {};
}

LocalWrites::LocalWrites() : m_controller(qm::StreamMode::Broadcast) {}

QCoro::Task<> LocalWrites::announce(LocalWrite write)
{
    const bool heard = m_controller.hasListener();
    m_controller.add(std::move(write));
    if (heard)
        co_await AfterQueuedEvents{};
}

} // namespace qm
