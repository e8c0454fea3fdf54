/*
 * Declares the share plug-in's C entry point, exported while the plug-in itself is built and
 * imported by its users.
 */
#pragma once
// Share sheet: answers "share:<text>" on "quillmere/share".

#include "vesk/engine_api.h"

#ifdef SHARE_PLUGIN_BUILDING
#define SHARE_PLUGIN_EXPORT __declspec(dllexport)
#else
#define SHARE_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

SHARE_PLUGIN_EXPORT void SharePluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
