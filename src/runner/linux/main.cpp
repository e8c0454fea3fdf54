#include "module_loader.h"

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        self = std::filesystem::absolute(argv[0]);
    // Linux hands arguments over as bytes; they are passed on unchanged.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return vesk::runModule(vesk::modulePathBeside(self.string()), arguments);
}
