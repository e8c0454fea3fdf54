#pragma once

#include <string>
#include <vector>

// Makes a console for the process and points the standard streams at it;
// used only when a debugger is attached and there is no parent console.
void AllocateDebugConsole();

// After attaching to the parent's console: points standard output and error
// that lead nowhere (a graphical program gets none) at that console. Streams
// the parent redirected keep their target.
void UseAttachedConsoleForOutput();

// The command-line arguments after the program name, each as UTF-8, in order.
std::vector<std::string> GetUtf8CommandLineArguments();

// The UTF-8 form of a zero-terminated UTF-16 text; empty for an absent or
// invalid text. At most the first 32767 units are converted.
std::string WideToUtf8(const wchar_t* text);
