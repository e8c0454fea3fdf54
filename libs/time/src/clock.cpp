/*
 * Reads the system clock as an Instant in local view, in whole microseconds.
 */
#include "qm/time.h"

namespace qm {

Instant SystemClock::now() const
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Instant::fromMicrosecondsSinceEpoch(
        std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count(), false);
}

} // namespace qm
