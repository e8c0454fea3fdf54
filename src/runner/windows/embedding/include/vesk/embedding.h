/*
 * Gives the runner C++ objects in place of the engine's raw handles. A Project collects the paths
 * and entry arguments; a ViewController reads them once, in its constructor, starts the engine
 * with them and then hands out an Engine and a View that borrow their handles from it. The Project
 * has to be filled first, and engine() is null after a failed start. The Engine and View objects
 * die with the controller.
 */
#pragma once
// The runner's object layer over vesk_engine.dll (engine_api.h).

#include "vesk/engine_api.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk::embedding {

// Where the module and its files lie, and the arguments its entry gets.
class Project {
public:
    // folder: the data folder, relative to the executable's folder or absolute.
    explicit Project(const std::wstring& folder)
        : m_assetsPath(folder + L"\\assets")
        , m_icuDataPath(folder + L"\\icudtl.dat")
        , m_modulePath(folder + L"\\app.so")
    {
    }

    // Has an effect only before a ViewController is built from this project, since its constructor
    // is where the arguments are read.
    void setEntrypointArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

    const std::wstring& assetsPath() const { return m_assetsPath; }
    const std::wstring& icuDataPath() const { return m_icuDataPath; }
    const std::wstring& modulePath() const { return m_modulePath; }
    const std::vector<std::string>& entrypointArguments() const { return m_arguments; }

private:
    std::wstring m_assetsPath;
    std::wstring m_icuDataPath;
    std::wstring m_modulePath;
    std::vector<std::string> m_arguments;
};

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    virtual VeskPluginRegistrarRef registrarForPlugin(const std::string& pluginName) = 0;
};

class Engine : public PluginRegistry {
public:
    explicit Engine(VeskEngineRef engine) : m_engine(engine) {}

    // The address of this object is handed to the engine as callback data, so it must not change
    // while a frame callback is pending.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    VeskPluginRegistrarRef registrarForPlugin(const std::string& pluginName) override
    {
        return VeskEngineGetPluginRegistrar(m_engine, pluginName.c_str());
    }

    void reloadSystemFonts() { VeskEngineReloadSystemFonts(m_engine); }

    // Runs once, after the next frame has been drawn.
    void setNextFrameCallback(std::function<void()> callback)
    {
        m_nextFrame = std::move(callback);
        VeskEngineSetNextFrameCallback(
            m_engine,
            [](void* self) {
                // Emptying the member before the call lets the callback set a new one. There is
                // one slot: with two calls before a frame, the second function replaces the first,
                // the first notification runs it, and the second finds nothing.
                auto callback = std::exchange(static_cast<Engine*>(self)->m_nextFrame, nullptr);
                if (callback)
                    callback();
            },
            this);
    }

private:
    VeskEngineRef m_engine;
    std::function<void()> m_nextFrame;
};

class View {
public:
    explicit View(VeskViewRef view) : m_view(view) {}
    HWND nativeWindow() const { return VeskViewGetHWND(m_view); }

private:
    VeskViewRef m_view;
};

// Owns the engine and its view window; releasing it stops both.
class ViewController {
public:
    ViewController(int width, int height, const Project& project)
    {
        // The pointers lead into the project's own strings, so the project must stay unchanged
        // until the create call returns. The count travels separately; no closing null is added
        // here.
        std::vector<const char*> argv;
        argv.reserve(project.entrypointArguments().size());
        for (const std::string& argument : project.entrypointArguments())
            argv.push_back(argument.c_str());
        VeskEngineProperties properties{};
        properties.assets_path = project.assetsPath().c_str();
        properties.icu_data_path = project.icuDataPath().c_str();
        properties.module_path = project.modulePath().c_str();
        properties.entrypoint_argc = int(argv.size());
        properties.entrypoint_argv = argv.data();
        m_controller = VeskViewControllerCreate(width, height, &properties);
        if (!m_controller)
            return;
        m_engine = std::make_unique<Engine>(VeskViewControllerGetEngine(m_controller));
        m_view = std::make_unique<View>(VeskViewControllerGetView(m_controller));
    }

    // The members are destroyed after this body, so the Engine object still exists while the
    // native side stops and drops its pending frame callbacks.
    ~ViewController()
    {
        if (m_controller)
            VeskViewControllerDestroy(m_controller);
    }

    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Null when the engine did not start.
    Engine* engine() const { return m_engine.get(); }
    View* view() const { return m_view.get(); }

    void forceRedraw()
    {
        if (m_controller)
            VeskViewControllerForceRedraw(m_controller);
    }

    // An empty optional tells the caller to go on with its own handling; a handled message whose
    // result is 0 still comes back as a value.
    std::optional<LRESULT> handleTopLevelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
    {
        LRESULT result = 0;
        if (m_controller && VeskViewControllerHandleTopLevelWindowProc(m_controller, hwnd, message, wparam, lparam,
                                                                       &result))
            return result;
        return std::nullopt;
    }

private:
    VeskViewControllerRef m_controller = nullptr;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<View> m_view;
};

} // namespace vesk::embedding
