// A stand-in application module for the runner's tests under wine. It logs
// the arguments its entry receives and what it sees of the runner's window,
// paints its frames, pokes the window the way the system would (colourisation
// change, DPI change, font change) and finally closes the window.
// Given "fail-start" as its first argument, its entry fails instead.

#include "test_log.h"

#include "vesk/engine_api.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Has to match the class name the runner registers for its window, or findTopLevel returns null.
constexpr wchar_t kTopLevelClass[] = L"DESKTOP_APP_WINDOW";
constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";
// Taken from the WM_APP range, which the system leaves to applications, so a reply to it can come
// only from onTopLevelMessage below.
constexpr UINT kProbeMessage = WM_APP + 0x77;
constexpr LRESULT kProbeResult = 0x5EED;

using vesk::test::logLine;

// The values must match the pattern in number and type, as for printf. Text beyond 511 characters
// is cut, so parts of unbounded length, such as hex dumps, are appended to the result instead.
std::string format(const char* pattern, auto... values)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), pattern, values...);
    return buffer;
}

// Returns the first window of this thread with the runner's class, or null. It has to be called on
// the thread that made the window, since other threads' windows are not enumerated.
HWND findTopLevel()
{
    HWND found = nullptr;
    // The lambda captures nothing, so that it converts to a plain callback; the result travels
    // through the LPARAM instead.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM out) -> BOOL {
            wchar_t name[64];
            if (GetClassNameW(hwnd, name, 64) && std::wstring_view(name) == kTopLevelClass) {
                *reinterpret_cast<HWND*>(out) = hwnd;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void logWindow(const char* label, HWND top, HWND view)
{
    RECT window{};
    GetWindowRect(top, &window);
    RECT client{};
    GetClientRect(top, &client);
    RECT viewRect{};
    GetClientRect(view, &viewRect);
    // Client rectangles start at 0, 0, so right and bottom are the sizes. The view's position
    // inside the window is not compared.
    const bool fills = viewRect.right == client.right && viewRect.bottom == client.bottom;
    logLine(format("%s x=%ld y=%ld width=%ld height=%ld view fills client=%d", label, window.left, window.top,
                   window.right - window.left, window.bottom - window.top, fills ? 1 : 0));
}

// Receives the label as its user data, and takes the reply by length rather than relying on a
// terminator.
void logReply(void* label, const char* reply, size_t length)
{
    logLine(std::string(static_cast<const char*>(label)) + "=" + std::string(reply, length));
}

// The label pointer is handed on as it is and must stay valid until logReply runs; string literals
// do. The cast only removes const for the void pointer, and logReply adds it back.
void askPlugin(const char* channel, std::string_view message, const char* label)
{
    if (!VeskModuleSendMessage(channel, message.data(), message.size(), logReply, const_cast<char*>(label)))
        logLine(std::string(label) + " unanswered");
}

// Returns the clipboard's text as UTF-8, "<closed>" when the clipboard cannot be opened, and the
// empty string when it holds no text.
std::string clipboardText()
{
    if (!OpenClipboard(nullptr))
        return "<closed>";
    std::string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
            // With -1 as length the size includes the terminator: "abc" gives 4, and the text is
            // cut back to 3 below. A size of 1 is empty text and 0 a failure, so both leave the
            // string empty.
            if (size > 1) {
                text.resize(size_t(size));
                WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
                text.resize(size_t(size - 1));
            }
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Flips the theme value, tells the window, then restores the value. SendMessageW returns only
// after the window has handled the message, so a handler that reads the registry sees the flipped
// value and not the restored one.
void switchTheme(HWND top)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS) {
        logLine("colourisation changed without a theme value");
        // Sent even without a value, so that a run can show that no title bar change follows.
        SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        return;
    }
    const DWORD flipped = value == 0 ? 1 : 0;
    RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, REG_DWORD, &flipped, sizeof(flipped));
    logLine(format("colourisation changed with theme value=%lu", flipped));
    SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    RegSetKeyValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, REG_DWORD, &value, sizeof(value));
}

// Everything after the first frame, in one go on the message loop's thread.
void CALLBACK runScript(HWND, UINT, UINT_PTR timer, DWORD)
{
    // A timer repeats until it is killed; without this the script could run again after 10 ms.
    KillTimer(nullptr, timer);
    HWND view = VeskModuleGetView();
    HWND top = GetAncestor(view, GA_ROOT);
    logLine(format("shown visible=%d", IsWindowVisible(top) ? 1 : 0));
    logLine(format("view parent is top-level=%d", GetParent(view) == top && top == findTopLevel() ? 1 : 0));
    logLine(format("focus on view=%d", GetFocus() == view ? 1 : 0));
    logLine(format("dpi=%u", VeskGetDpiForMonitor(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST))));
    logWindow("window", top, view);

    // Zeroed first, so a minimum the window does not fill in cannot be logged as a chance value.
    MINMAXINFO limits{};
    SendMessageW(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    logLine(format("min track width=%ld height=%ld", limits.ptMinTrackSize.x, limits.ptMinTrackSize.y));

    logLine(format("top-level probe result=0x%llx", static_cast<unsigned long long>(SendMessageW(top, kProbeMessage, 0, 0))));
    SendMessageW(top, WM_FONTCHANGE, 0, 0);

    askPlugin("quillmere/connectivity", "check", "connectivity");
    askPlugin("quillmere/url_launcher", "canLaunch:https://example.org/path", "can launch https");
    askPlugin("quillmere/url_launcher", "canLaunch:file:///C:/windows/notepad.exe", "can launch file");
    askPlugin("quillmere/share", "share:Quillmere \xE0\xB8\x84\xE0\xB8\xB4\xE0\xB8\x94", "share");
    logLine("clipboard hex=" + vesk::test::hex(clipboardText()));

    switchTheme(top);

    // Width 1100 - 100 = 1000 and height 1150 - 50 = 1100, unlike the sizes the window starts
    // with, so the next log line shows whether this rectangle was applied.
    const RECT suggested{100, 50, 1100, 1150};
    SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    logWindow("after dpi change", top, view);

    logLine("closing");
    // Posted, not sent, so the script returns before the window is closed.
    PostMessageW(top, WM_CLOSE, 0, 0);
}

// Draws a band over the top quarter in each frame. Frame 1 also logs whether the window is visible
// yet and starts the script.
void paint(void*, HDC dc, int width, int height, int frame)
{
    HBRUSH brush = CreateSolidBrush(RGB(0x2F, 0x6F, 0x6A));
    const RECT band{0, 0, width, height / 4};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
    if (frame != 1)
        return;
    HWND top = GetAncestor(VeskModuleGetView(), GA_ROOT);
    logLine(format("frame 1 top-level visible=%d", IsWindowVisible(top) ? 1 : 0));
    // Without a window the timer gets an id of its own, which reaches runScript as its timer
    // argument. The delay lets this paint call return before the script looks at the window.
    SetTimer(nullptr, 0, 10, runScript);
}

// Claims the probe message alone and fills in its result; for other messages it returns false and
// leaves the result untouched.
bool onTopLevelMessage(void*, HWND, UINT message, WPARAM, LPARAM, LRESULT* result)
{
    if (message != kProbeMessage)
        return false;
    *result = kProbeResult;
    return true;
}

void onFontChange(void*)
{
    logLine("font change seen");
}

} // namespace

// Logs what the module is given before it decides whether to fail, so a failing start leaves the
// same entry lines. The painter and handlers are registered only on the path that returns 0.
extern "C" __declspec(dllexport) int quillmere_module_main(int argc, const char* const* argv)
{
    logLine(format("entry argc=%d", argc));
    // Hex keeps each argument on one log line whatever bytes it holds, and makes an empty one
    // visible as "hex=" with nothing after it.
    for (int i = 0; i < argc; ++i)
        logLine(format("arg %d hex=", i) + vesk::test::hex(argv[i]));
    logLine(format("entry argv terminated=%d", argv[argc] == nullptr ? 1 : 0));
    // The stand-in window manager beside the runner reports when the window shows.
    if (HMODULE dwm = GetModuleHandleW(L"dwmapi.dll")) {
        if (auto watch = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(GetProcAddress(dwm, "VeskTestWatchWindows"))))
            watch();
    }
    // Debug output as the application writes it; the console test looks for it.
    std::printf("debug line on standard output\n");
    std::fflush(stdout);
    std::fprintf(stderr, "debug line on standard error\n");
    std::fflush(stderr);
    // CONOUT$ opens the console itself, even where the standard handles are redirected, so success
    // means that the process has one.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    logLine(format("entry has console=%d", console != INVALID_HANDLE_VALUE ? 1 : 0));
    if (console != INVALID_HANDLE_VALUE)
        CloseHandle(console);
    HWND top = findTopLevel();
    logLine(format("entry top-level exists=%d visible=%d", top ? 1 : 0, top && IsWindowVisible(top) ? 1 : 0));
    if (argc > 0 && std::string_view(argv[0]) == "fail-start") {
        logLine("entry failing");
        return 1;
    }
    VeskModuleSetPainter(paint, nullptr);
    VeskModuleSetTopLevelMessageHandler(onTopLevelMessage, nullptr);
    VeskModuleSetFontChangeHandler(onFontChange, nullptr);
    return 0;
}

// Logs on detach only, and the two texts let the checker tell a module freed during the run from
// one still loaded when the process ends.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // reserved is null when the module is unloaded by FreeLibrary rather
    // than by the process ending.
    if (reason == DLL_PROCESS_DETACH)
        vesk::test::logLine(reserved ? "module unloaded at exit" : "module unloaded");
    return TRUE;
}
