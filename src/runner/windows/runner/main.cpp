#include "logic/placement.h"
#include "main_window.h"
#include "utils.h"

#include "vesk/embedding.h"

#include <windows.h>

#include <objbase.h>

namespace {

// Centred in the primary monitor's work area, in logical pixels.
vesk::Placement initialPlacement()
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoW(primary, &info))
        return vesk::kDefaultPlacement;
    const vesk::PhysicalRect workArea{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    return vesk::placeInWorkArea(workArea, VeskGetDpiForMonitor(primary));
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // Started from a terminal, debug output goes to it; from the desktop there
    // is no console unless a debugger wants one.
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        UseAttachedConsoleForOutput();
    else if (IsDebuggerPresent())
        AllocateDebugConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    vesk::embedding::Project project(L"data");
    project.setEntrypointArguments(GetUtf8CommandLineArguments());

    const vesk::Placement placement = initialPlacement();

    MainWindow window(project);
    if (!window.Create(L"Vesk", {placement.origin.x, placement.origin.y},
                       {placement.size.width, placement.size.height}))
        return 1;
    window.SetQuitWhenClosed(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}
