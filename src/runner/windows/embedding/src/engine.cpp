// vesk_engine.dll: loads the application module, gives it a child view window
// that it paints frame by frame, and carries messages between the module and
// the native plug-ins.

#include "vesk/engine_api.h"

#include "module_entry.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct VeskViewState {
    HWND hwnd = nullptr;
};

struct VeskPluginRegistrarState {
    VeskEngineState* engine = nullptr;
    std::string name;
};

// Lives on the stack of VeskModuleSendMessage, so a plug-in must answer before its handler returns
// and must not keep the reference.
struct VeskReplyState {
    VeskReplyCallback callback = nullptr;
    void* userData = nullptr;
    bool sent = false;
};

// All state of one running engine. The window's user data, g_current and the registrars hold its
// address, so it must not move while they do. It has no destructor of its own: stopEngine releases
// the window, the bitmap and the module.
struct VeskEngineState {
    HMODULE module = nullptr;
    VeskViewState view;
    std::map<std::string, std::unique_ptr<VeskPluginRegistrarState>> registrars;

    struct Handler {
        VeskMessageHandler handler = nullptr;
        void* userData = nullptr;
    };
    std::map<std::string, Handler> channels;

    std::vector<std::pair<VeskVoidCallback, void*>> nextFrame;
    VeskPaintCallback painter = nullptr;
    void* painterData = nullptr;
    VeskWindowMessageCallback topLevelHandler = nullptr;
    void* topLevelData = nullptr;
    VeskVoidCallback fontHandler = nullptr;
    void* fontData = nullptr;

    int frame = 0;
    bool framePending = false;
    HBITMAP backBuffer = nullptr;
    SIZE backBufferSize{0, 0};
};

struct VeskViewControllerState {
    VeskEngineState engine;
};

namespace {

constexpr wchar_t kViewClass[] = L"VESK_ENGINE_VIEW";
constexpr UINT kFrameMessage = WM_APP + 0x51;
constexpr COLORREF kBackground = RGB(0xFA, 0xF8, 0xF5);

// The engine whose module is running; the module-side calls act on it.
VeskEngineState* g_current = nullptr;

// Finds the DLL's own handle from the address of a function inside it; asking with a null module
// name would give the executable instead. The reference count is left alone, so no FreeLibrary has
// to follow.
HMODULE thisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

// Turns a relative path into one beside the executable: with C:\Apps\run.exe, data\app.so becomes
// C:\Apps\data\app.so. A colon in second place or a leading backslash marks a path as absolute and
// returns it unchanged, as does a failure to learn the executable's path.
std::wstring resolveBesideExecutable(const std::wstring& path)
{
    const bool absolute = (path.size() > 1 && path[1] == L':') || (!path.empty() && path[0] == L'\\');
    if (absolute)
        return path;
    std::wstring executable(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, executable.data(), DWORD(executable.size()));
        if (length == 0)
            return path;
        // A result as long as the buffer means the path was cut off, so the buffer doubles, from
        // 260 to 520 characters and on, until the path fits.
        if (length < executable.size()) {
            executable.resize(length);
            break;
        }
        executable.resize(executable.size() * 2);
    }
    const auto slash = executable.find_last_of(L"\\/");
    return executable.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + path;
}

void releaseBackBuffer(VeskEngineState& engine)
{
    if (engine.backBuffer)
        DeleteObject(engine.backBuffer);
    engine.backBuffer = nullptr;
    engine.backBufferSize = {0, 0};
}

// Merges requests: ten calls before the next frame post one message. A WM_SIZE that arrives while
// CreateWindowExW still runs is dropped here, because view.hwnd is set only after that call
// returns.
void requestFrame(VeskEngineState& engine)
{
    if (engine.framePending || !engine.view.hwnd)
        return;
    engine.framePending = true;
    PostMessageW(engine.view.hwnd, kFrameMessage, 0, 0);
}

// Frames are drawn into a back buffer whether or not the window is visible, so
// the first one can exist before the runner shows anything.
void drawFrame(VeskEngineState& engine)
{
    // Cleared before painting, so a painter that schedules another frame posts a new message
    // instead of being ignored as a duplicate.
    engine.framePending = false;
    RECT client{};
    GetClientRect(engine.view.hwnd, &client);
    // An empty client area still gets a buffer of 1 by 1, so the sizes given to the painter are at
    // least 1.
    const SIZE size{client.right > 0 ? client.right : 1, client.bottom > 0 ? client.bottom : 1};

    HDC screen = GetDC(nullptr);
    if (!engine.backBuffer || engine.backBufferSize.cx != size.cx || engine.backBufferSize.cy != size.cy) {
        releaseBackBuffer(engine);
        // Made from the screen DC, since a bitmap compatible with a fresh memory DC would be
        // monochrome.
        engine.backBuffer = CreateCompatibleBitmap(screen, size.cx, size.cy);
        engine.backBufferSize = size;
    }
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ previous = SelectObject(dc, engine.backBuffer);
    HBRUSH background = CreateSolidBrush(kBackground);
    const RECT whole{0, 0, size.cx, size.cy};
    FillRect(dc, &whole, background);
    DeleteObject(background);
    ++engine.frame;
    if (engine.painter)
        engine.painter(engine.painterData, dc, size.cx, size.cy, engine.frame);
    // The bitmap has to leave this DC before the DC goes: paintView selects it into another one,
    // and a bitmap can be in only one DC at a time.
    SelectObject(dc, previous);
    DeleteDC(dc);
    InvalidateRect(engine.view.hwnd, nullptr, FALSE);

    // A callback may ask for the next frame again; it then waits for that one.
    auto callbacks = std::exchange(engine.nextFrame, {});
    for (const auto& [callback, userData] : callbacks)
        callback(userData);
}

// BeginPaint and EndPaint run even without a buffer, as they mark the window as painted; otherwise
// Windows would keep sending WM_PAINT. Before the first frame nothing is drawn.
void paintView(VeskEngineState& engine, HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(hwnd, &paint);
    if (engine.backBuffer) {
        HDC source = CreateCompatibleDC(target);
        HGDIOBJ previous = SelectObject(source, engine.backBuffer);
        BitBlt(target, 0, 0, engine.backBufferSize.cx, engine.backBufferSize.cy, source, 0, 0, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
    }
    EndPaint(hwnd, &paint);
}

LRESULT CALLBACK viewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The engine passed to CreateWindowExW arrives with this message and is kept in the window's
    // user data. Until then, and after WM_NCDESTROY, the pointer is null and messages take the
    // default path.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    auto* engine = reinterpret_cast<VeskEngineState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!engine)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
    case kFrameMessage:
        drawFrame(*engine);
        return 0;
    case WM_PAINT:
        paintView(*engine, hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        requestFrame(*engine);
        return 0;
    // The window can die before stopEngine runs, for example together with its parent window.
    // Clearing both links keeps later frame requests from posting to a dead handle and later
    // messages from reaching the engine.
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        engine->view.hwnd = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A class stays registered after its windows are gone, so a second controller in the same process
// finds it and skips the registration, which would fail for a duplicate name.
bool registerViewClass()
{
    WNDCLASSW windowClass{};
    if (GetClassInfoW(thisModule(), kViewClass, &windowClass))
        return true;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = viewProc;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kViewClass;
    return RegisterClassW(&windowClass) != 0;
}

void warn(const char* what, const std::wstring& path, DWORD error)
{
    std::fprintf(stderr, "vesk engine: %s %ls (error %lu)\n", what, path.c_str(), error);
    std::fflush(stderr);
}

// Loads the module and runs its entry; the entry sets the module up and
// returns 0, after which the module lives on the thread's message loop.
bool startModule(VeskEngineState& engine, const VeskEngineProperties& properties)
{
    const std::wstring path = resolveBesideExecutable(properties.module_path ? properties.module_path : L"");
    // With this flag Windows looks for the module's own DLLs in the module's folder rather than
    // the executable's. The flag calls for a full path, hence the resolving above.
    engine.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!engine.module) {
        warn("cannot load the application module", path, GetLastError());
        return false;
    }
    auto entry = reinterpret_cast<QmModuleEntry>(
        reinterpret_cast<void*>(GetProcAddress(engine.module, QM_MODULE_ENTRY_SYMBOL)));
    if (!entry) {
        warn("the application module has no entry " QM_MODULE_ENTRY_SYMBOL ":", path, GetLastError());
        return false;
    }
    // Copies the pointers, not the strings, and ends the array with a null that the count leaves
    // out: two arguments give three elements and a count of 2. A negative count is treated as
    // none.
    std::vector<const char*> argv(properties.entrypoint_argv,
                                  properties.entrypoint_argv + (properties.entrypoint_argc > 0
                                                                    ? properties.entrypoint_argc
                                                                    : 0));
    argv.push_back(nullptr);
    // Set before the entry runs, so that module-side calls made from within the entry find this
    // engine; without a current one they do nothing.
    g_current = &engine;
    const int code = entry(int(argv.size() - 1), argv.data());
    if (code != 0) {
        warn("the application module did not start:", path, DWORD(code));
        return false;
    }
    return true;
}

// The order matters: callbacks go first, then the window, whose last messages still reach viewProc
// and need a living engine, then the bitmap, and the module last. It also ends a start that failed
// halfway, so the window, bitmap and module are each checked before release.
void stopEngine(VeskEngineState& engine)
{
    // Nothing of the module may be called once it is unloaded.
    engine.painter = nullptr;
    engine.topLevelHandler = nullptr;
    engine.fontHandler = nullptr;
    engine.nextFrame.clear();
    engine.channels.clear();
    if (engine.view.hwnd && IsWindow(engine.view.hwnd))
        DestroyWindow(engine.view.hwnd);
    engine.view.hwnd = nullptr;
    releaseBackBuffer(engine);
    if (g_current == &engine)
        g_current = nullptr;
    if (engine.module)
        FreeLibrary(engine.module);
    engine.module = nullptr;
}

} // namespace

extern "C" {

VeskViewControllerRef VeskViewControllerCreate(int width, int height, const VeskEngineProperties* properties)
{
    if (!properties || !registerViewClass())
        return nullptr;
    auto controller = std::make_unique<VeskViewControllerState>();
    VeskEngineState& engine = controller->engine;
    // The view exists before the module runs, so the module can find it; it
    // waits under the message-only parent until the runner adopts it.
    engine.view.hwnd = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                                       nullptr, thisModule(), &engine);
    if (!engine.view.hwnd) {
        std::fprintf(stderr, "vesk engine: cannot create the view window (error %lu)\n", GetLastError());
        return nullptr;
    }
    // Deleting the controller alone would leave the window holding a pointer to freed memory and
    // the module loaded, so a failed start goes through stopEngine first.
    if (!startModule(engine, *properties)) {
        stopEngine(engine);
        return nullptr;
    }
    return controller.release();
}

void VeskViewControllerDestroy(VeskViewControllerRef controller)
{
    if (!controller)
        return;
    stopEngine(controller->engine);
    delete controller;
}

VeskEngineRef VeskViewControllerGetEngine(VeskViewControllerRef controller)
{
    return controller ? &controller->engine : nullptr;
}

VeskViewRef VeskViewControllerGetView(VeskViewControllerRef controller)
{
    return controller && controller->engine.view.hwnd ? &controller->engine.view : nullptr;
}

void VeskViewControllerForceRedraw(VeskViewControllerRef controller)
{
    if (controller)
        requestFrame(controller->engine);
}

bool VeskViewControllerHandleTopLevelWindowProc(VeskViewControllerRef controller, HWND hwnd, UINT message,
                                                WPARAM wparam, LPARAM lparam, LRESULT* result)
{
    if (!controller || !controller->engine.topLevelHandler)
        return false;
    LRESULT handled = 0;
    if (!controller->engine.topLevelHandler(controller->engine.topLevelData, hwnd, message, wparam, lparam, &handled))
        return false;
    if (result)
        *result = handled;
    return true;
}

HWND VeskViewGetHWND(VeskViewRef view)
{
    return view ? view->hwnd : nullptr;
}

void VeskEngineReloadSystemFonts(VeskEngineRef engine)
{
    if (engine && engine->fontHandler)
        engine->fontHandler(engine->fontData);
}

// Only queues the callback; it requests no frame. Callbacks run in the order they were added,
// after whichever frame is drawn next.
void VeskEngineSetNextFrameCallback(VeskEngineRef engine, VeskVoidCallback callback, void* user_data)
{
    if (engine && callback)
        engine->nextFrame.emplace_back(callback, user_data);
}

VeskPluginRegistrarRef VeskEngineGetPluginRegistrar(VeskEngineRef engine, const char* plugin_name)
{
    if (!engine || !plugin_name)
        return nullptr;
    // The lookup makes an empty slot for a new name, filled just below; asking again for the same
    // name returns the same registrar.
    auto& registrar = engine->registrars[plugin_name];
    if (!registrar)
        registrar = std::make_unique<VeskPluginRegistrarState>(VeskPluginRegistrarState{engine, plugin_name});
    return registrar.get();
}

// Tries the monitor's own value first, then the screen's horizontal DPI, then 96, so the result is
// above zero. A monitor scaled to 150 percent gives 144.
UINT VeskGetDpiForMonitor(HMONITOR monitor)
{
    // shcore.dll is looked up at run time: it is missing before Windows 8.1.
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0;
        UINT dpiY = 0;
        const int effectiveDpi = 0;
        const bool answered = getDpi && SUCCEEDED(getDpi(monitor, effectiveDpi, &dpiX, &dpiY)) && dpiX > 0;
        FreeLibrary(shcore);
        if (answered)
            return dpiX;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

void VeskResyncOutputStreams(void)
{
    // The engine shares the process's C runtime, so stdout and stderr as the
    // runner reopened them are already ours; our C++ streams are joined to them
    // again and any error left from writing to a missing console is cleared.
    std::clearerr(stdout);
    std::clearerr(stderr);
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
}

// Channels belong to the engine, not to the registrar: a second handler for a channel replaces the
// first, even when it comes from another plug-in.
void VeskPluginRegistrarSetMessageHandler(VeskPluginRegistrarRef registrar, const char* channel,
                                          VeskMessageHandler handler, void* user_data)
{
    if (!registrar || !channel)
        return;
    if (!handler)
        registrar->engine->channels.erase(channel);
    else
        registrar->engine->channels[channel] = {handler, user_data};
}

HWND VeskPluginRegistrarGetViewHWND(VeskPluginRegistrarRef registrar)
{
    return registrar ? registrar->engine->view.hwnd : nullptr;
}

// Only the first answer counts; later ones are ignored. Null data arrives as an empty text of
// length 0.
void VeskReplySend(VeskReplyRef reply, const char* data, size_t length)
{
    if (!reply || reply->sent)
        return;
    reply->sent = true;
    if (reply->callback)
        reply->callback(reply->userData, data ? data : "", data ? length : 0);
}

HWND VeskModuleGetView(void)
{
    return g_current ? g_current->view.hwnd : nullptr;
}

void VeskModuleSetPainter(VeskPaintCallback paint, void* user_data)
{
    if (!g_current)
        return;
    g_current->painter = paint;
    g_current->painterData = user_data;
}

void VeskModuleScheduleFrame(void)
{
    if (g_current)
        requestFrame(*g_current);
}

void VeskModuleSetTopLevelMessageHandler(VeskWindowMessageCallback handler, void* user_data)
{
    if (!g_current)
        return;
    g_current->topLevelHandler = handler;
    g_current->topLevelData = user_data;
}

void VeskModuleSetFontChangeHandler(VeskVoidCallback handler, void* user_data)
{
    if (!g_current)
        return;
    g_current->fontHandler = handler;
    g_current->fontData = user_data;
}

bool VeskModuleSendMessage(const char* channel, const char* message, size_t length, VeskReplyCallback on_reply,
                           void* user_data)
{
    if (!g_current || !channel)
        return false;
    const auto found = g_current->channels.find(channel);
    if (found == g_current->channels.end())
        return false;
    VeskReplyState reply{on_reply, user_data, false};
    // A copy, since the handler may replace or remove its own channel while it runs, which would
    // change or destroy the map entry.
    const auto handler = found->second;
    handler.handler(handler.userData, message ? message : "", message ? length : 0, &reply);
    // True means that a handler was called, not that it replied.
    return true;
}

} // extern "C"
