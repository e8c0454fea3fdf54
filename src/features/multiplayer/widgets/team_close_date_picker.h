#pragma once

#include "qm/time.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

// Opens a date picker on the initial day; none when dismissed.
using TeamCloseDatePicker = std::function<QCoro::Task<std::optional<qm::Instant>>(QWidget*, qm::Instant)>;

// The toolkit's date picker from yesterday (24 hours before now) to 365 days
// ahead. An initial day outside that range (a stored date long past) starts
// the picker on the nearest selectable day.
QCoro::Task<std::optional<qm::Instant>> teamCloseDefaultPicker(QWidget* context, qm::Instant initial);

} // namespace qm
