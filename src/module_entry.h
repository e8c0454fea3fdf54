#pragma once
// The one seam between a runner and the application module.
//
// The module exports a single C function. The runner hands on every
// command-line argument after the program name, as UTF-8 text, in order; the
// function starts the application, runs it until its window closes and returns
// the process exit code.

#define QM_MODULE_ENTRY_SYMBOL "quillmere_module_main"

extern "C" {
using QmModuleEntry = int (*)(int argc, const char* const* argv);
}
