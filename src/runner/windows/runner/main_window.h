#pragma once

#include "win32_window.h"

#include "vesk/embedding.h"

#include <memory>

// The top-level window that hosts the engine and the application module.
class MainWindow : public Win32Window {
public:
    explicit MainWindow(const vesk::embedding::Project& project);
    ~MainWindow() override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    vesk::embedding::Project m_project;
    std::unique_ptr<vesk::embedding::ViewController> m_viewController;
};
