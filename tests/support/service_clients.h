#pragma once
// The optional services' clients (the facilitator, growth paths and recap)
// on Qt timers, with limits that only a hang reaches, for tests that run the
// application's fake scheduler on in steps while they wait. Such a test moves
// the fake time on faster than a loopback server answers on a loaded
// machine, so on the fake scheduler a slow reply would pass the services'
// limits and turn into their silence. The limits themselves are tested on a
// clock the test drives.

#include "features/solo/facilitator/facilitator_client.h"
#include "qm/state.h"

#include <vector>

namespace qm::test {

std::vector<qm::Override> serviceClientsOnRealTime();

// The facilitator's limits that only a hang reaches, for a client of the
// development server on real time.
FacilitatorTimeouts hangOnlyFacilitatorLimits();

} // namespace qm::test
