#pragma once
// The one seam between a runner and the application module.
//
// The module exports a single C function. The runner hands on every
// command-line argument after the program name, as UTF-8 text, in order.
// Started by the Linux runner, the function runs the application until its
// window closes and returns the process exit code. Started by a host that runs
// the message loop itself (the Windows embedding), it sets the application up
// and returns 0 once it has started; any other value means it did not start.

#define QM_MODULE_ENTRY_SYMBOL "quillmere_module_main"

extern "C" {
using QmModuleEntry = int (*)(int argc, const char* const* argv);
}
