/*
 * Hosts the engine's view inside the top-level window. OnCreate builds the view controller at the
 * client area's size, registers the plug-ins, attaches the view as child content and shows the
 * window on the next frame. The controller sees window messages before the base class does.
 */
#include "main_window.h"

#include "native_plugins.h"

MainWindow::MainWindow(const vesk::embedding::Project& project) : m_project(project) {}

MainWindow::~MainWindow()
{
    // The base destructor can no longer reach this class's OnDestroy, so the controller is
    // released here.
    m_viewController = nullptr;
}

bool MainWindow::OnCreate()
{
    if (!Win32Window::OnCreate())
        return false;

    const RECT frame = ClientArea();
    // Starting the view controller starts the engine on the module.
    m_viewController = std::make_unique<vesk::embedding::ViewController>(frame.right - frame.left,
                                                                         frame.bottom - frame.top, m_project);
    if (!m_viewController->engine() || !m_viewController->view())
        return false;

    RegisterNativePlugins(m_viewController->engine());
    AttachChild(m_viewController->view()->nativeWindow());
    // Shown only once the first frame exists, so no empty window flashes up.
    m_viewController->engine()->setNextFrameCallback([this] { Show(); });
    // Asked for after the callback is set, so that this frame can trigger Show.
    m_viewController->forceRedraw();
    return true;
}

void MainWindow::OnDestroy()
{
    m_viewController = nullptr;
    Win32Window::OnDestroy();
}

LRESULT MainWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Null while CreateWindowExW is still sending its first messages, and again after OnDestroy.
    if (m_viewController) {
        if (const auto result = m_viewController->handleTopLevelWindowProc(hwnd, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && m_viewController)
        m_viewController->engine()->reloadSystemFonts();
    return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
}
