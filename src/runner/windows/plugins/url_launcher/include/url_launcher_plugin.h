#pragma once
// URL launcher: answers "canLaunch:<url>" and "launch:<url>" on "quillmere/url_launcher" with "true" or "false".

#include "vesk/engine_api.h"

#ifdef URL_LAUNCHER_PLUGIN_BUILDING
#define URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllexport)
#else
#define URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

URL_LAUNCHER_PLUGIN_EXPORT void UrlLauncherPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
