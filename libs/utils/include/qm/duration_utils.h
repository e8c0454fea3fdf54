#pragma once
// Clock texts of durations: "0:59", "1:05", "59:59", "1:00:00".

#include <QString>

#include <chrono>

namespace qm {

// Minutes and two-digit seconds below an hour, else hours, two-digit minutes
// and two-digit seconds. Parts of a second are dropped (toward zero) and a
// negative duration reads as 0:00.
QString formatDuration(std::chrono::microseconds duration);

// formatDuration of that many seconds.
QString formatSeconds(long long seconds);

} // namespace qm
