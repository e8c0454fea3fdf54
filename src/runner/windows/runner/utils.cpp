/*
 * Points the standard streams at a console and turns the command line into UTF-8 strings. The two
 * console functions serve different starts: one makes a new console, the other uses one already
 * attached and touches only streams without a target.
 */
#include "utils.h"

#include "logic/utf16_to_utf8.h"
#include "vesk/engine_api.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

// WideToUtf8 reads wchar_t text through a char16_t pointer, which needs equal unit sizes.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

void AllocateDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    VeskResyncOutputStreams();
}

namespace {

bool leadsNowhere(FILE* stream)
{
    const int descriptor = _fileno(stream);
    // The descriptor is tested first, because a stream without a file has a negative one.
    return descriptor < 0 || _get_osfhandle(descriptor) < 0;
}

} // namespace

void UseAttachedConsoleForOutput()
{
    FILE* unused = nullptr;
    bool reopened = false;
    if (leadsNowhere(stdout))
        reopened |= freopen_s(&unused, "CONOUT$", "w", stdout) == 0;
    // Each stream is judged alone: with standard output sent to a file, errors can still go to the
    // console.
    if (leadsNowhere(stderr))
        reopened |= freopen_s(&unused, "CONOUT$", "w", stderr) == 0;
    if (!reopened)
        return;
    std::ios::sync_with_stdio();
    VeskResyncOutputStreams();
}

std::vector<std::string> GetUtf8CommandLineArguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    // Starts at 1 to skip the program name. An invalid argument stays as an empty string, so later
    // ones keep their positions.
    for (int i = 1; i < count; ++i)
        result.push_back(WideToUtf8(arguments[i]));
    // The pointers and their texts are one block, released by this single call.
    LocalFree(arguments);
    return result;
}

std::string WideToUtf8(const wchar_t* text)
{
    // The same rules as WideCharToMultiByte with WC_ERR_INVALID_CHARS (a lone
    // surrogate fails the whole text), in code that is also tested natively.
    return vesk::utf16ToUtf8(reinterpret_cast<const char16_t*>(text));
}
