#pragma once
// The console companion's export and import of the product key as a .reg file (regFile.h),
// with what they report written for the user and their exit codes (consoleCommands.h).
#include "appConsole/consoleOutput.h"

#include <string>

// Writes the product key, with every key below it, to `file`.
int exportProductKey(const std::wstring& file, consoleOutput& out, consoleOutput& err);
// Applies the .reg file `file` to the product key and the keys below it; each value that could
// not be written goes to `err`, one line each.
int importProductKey(const std::wstring& file, consoleOutput& out, consoleOutput& err);
