#pragma once

#include "kit_pages.h"

namespace qm::gallery {

// Every focusable control of the kit at rest, hovered, pressed and under
// keyboard focus, side by side: "kit-control-states".
KitPage controlStatesPage();

} // namespace qm::gallery
