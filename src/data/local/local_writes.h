#pragma once
// The one stream of the local store's committed writes, and the store's
// revisions. Each write that went through is announced with what it wrote and
// for which session, and counts in the revisions it falls under; a write that
// failed is neither. Readers of the store follow the revisions of what they
// read instead of every writer knowing which cached reads to refresh.

#include "qm/streams.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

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

// Which writes a revision counts: every write of a kind, or only those for
// one session, or only those of one reserved record (for a reader that must
// not move on with the other insights), or both. Empty means any.
struct LocalRevision {
    LocalWriteKind kind = LocalWriteKind::session;
    QString sessionId;
    QString record;
    friend bool operator==(const LocalRevision&, const LocalRevision&) = default;
};

size_t qHash(const LocalRevision& revision, size_t seed = 0);

// The reserved records that have revisions of their own.
std::array<QString, 3> recordsWithRevision();
// The revisions a write counts in: any of its kind, its session's, and its
// record's where that record has revisions of its own.
QList<LocalRevision> revisionsOf(const LocalWrite& write);

class LocalWrites {
public:
    LocalWrites();

    // How many committed writes the revision has counted, from 0 when the
    // store opened, plus the refreshes for a revision of no one record. It
    // moves on before the write is announced.
    quint64 revision(const LocalRevision& revision) const;
    // Moves every revision on but those of one record, without a write: a
    // refresh asks every reader of the store to read it again, except those
    // that follow one record alone.
    void refresh() { ++m_refreshes; }

    // Broadcast: each write reaches the listeners present when it was made.
    qm::Stream<LocalWrite> stream() const { return m_controller.stream(); }

    // Adds the write to the stream and resumes the writer only after the
    // listeners have had it, so that whoever wrote reads what follows from
    // its write (not what was cached before it) as soon as it goes on.
    QCoro::Task<> announce(LocalWrite write);

private:
    qm::StreamController<LocalWrite> m_controller;
    QHash<LocalRevision, quint64> m_revisions;
    quint64 m_refreshes = 0;
};

} // namespace qm

template <>
struct std::hash<qm::LocalRevision> {
    std::size_t operator()(const qm::LocalRevision& revision) const noexcept { return qm::qHash(revision); }
};
