/*
 * Writes a duration as m:ss, or h:mm:ss from one hour up, with hours left to grow past 24.
 */
#include "qm/duration_utils.h"

namespace qm {

QString formatDuration(std::chrono::microseconds duration)
{
    long long total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    // The cast above cuts towards zero, so -500 ms is already 0 here; this catches -1 s and below.
    if (total < 0)
        total = 0;
    const long long h = total / 3600;
    const long long m = total % 3600 / 60;
    const long long s = total % 60;
    const auto two = [](long long value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); };
    if (h == 0)
        return QString::number(m) + u':' + two(s);
    return QString::number(h) + u':' + two(m) + u':' + two(s);
}

QString formatSeconds(long long seconds) { return formatDuration(std::chrono::seconds(seconds)); }

} // namespace qm
