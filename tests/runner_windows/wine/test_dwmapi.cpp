// Stands in for the system's dwmapi.dll beside Vesk.exe under wine, so the
// tests see what the runner asks of the desktop window manager (the title
// bar's dark mode) and when the top-level window is first shown.

#include "test_log.h"

#include <cstdio>
#include <string_view>

namespace {

HHOOK g_hook = nullptr;

bool isTopLevel(HWND hwnd)
{
    wchar_t name[64];
    return GetClassNameW(hwnd, name, 64) && std::wstring_view(name) == L"DESKTOP_APP_WINDOW";
}

LRESULT CALLBACK watchMessages(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (message->message == WM_SHOWWINDOW && message->wParam && isTopLevel(message->hwnd))
            vesk::test::logLine("window shown");
    }
    return CallNextHookEx(g_hook, code, wparam, lparam);
}

void watchWindows()
{
    if (!g_hook)
        g_hook = SetWindowsHookExW(WH_CALLWNDPROC, watchMessages, nullptr, GetCurrentThreadId());
}

} // namespace

// For the test module, when no window-manager call may come (no theme value).
extern "C" __declspec(dllexport) void VeskTestWatchWindows()
{
    watchWindows();
}

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND hwnd, DWORD attribute, LPCVOID value,
                                                                      DWORD size)
{
    // The first call comes while the window is created, before it can be shown.
    watchWindows();
    char line[160];
    const unsigned long shown = size == sizeof(BOOL) && value ? static_cast<unsigned long>(*static_cast<const BOOL*>(value)) : 0;
    std::snprintf(line, sizeof(line), "dwm attribute=%lu value=%lu size=%lu top-level=%d", attribute, shown, size,
                  isTopLevel(hwnd) ? 1 : 0);
    vesk::test::logLine(line);
    return S_OK;
}
