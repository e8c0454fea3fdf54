/*
 * Reads the current moment from the clock of the view's container, so that views under one
 * container share its time, with the system clock as fallback.
 */
#include "features/multiplayer/widgets/team_close_clock.h"

#include "core/widgets/provider_scope.h"
#include "data/providers/local_data_providers.h"

namespace qm {

qm::Instant teamCloseNow(const QWidget* view)
{
    if (qm::ProviderContainer* container = ProviderScope::of(view))
        return container->read(clockProvider)->now();
    return qm::SystemClock().now();
}

} // namespace qm
