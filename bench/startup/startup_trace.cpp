// A start-up timeline from inside a process, for the start-up benchmark:
// preloaded (LD_PRELOAD) into the runner or the bare window, it writes one
// line per moment to the file named by QM_STARTUP_TRACE, each the moment's
// name and its CLOCK_MONOTONIC time in nanoseconds, so that the benchmark
// can line them up with the moment it spawned the process.
//
// It links nothing of Qt, so the runner still loads Qt only with its module:
// it stands in for dlopen to time each load (the module, Qt's plug-ins), and
// once Qt's widgets are loaded it loads startup_trace_qt beside it, which
// follows the application object and the window's first events.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace {

int traceFile = -1;
// Set by the constructor, which runs once every library the program links
// has run its own: before, Qt may be loaded but not ready.
bool constructed = false;
bool qtPartLoaded = false;
// How deep in dlopen: the initialisers of what one loads may load more, and
// only once the outermost returns is every library it brought ready.
int depth = 0;

long long nowNs()
{
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<long long>(at.tv_sec) * 1'000'000'000LL + at.tv_nsec;
}

void mark(const char* what, const char* detail, long long at)
{
    if (traceFile < 0)
        return;
    char line[1024];
    const int length = std::snprintf(line, sizeof line, "%s\t%s\t%lld\n", what, detail ? detail : "", at);
    if (length > 0)
        (void)!write(traceFile, line, static_cast<size_t>(std::min<int>(length, int(sizeof line) - 1)));
}

using DlopenFunction = void* (*)(const char*, int);

DlopenFunction realDlopen()
{
    static auto function = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    return function;
}

// Once Qt's widgets are in the process, the part that follows the
// application object (startup_trace_qt.so, beside this library).
void loadQtPartOnce()
{
    if (!constructed || qtPartLoaded)
        return;
    void* widgets = realDlopen()("libQt6Widgets.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!widgets)
        return;
    qtPartLoaded = true;
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&loadQtPartOnce), &self) || !self.dli_fname)
        return;
    std::string_view path(self.dli_fname);
    const std::string folder(path.substr(0, path.rfind('/') + 1));
    const std::string qtPart = folder + "startup_trace_qt.so";
    if (!realDlopen()(qtPart.c_str(), RTLD_NOW | RTLD_GLOBAL))
        mark("error", dlerror(), nowNs());
}

__attribute__((constructor)) void openTrace()
{
    const char* path = std::getenv("QM_STARTUP_TRACE");
    if (!path)
        return;
    traceFile = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    mark("preloaded", nullptr, nowNs());
    constructed = true;
    // The bare window links Qt itself: it is loaded already.
    loadQtPartOnce();
}

} // namespace

extern "C" {

// Used by startup_trace_qt to write its moments to the same file.
__attribute__((visibility("default"))) void qmStartupTraceMark(const char* what, const char* detail)
{
    mark(what, detail, nowNs());
}

__attribute__((visibility("default"))) void* dlopen(const char* file, int mode)
{
    const long long started = nowNs();
    ++depth;
    void* handle = realDlopen()(file, mode);
    --depth;
    const long long ended = nowNs();
    if (file && (mode & RTLD_NOLOAD) == 0) {
        mark("dlopen begins", file, started);
        mark("dlopen ends", file, ended);
    }
    // A failed load leaves its error for dlerror(), which loading more would clear.
    if (depth == 0 && handle)
        loadQtPartOnce();
    return handle;
}

} // extern "C"
