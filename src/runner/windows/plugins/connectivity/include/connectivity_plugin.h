#pragma once
// Network connectivity: answers "check" on "quillmere/connectivity" with "wifi", "ethernet", "other" or "none".

#include "vesk/engine_api.h"

#ifdef CONNECTIVITY_PLUGIN_BUILDING
#define CONNECTIVITY_PLUGIN_EXPORT __declspec(dllexport)
#else
#define CONNECTIVITY_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

CONNECTIVITY_PLUGIN_EXPORT void ConnectivityPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
