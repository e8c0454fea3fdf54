#pragma once
// The C interface of vesk_engine.dll, the embedding that hosts the application
// module in a child window of the runner.
//
// Three parties use it: the runner (project, view controller, engine, view,
// plug-in registry), the native plug-ins (registrars and their message
// channels) and the application module (its view, frames, top-level messages,
// font changes and the plug-in channels). Everything runs on the thread that
// runs the message loop.

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef VESK_ENGINE_BUILDING
#define VESK_ENGINE_EXPORT __declspec(dllexport)
#else
#define VESK_ENGINE_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VeskViewControllerState* VeskViewControllerRef;
typedef struct VeskEngineState* VeskEngineRef;
typedef struct VeskViewState* VeskViewRef;
typedef struct VeskPluginRegistrarState* VeskPluginRegistrarRef;
typedef struct VeskReplyState* VeskReplyRef;

// Paths are relative to the folder of the executable unless absolute.
typedef struct {
    const wchar_t* assets_path;
    const wchar_t* icu_data_path;
    const wchar_t* module_path;
    int entrypoint_argc;
    const char* const* entrypoint_argv;
} VeskEngineProperties;

typedef void (*VeskVoidCallback)(void* user_data);

// ---- runner side ----------------------------------------------------------

// Loads the module, calls its entry with the arguments and makes the view
// window (not yet parented) of the given physical size. Null when the engine
// does not start: the module is missing, has no entry, or its entry fails.
VESK_ENGINE_EXPORT VeskViewControllerRef VeskViewControllerCreate(int width, int height,
                                                                  const VeskEngineProperties* properties);
// Releases the view, the engine and the module.
VESK_ENGINE_EXPORT void VeskViewControllerDestroy(VeskViewControllerRef controller);
VESK_ENGINE_EXPORT VeskEngineRef VeskViewControllerGetEngine(VeskViewControllerRef controller);
VESK_ENGINE_EXPORT VeskViewRef VeskViewControllerGetView(VeskViewControllerRef controller);
// Asks for a frame now, whether or not anything changed.
VESK_ENGINE_EXPORT void VeskViewControllerForceRedraw(VeskViewControllerRef controller);
// Offers a message of the top-level window to the engine first. True when it
// was handled; then *result is the message's result.
VESK_ENGINE_EXPORT bool VeskViewControllerHandleTopLevelWindowProc(VeskViewControllerRef controller, HWND hwnd,
                                                                   UINT message, WPARAM wparam, LPARAM lparam,
                                                                   LRESULT* result);

VESK_ENGINE_EXPORT HWND VeskViewGetHWND(VeskViewRef view);

VESK_ENGINE_EXPORT void VeskEngineReloadSystemFonts(VeskEngineRef engine);
// Calls back once, after the next frame has been drawn.
VESK_ENGINE_EXPORT void VeskEngineSetNextFrameCallback(VeskEngineRef engine, VeskVoidCallback callback,
                                                       void* user_data);
// The registrar that the engine keeps for a plug-in of that name.
VESK_ENGINE_EXPORT VeskPluginRegistrarRef VeskEngineGetPluginRegistrar(VeskEngineRef engine, const char* plugin_name);

// The monitor's DPI; 96 when the system gives no answer.
VESK_ENGINE_EXPORT UINT VeskGetDpiForMonitor(HMONITOR monitor);
// Points the engine's own standard output and error at the process's
// current standard handles (after a console was made).
VESK_ENGINE_EXPORT void VeskResyncOutputStreams(void);

// ---- plug-in side ---------------------------------------------------------

typedef void (*VeskMessageHandler)(void* user_data, const char* message, size_t length, VeskReplyRef reply);

// Answers the module's messages on the channel from now on; a null handler
// removes it.
VESK_ENGINE_EXPORT void VeskPluginRegistrarSetMessageHandler(VeskPluginRegistrarRef registrar, const char* channel,
                                                             VeskMessageHandler handler, void* user_data);
VESK_ENGINE_EXPORT HWND VeskPluginRegistrarGetViewHWND(VeskPluginRegistrarRef registrar);
// The reply to the message being handled; without one the module gets none.
VESK_ENGINE_EXPORT void VeskReplySend(VeskReplyRef reply, const char* data, size_t length);

// ---- module side ----------------------------------------------------------
//
// The engine calls the module's quillmere_module_main (module_entry.h) while
// the view controller is created, with the entry arguments. Hosted here, the
// entry sets the module up and returns 0 (anything else: the engine did not
// start); the module then lives on the runner's message loop through the
// calls below, and is unloaded with the view controller.

typedef void (*VeskPaintCallback)(void* user_data, HDC dc, int width, int height, int frame);
typedef bool (*VeskWindowMessageCallback)(void* user_data, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                          LRESULT* result);
typedef void (*VeskReplyCallback)(void* user_data, const char* reply, size_t length);

// The view of the engine that runs the module; null outside one.
VESK_ENGINE_EXPORT HWND VeskModuleGetView(void);
// Draws the module's content into each frame (frames count from 1).
VESK_ENGINE_EXPORT void VeskModuleSetPainter(VeskPaintCallback paint, void* user_data);
VESK_ENGINE_EXPORT void VeskModuleScheduleFrame(void);
// Sees the top-level window's messages before the runner does.
VESK_ENGINE_EXPORT void VeskModuleSetTopLevelMessageHandler(VeskWindowMessageCallback handler, void* user_data);
VESK_ENGINE_EXPORT void VeskModuleSetFontChangeHandler(VeskVoidCallback handler, void* user_data);
// Sends a message to the plug-in that listens on the channel. False when no
// plug-in does; a plug-in's reply arrives before this returns.
VESK_ENGINE_EXPORT bool VeskModuleSendMessage(const char* channel, const char* message, size_t length,
                                              VeskReplyCallback on_reply, void* user_data);

#ifdef __cplusplus
}
#endif
