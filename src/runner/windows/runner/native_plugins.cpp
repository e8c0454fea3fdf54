/*
 * Gives each plug-in the registrar looked up under its own name, through which it then attaches
 * its message handler.
 */
#include "native_plugins.h"

#include "connectivity_plugin.h"
#include "share_plugin.h"
#include "url_launcher_plugin.h"

void RegisterNativePlugins(vesk::embedding::PluginRegistry* registry)
{
    ConnectivityPluginRegisterWithRegistrar(registry->registrarForPlugin("ConnectivityPlugin"));
    SharePluginRegisterWithRegistrar(registry->registrarForPlugin("SharePlugin"));
    UrlLauncherPluginRegisterWithRegistrar(registry->registrarForPlugin("UrlLauncherPlugin"));
}
