#pragma once

#include <QStringList>

namespace qm {

// Starts the Qt application with the entry arguments (without the program
// name) and runs it until the main window closes. Returns the exit code.
int runApplication(const QStringList& arguments);

} // namespace qm
