#pragma once
// Where each session of a read of the sessions finds its insights among the
// insights grouped by session (SessionRepository::insightsBySession), kept
// while the sessions are the same read and every list is of the session it
// was of. After a put the store hands out the same lists but the ones it
// changed, so only those are asked their session again.

#include "data/providers/derived_memo.h"
#include "domain/models/insight.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace qm {

struct SessionPlaces {
    // Per session of the read, its list among the grouped insights; -1: none.
    std::vector<qsizetype> listOf;
    // The lists of sessions the read does not hold, in their order.
    std::vector<qsizetype> unpaired;
};

// sessionIds: the read's ids, as sessionIdsOf keeps them (the same list for
// the same read); bySession: lists never empty, in the order of their ids.
std::shared_ptr<const SessionPlaces> sessionPlacesOf(DerivedMemos& memos, const QList<QString>& sessionIds,
                                                     const QList<QList<Insight>>& bySession);

} // namespace qm
