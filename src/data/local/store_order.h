#pragma once
// The session store's order of two records of one box saved at the same
// moment: that of the keys they are stored under, which are their ids. A
// whole-box read (allInsights, say) gives the records of one time in it.

#include "qm/boxstore.h"

#include <QString>

namespace qm {

inline bool storedBefore(const QString& aId, const QString& bId)
{
    return qm::Box::storedKey(aId) < qm::Box::storedKey(bId);
}

} // namespace qm
