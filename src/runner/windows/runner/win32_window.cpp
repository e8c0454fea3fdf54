/*
 * Wraps a top-level Win32 window and routes its messages to a C++ object. Create registers the
 * window class when needed and passes the object through CreateWindowExW; WindowProc stores it
 * with the window at WM_NCCREATE and hands later messages to the virtual HandleMessage. Subclasses
 * add content in OnCreate, once the handle exists, and release it in OnDestroy. The window class
 * is shared by all objects and is unregistered when a teardown finds the object count at zero.
 */
#include "win32_window.h"

#include "logic/dark_mode.h"
#include "logic/placement.h"
#include "resource.h"
#include "vesk/engine_api.h"

#include <dwmapi.h>

#include <cstdint>
#include <optional>

namespace {

constexpr wchar_t kWindowClassName[] = L"DESKTOP_APP_WINDOW";
constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkModeAttribute = 20;

// Counts Win32Window objects, not open windows: only the constructor and destructor change it.
int g_activeWindowCount = 0;

// Whether DESKTOP_APP_WINDOW is registered; at most one registration at a time.
class WindowClassRegistration {
public:
    static WindowClassRegistration& instance()
    {
        static WindowClassRegistration registration;
        return registration;
    }

    // The windowProc argument matters only for the call that registers; later calls just return
    // the name.
    const wchar_t* className(WNDPROC windowProc)
    {
        if (!m_registered) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = windowProc;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // Without a brush the system does not erase the client area; the child window covers
            // it.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            RegisterClassW(&windowClass);
            // Marked even when registration failed: CreateWindowExW then fails
            // and reports it, and no second attempt is made for this window.
            m_registered = true;
        }
        return kWindowClassName;
    }

    void unregister()
    {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        // Lets the next className call register the class again.
        m_registered = false;
    }

private:
    bool m_registered = false;
};

double scaleForMonitor(HMONITOR monitor)
{
    return vesk::scaleForDpi(VeskGetDpiForMonitor(monitor));
}

// Lets the title bar and borders follow the DPI; the function is missing
// before Windows 10 1607, and then nothing is done.
void enableFullDpiSupportIfAvailable(HWND hwnd)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    // Looked up at run time, because a direct import would keep the program from starting where
    // the function is missing.
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(hwnd);
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    ++g_activeWindowCount;
}

Win32Window::~Win32Window()
{
    // Lowered before Destroy, so that the last object finds zero there and unregisters the class.
    // Virtual calls from here on reach this class's own versions, not a subclass's.
    --g_activeWindowCount;
    Destroy();
}

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size)
{
    // Replaces an earlier window, if there is one. This also runs OnDestroy before the first
    // window exists, so overrides must cope with having nothing to release.
    Destroy();

    const wchar_t* windowClass = WindowClassRegistration::instance().className(Win32Window::WindowProc);

    const POINT target{origin.x, origin.y};
    const double scale = scaleForMonitor(MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST));

    // At 144 dpi the scale is 1.5, so 1280 x 820 logical becomes 1920 x 1230 physical. The last
    // argument, this, comes back in WM_NCCREATE.
    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, vesk::toPhysical(origin.x, scale),
                                  vesk::toPhysical(origin.y, scale), vesk::toPhysical(size.width, scale),
                                  vesk::toPhysical(size.height, scale), nullptr, nullptr, GetModuleHandleW(nullptr),
                                  this);
    if (!window)
        return false;

    ApplySystemDarkMode(window);
    return OnCreate();
}

void Win32Window::Show()
{
    ShowWindow(m_window, SW_SHOWNORMAL);
}

LRESULT CALLBACK Win32Window::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        enableFullDpiSupportIfAvailable(window);
        // Set here because HandleMessage already runs before CreateWindowExW returns, and methods
        // such as ClientArea need the handle.
        static_cast<Win32Window*>(create->lpCreateParams)->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages sent before WM_NCCREATE, such as the first WM_GETMINMAXINFO, find no stored object
    // and get the default processing.
    if (auto* that = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return that->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so Destroy does not destroy the window a second time.
        m_window = nullptr;
        // With the handle cleared, this runs OnDestroy and the class cleanup but no second
        // DestroyWindow.
        Destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // The system passes a rectangle already scaled for the new DPI. Applying it resizes the
        // window, and the resulting WM_SIZE refits the child.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        // WM_SIZE also arrives during creation, before AttachChild has set a child.
        if (m_childContent) {
            const RECT client = ClientArea();
            MoveWindow(m_childContent, client.left, client.top, client.right - client.left,
                       client.bottom - client.top, TRUE);
        }
        return 0;

    case WM_ACTIVATE:
        // Passes the keyboard focus on, since the content lives in the child and not in this
        // window.
        if (m_childContent)
            SetFocus(m_childContent);
        return 0;

    case WM_GETMINMAXINFO: {
        // Worked out on each request from the monitor the window is on, so the limit follows a
        // move between monitors. At 120 dpi, 420 x 680 becomes 525 x 850.
        const vesk::Size minimum = vesk::minimumTrackingSize(VeskGetDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = minimum.width;
        info->ptMinTrackSize.y = minimum.height;
        return 0;
    }

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        // Reads the registry again, so the title bar can follow a theme change while the window is
        // open.
        ApplySystemDarkMode(hwnd);
        return 0;

    default:
        break;
    }
    // After WM_DESTROY the handle is cleared; the last messages (WM_NCDESTROY)
    // still need the default processing of the window they are for.
    return DefWindowProcW(m_window ? m_window : hwnd, message, wparam, lparam);
}

// Can be called repeatedly and without a window. DestroyWindow sends WM_DESTROY before it returns,
// and that handler calls Destroy again, so OnDestroy can run twice for one window and overrides
// must allow it.
void Win32Window::Destroy()
{
    OnDestroy();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (g_activeWindowCount == 0)
        WindowClassRegistration::instance().unregister();
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed)
{
    m_quitOnClose = quitWhenClosed;
}

void Win32Window::AttachChild(HWND child)
{
    m_childContent = child;
    // Comes before MoveWindow, whose coordinates are relative to the parent's client area. The
    // window must already exist, so call this from OnCreate or later.
    SetParent(child, m_window);
    const RECT client = ClientArea();
    MoveWindow(child, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
    SetFocus(child);
}

RECT Win32Window::ClientArea() const
{
    // Zeroed first, so a failed GetClientRect gives an empty rectangle.
    RECT client{};
    GetClientRect(m_window, &client);
    return client;
}

bool Win32Window::OnCreate()
{
    return true;
}

void Win32Window::OnDestroy() {}

void ApplySystemDarkMode(HWND window)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value that is not a DWORD fail, and it then counts as missing.
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size);
    const std::optional<bool> dark =
        vesk::immersiveDarkModeFor(status == ERROR_SUCCESS ? std::optional<std::uint32_t>(value) : std::nullopt);
    if (!dark)
        return;
    // The attribute is read as a four-byte BOOL, so a one-byte bool would not do.
    const BOOL enable = *dark ? TRUE : FALSE;
    // The result is ignored: where the system does not know the attribute, the title bar stays as
    // it was.
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &enable, sizeof(enable));
}
