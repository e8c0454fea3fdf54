#pragma once

#include <QString>

#include <exception>

namespace qm {

// The debug line of a failed user action: "<what> failed: <error>".
void logActionFailure(const QString& what, const std::exception_ptr& failure);

} // namespace qm
