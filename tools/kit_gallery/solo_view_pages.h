#pragma once

#include "kit_pages.h"

#include <vector>

namespace qm::gallery {

// The solo play views: card sides, the flip, the wild entrance, the advisory
// timer, the answer aids, the deck views and the problem spine.
std::vector<KitPage> soloViewPages();

} // namespace qm::gallery
