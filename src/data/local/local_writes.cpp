/*
 * Turns each write into the set of counters it falls under, raises them, and then publishes the
 * write on the stream. A counter is found by the exact combination of kind, session and record, so
 * a reader sees movement only under a key that revisionsOf() builds.
 */
#include "data/local/local_writes.h"

#include "domain/models/reserved_insight.h"

#include <QList>

#include <algorithm>
#include <coroutine>

namespace qm {

namespace {

// Resumes the coroutine from the event loop, behind the events posted before
// it: the stream posts its deliveries in the same queue.
struct AfterQueuedEvents {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // The writer stays suspended until the event loop runs this callback.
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

// An insight for session "s1" under the recall marker counts in four revisions: its kind, kind
// with "s1", kind with the marker, and all three together. An ordinary note in "s1" counts only in
// the first two.
QList<LocalRevision> revisionsOf(const LocalWrite& write)
{
    const bool ownRecord = std::ranges::count(recordsWithRevision(), write.record) > 0;
    QList<LocalRevision> counted{{write.kind, {}, {}}};
    if (!write.sessionId.isEmpty())
        counted.append({write.kind, write.sessionId, {}});
    if (ownRecord) {
        counted.append({write.kind, {}, write.record});
        if (!write.sessionId.isEmpty())
            counted.append({write.kind, write.sessionId, write.record});
    }
    return counted;
}

size_t qHash(const LocalRevision& revision, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(revision.kind), revision.sessionId, revision.record);
}

std::array<QString, 3> recordsWithRevision()
{
    return {ReservedInsight::growthMarker, ReservedInsight::recallMarker, ReservedInsight::dailyDecisionMarker};
}

LocalWrites::LocalWrites() : m_controller(qm::StreamMode::Broadcast) {}

quint64 LocalWrites::revision(const LocalRevision& revision) const
{
    // After 3 counted writes and 2 refreshes this gives 5, or 3 if the revision names a record. A
    // key never counted starts from 0.
    return m_revisions.value(revision) + (revision.record.isEmpty() ? m_refreshes : 0);
}

QCoro::Task<> LocalWrites::announce(LocalWrite write)
{
    for (const LocalRevision& revision : revisionsOf(write))
        ++m_revisions[revision];
    // Asked before the write goes out; with no listener the writer continues without a trip
    // through the event loop.
    const bool heard = m_controller.hasListener();
    m_controller.add(std::move(write));
    if (heard)
        co_await AfterQueuedEvents{};
}

} // namespace qm
