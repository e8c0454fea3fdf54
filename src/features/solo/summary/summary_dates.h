#pragma once
// Calendar days of the close-out: due and reopen dates keep only the local
// calendar day of a moment.

#include "qm/time.h"

namespace quill {

// Local midnight of the moment's local calendar day.
qm::Instant localDateOf(const qm::Instant& moment);

} // namespace quill
