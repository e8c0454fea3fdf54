/*
 * Runs the date picker around the current day and turns the chosen day into an instant.
 */
#include "features/multiplayer/widgets/team_close_date_picker.h"

#include "core/widgets/date_picker.h"
#include "features/multiplayer/widgets/team_close_clock.h"

#include "qm/date_utils.h"

#include <QDate>

#include <algorithm>
#include <chrono>

namespace qm {

QCoro::Task<std::optional<qm::Instant>> teamCloseDefaultPicker(QWidget* context, qm::Instant initial)
{
    // Taken once, so both limits and today's mark come from the same moment.
    const qm::Instant now = teamCloseNow(context);
    const QDate first = localDate(now - std::chrono::hours(24));
    const QDate last = localDate(now + std::chrono::days(365));
    // With today at 10 March, a stored 1 January starts the picker on 9 March.
    const QDate start = std::clamp(localDate(initial), first, last);
    const std::optional<QDate> picked = co_await showDatePickerDialog(context, first, start, last, localDate(now));
    if (!picked)
        co_return std::nullopt;
    co_return qm::Instant::local(picked->year(), picked->month(), picked->day());
}

} // namespace qm
