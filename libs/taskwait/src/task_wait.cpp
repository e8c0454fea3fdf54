/*
 * Builds the TaskTimeout message, which names the bound in milliseconds.
 */
#include "qm/task_wait.h"

#include <string>

namespace qm {

TaskTimeout::TaskTimeout(std::chrono::milliseconds bound)
    : std::runtime_error("task did not finish within " + std::to_string(bound.count()) + " ms")
{
}

} // namespace qm
