#pragma once

#include <QStringList>

namespace quill {

// Starts the Qt application with the entry arguments (without the program
// name) and runs it until the main window closes. Returns the exit code.
int runApplication(const QStringList& arguments);

} // namespace quill
