#pragma once

#include "features/solo/controller/close_out_flow.h"

#include <QCoroTask>

#include <optional>

class QWidget;

namespace qm {

// Asked when the player closes the summary before deciding: keep going
// (none), park the idea one question at a time, or come back later. Keys:
// "close_exit_dialog", "close_exit_stay", "close_exit_park", "close_exit_later".
QCoro::Task<std::optional<CloseOutFlow::ExitChoice>> showCloseExitDialog(QWidget* context);

} // namespace qm
