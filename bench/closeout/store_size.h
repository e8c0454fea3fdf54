#pragma once
// The size of the close-out benches' heavy store: "--sessions N" or
// "--sessions=N" on the command line (the series runs 250, 1000 and 4000),
// else bench::kSessions. The option is taken out of the arguments before the
// benchmark library reads them.

#include "heavy_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::bench {

inline int takeSessionCount(int& argc, char** argv)
{
    int count = kSessions;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        if (std::strcmp(argv[i], "--sessions") == 0 && i + 1 < argc)
            value = argv[++i];
        else if (std::strncmp(argv[i], "--sessions=", 11) == 0)
            value = argv[i] + 11;
        if (!value) {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        if (*value == '\0' || *end != '\0' || parsed < 50 || parsed > 100000) {
            std::fprintf(stderr, "--sessions takes a count of sessions from 50 to 100000, not \"%s\"\n", value);
            std::exit(2);
        }
        count = int(parsed);
    }
    argc = kept;
    argv[argc] = nullptr;
    return count;
}

} // namespace qm::bench
