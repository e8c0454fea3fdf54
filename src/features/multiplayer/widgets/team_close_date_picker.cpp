#include "features/multiplayer/widgets/team_close_date_picker.h"

#include "core/widgets/date_picker.h"
#include "features/multiplayer/widgets/team_close_clock.h"

#include <QDate>

#include <algorithm>
#include <chrono>

namespace qm {

namespace {

QDate localDay(const qm::Instant& instant)
{
    const qm::Instant local = instant.toLocal();
    return QDate(local.year(), local.month(), local.day());
}

} // namespace

QCoro::Task<std::optional<qm::Instant>> teamCloseDefaultPicker(QWidget* context, qm::Instant initial)
{
    const qm::Instant now = teamCloseNow(context);
    const QDate first = localDay(now - std::chrono::hours(24));
    const QDate last = localDay(now + std::chrono::days(365));
    const QDate start = std::clamp(localDay(initial), first, last);
    const std::optional<QDate> picked = co_await showDatePickerDialog(context, first, start, last, localDay(now));
    if (!picked)
        co_return std::nullopt;
    co_return qm::Instant::local(picked->year(), picked->month(), picked->day());
}

} // namespace qm
