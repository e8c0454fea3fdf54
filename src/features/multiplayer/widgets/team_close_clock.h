#pragma once

#include "qm/time.h"

class QWidget;

namespace qm {

// The moment the team close's views work with: the clock of the container
// the view is shown in, else (a view on its own) the system's.
qm::Instant teamCloseNow(const QWidget* view);

} // namespace qm
