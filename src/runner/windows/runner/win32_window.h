#pragma once

#include <windows.h>

#include <string>

// A DPI-aware top-level window: placed and sized in logical pixels, following
// the system's light or dark app theme in its title bar, holding one child
// window that fills its client area, and never dragged smaller than
// 420 x 680 logical pixels. Destroying it can end the message loop.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden; origin and size are in logical pixels. True
    // when the window exists and OnCreate succeeded.
    bool Create(const std::wstring& title, const Point& origin, const Size& size);
    void Show();
    void Destroy();

    // Post the quit message when the window is destroyed.
    void SetQuitWhenClosed(bool quitWhenClosed);

    // Makes child the window's content, filling the client area.
    void AttachChild(HWND child);

    RECT ClientArea() const;
    HWND GetHandle() const { return m_window; }

protected:
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // False makes Create fail.
    virtual bool OnCreate();
    // Runs before the window is destroyed.
    virtual void OnDestroy();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_childContent = nullptr;
};

// Sets the title bar to the user's app theme, read from the registry; leaves
// it as the system draws it when the choice is not recorded.
void ApplySystemDarkMode(HWND window);
