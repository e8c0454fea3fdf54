#pragma once
// The one stream of the local store's committed writes. Each write that went
// through is announced with what it wrote and for which session; a write that
// failed is not announced. Readers of the store follow it instead of every
// writer knowing which cached reads to refresh.

#include "qm/streams.h"

#include <QCoroTask>
#include <QString>

namespace qm {

enum class LocalWriteKind { session, answer, insight, opportunity };

QString valueName(LocalWriteKind kind);

struct LocalWrite {
    LocalWriteKind kind = LocalWriteKind::session;
    QString sessionId;
    // For an insight, its card id: the card of a note, or the marker of a
    // reserved record (see ReservedInsight). Empty for the other kinds.
    QString record;
    friend bool operator==(const LocalWrite&, const LocalWrite&) = default;
};

class LocalWrites {
public:
    LocalWrites();

    // Broadcast: each write reaches the listeners present when it was made.
    qm::Stream<LocalWrite> stream() const { return m_controller.stream(); }

    // Adds the write to the stream and resumes the writer only after the
    // listeners have had it, so that whoever wrote reads what follows from
    // its write (not what was cached before it) as soon as it goes on.
    QCoro::Task<> announce(LocalWrite write);

private:
    qm::StreamController<LocalWrite> m_controller;
};

} // namespace qm
