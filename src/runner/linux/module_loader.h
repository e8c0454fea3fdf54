#pragma once

#include <string>
#include <vector>

namespace vesk {

// The module's path: "data/app.so" in the folder of the running executable.
std::string modulePathBeside(const std::string& executablePath);

// Loads the module and calls its entry with the arguments (already UTF-8 on
// this platform). Returns the module's exit code, or 1 with a message on
// standard error that names the path when the module cannot be loaded.
int runModule(const std::string& modulePath, const std::vector<std::string>& arguments);

} // namespace vesk
