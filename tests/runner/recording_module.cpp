#include "module_entry.h"

#include <cstdio>
#include <cstdlib>

// Writes each argument on its own line to the file named by VESK_TEST_OUT and
// returns the exit code named by VESK_TEST_EXIT.
extern "C" __attribute__((visibility("default"))) int quillmere_module_main(int argc, const char* const* argv)
{
    const char* out = std::getenv("VESK_TEST_OUT");
    if (!out)
        return 99;
    std::FILE* file = std::fopen(out, "wb");
    if (!file)
        return 98;
    std::fprintf(file, "%d\n", argc);
    for (int i = 0; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    const char* code = std::getenv("VESK_TEST_EXIT");
    return code ? std::atoi(code) : 0;
}
