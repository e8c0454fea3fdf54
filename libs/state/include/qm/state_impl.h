#pragma once
// Template bodies of qm/state.h, one header per provider kind over the
// element model (state/element.h) and the container (state/container.h).
// Nothing here is public API; these headers are read only through
// qm/state.h, after its declarations.

#include "qm/state/element.h"
#include "qm/state/container.h"

#include "qm/state/future_provider.h"
#include "qm/state/notifier_provider.h"
#include "qm/state/plain_provider.h"
#include "qm/state/state_provider.h"
#include "qm/state/stream_provider.h"
