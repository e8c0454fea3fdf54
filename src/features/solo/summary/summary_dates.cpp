/*
 * Rebuilds a moment from its local year, month and day alone.
 */
#include "features/solo/summary/summary_dates.h"

namespace quill {

qm::Instant localDateOf(const qm::Instant& moment)
{
    // Converted first: 23:30 UTC is already the next day at UTC+2.
    const qm::Instant::Fields day = moment.toLocal().fields();
    return qm::Instant::local(day.year, day.month, day.day);
}

} // namespace quill
