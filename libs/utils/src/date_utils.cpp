/*
 * Turns an instant into a calendar day or the text that shows it. The date is converted to local
 * time first, so the answer follows the device's time zone, while the now that some texts are
 * compared with is read in the zone it comes in. relativeDate counts back from the clock through
 * minutes, hours and days, and hands anything in the future or a week old and more to formatDate.
 */
#include "qm/date_utils.h"

#include <array>

namespace qm {

namespace {

using namespace std::chrono_literals;

constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays{"Monday", "Tuesday", "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};

QString padded(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

// month runs from 1 to 12; at() throws std::out_of_range for anything else, 0 included, since -1
// turns into a huge index.
QString monthAbbreviation(int month) { return QLatin1String(kMonths.at(static_cast<std::size_t>(month - 1))); }

// "d MMM"
QString dayAndMonth(const qm::Instant::Fields& f)
{
    return QString::number(f.day) + u' ' + monthAbbreviation(f.month);
}

// Both dates read as given, not converted.
bool isSameDay(const qm::Instant& a, const qm::Instant& b)
{
    const qm::Instant::Fields x = a.fields();
    const qm::Instant::Fields y = b.fields();
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

} // namespace

qm::Instant dateOnly(const qm::Instant& date)
{
    const qm::Instant::Fields f = date.toLocal().fields();
    return qm::Instant::local(f.year, f.month, f.day);
}

QDate localDate(const qm::Instant& date)
{
    const qm::Instant::Fields f = date.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

QString dateKey(const qm::Instant& date)
{
    const qm::Instant::Fields f = dateOnly(date).fields();
    return padded(f.year, 4) + u'-' + padded(f.month, 2) + u'-' + padded(f.day, 2);
}

QString formatDate(const qm::Instant& date, const qm::Instant& now)
{
    const qm::Instant::Fields f = date.toLocal().fields();
    if (f.year == now.year())
        return dayAndMonth(f);
    return dayAndMonth(f) + u' ' + padded(f.year, 4);
}

QString formatDate(const qm::Instant& date, const qm::Clock& clock) { return formatDate(date, clock.now()); }

QString formatDateTime(const qm::Instant& date)
{
    const qm::Instant::Fields f = date.toLocal().fields();
    return dayAndMonth(f) + u' ' + padded(f.year, 4) + QStringLiteral(", ") + padded(f.hour, 2) + u':'
        + padded(f.minute, 2);
}

QString weekdayLabel(const qm::Instant& date)
{
    // weekday() counts from 1 for Monday to 7 for Sunday, one ahead of the list: a Friday, 5,
    // picks index 4.
    const int weekday = date.toLocal().weekday();
    return QString(QLatin1String(kWeekdays.at(static_cast<std::size_t>(weekday - 1)))).toUpper();
}

QString relativeDate(const qm::Instant& date, const qm::Clock& clock)
{
    const qm::Instant now = clock.now();
    const qm::Instant local = date.toLocal();
    const std::chrono::microseconds diff = now - local;
    if (diff < 0us)
        return formatDate(local, now);

    const auto minutes = std::chrono::floor<std::chrono::minutes>(diff).count();
    if (minutes < 1)
        return QStringLiteral("Just now");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");

    const auto hours = std::chrono::floor<std::chrono::hours>(diff).count();
    // Both tests are needed: 23:00 seen at 01:00 is only 2 hours back but belongs to the day
    // before, so it goes on to the next check.
    if (hours < 24 && isSameDay(local, now))
        return QString::number(hours) + QStringLiteral(" hr ago");
    if (isSameDay(local, now - 24h))
        return QStringLiteral("Yesterday");

    // Whole spans of 24 hours, not calendar days: 23:30 on the 7th seen at 00:10 on the 9th is 24
    // h 40 min and counts 1.
    const auto days = std::chrono::floor<std::chrono::days>(diff).count();
    if (days < 7)
        return QString::number(days) + QStringLiteral(" days ago");
    return formatDate(local, now);
}

} // namespace qm
