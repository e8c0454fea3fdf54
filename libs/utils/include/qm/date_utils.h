#pragma once
// Day keys and the texts in which dates and times are shown. Month and weekday
// names are fixed English (United States) ones, whatever the system locale.
// Every function reads its date in local time; "now" comes from an injected
// clock.

#include "qm/time.h"

#include <QDate>
#include <QString>

namespace qm {

// Local midnight of the date's local calendar day.
qm::Instant dateOnly(const qm::Instant& date);

// The local calendar day, as the date picker and day arithmetic take it.
QDate localDate(const qm::Instant& date);

// "yyyy-MM-dd" of the local day, e.g. "2025-03-07"; names daily records.
QString dateKey(const qm::Instant& date);

// "7 Mar" when the local date falls in now's year (now read as given), else
// "7 Mar 2024".
QString formatDate(const qm::Instant& date, const qm::Instant& now);
// The same with now from the clock.
QString formatDate(const qm::Instant& date, const qm::Clock& clock);

// "7 Mar 2025, 09:05": local, 24-hour clock.
QString formatDateTime(const qm::Instant& date);

// The full weekday name in capitals: "FRIDAY".
QString weekdayLabel(const qm::Instant& date);

// How long ago, seen from the clock's now: "Just now", "5 min ago", "3 hr ago"
// (same day), "Yesterday", "2 days ago" (under a week; "1 days ago" too), else
// formatDate. A date in the future gives formatDate.
QString relativeDate(const qm::Instant& date, const qm::Clock& clock);

} // namespace qm
