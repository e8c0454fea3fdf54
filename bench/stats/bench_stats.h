#pragma once
// The order statistics the benchmarks report, defined once so that their
// figures compare: the median, and the nearest-rank percentile for every
// other share (p90, p95, p99, the worst); and the process's resident memory.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

namespace qm::bench {

// The smallest sample that at least `share` (0 to 1) of the samples do not
// exceed; -1 for no samples (what they measure is never negative). Samples is
// a random-access container of double (std::vector, QList).
template <typename Samples>
double percentile(Samples samples, double share)
{
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    const auto count = static_cast<std::size_t>(samples.size());
    // A share times the count that should be whole (0.9 of 10) may come out a
    // hair above it in binary; the hair must not move the rank up.
    const double exact = std::clamp(share, 0.0, 1.0) * static_cast<double>(count);
    const auto rank = static_cast<std::size_t>(std::ceil(exact - 1e-9));
    return samples[std::clamp<std::size_t>(rank, 1, count) - 1];
}

// The middle sample, or the mean of the two middle ones; -1 for none.
template <typename Samples>
double median(Samples samples)
{
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    const auto half = static_cast<std::size_t>(samples.size()) / 2;
    if (samples.size() % 2 == 1)
        return samples[half];
    return (samples[half - 1] + samples[half]) / 2;
}

// This process's resident memory (VmRSS) in KiB; -1 where /proc does not say.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

} // namespace qm::bench
