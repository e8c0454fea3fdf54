#include "module_loader.h"

#include "module_entry.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace vesk {

std::string modulePathBeside(const std::string& executablePath)
{
    const std::filesystem::path folder = std::filesystem::path(executablePath).parent_path();
    return (folder / "data" / "app.so").string();
}

int runModule(const std::string& modulePath, const std::vector<std::string>& arguments)
{
    // Lazily bound: each function the module (or a library it brings that
    // is not linked to bind at once) calls is resolved at its first call,
    // not all of them before the first frame. The module is built with this
    // runner, so none is missing.
    void* module = dlopen(modulePath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "Vesk: cannot load the application module %s: %s\n", modulePath.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<QmModuleEntry>(dlsym(module, QM_MODULE_ENTRY_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "Vesk: the application module %s has no entry %s\n", modulePath.c_str(),
                     QM_MODULE_ENTRY_SYMBOL);
        dlclose(module);
        return 1;
    }
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const int code = entry(int(arguments.size()), argv.data());
    // The module is left loaded: Qt's plug-ins and static destructors may still refer to it.
    return code;
}

} // namespace vesk
