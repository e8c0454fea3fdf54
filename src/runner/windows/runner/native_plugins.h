#pragma once

#include "vesk/embedding.h"

// Registers the network connectivity, share sheet and URL launcher plug-ins,
// in that order.
void RegisterNativePlugins(vesk::embedding::PluginRegistry* registry);
