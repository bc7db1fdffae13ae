#pragma once
// The console companion's commands: each reads the hook diagnostic options the way the dialog
// opens, changes them as the dialog's buttons would, and saves them the way the dialog's Apply
// does (hookOptionsRoad.h), so that a command and the same clicks in the dialog leave the same
// product key. Arguments are checked whole before anything is opened or written.
#include "appConsole/consoleOutput.h"

// The product key, as the console's messages name it.
constexpr const wchar_t kProductRegistryPath[] = L"HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64";

// The program's exit codes.
enum consoleExitCode : int {
    exitDone = 0,
    exitRegistryError = 1,    // the product key could not be opened: nothing was written
    exitBadArguments = 2,     // usage message on standard error: nothing was opened or written
    exitRegFileError = 3,     // a .reg file could not be read, written or used: nothing was written
    exitValuesNotWritten = 4, // an import wrote what it could; each value it could not is reported
    exitBundleNotWritten = 5, // collect: the support bundle could not be written; nothing was left
};

// Runs the command line argv[0] .. argv[argc - 1] (argv[0] is the program). Results go to `out`,
// warnings, errors and the usage to `err`. Returns the exit code. Never throws.
int runConsoleCommand(int argc, const wchar_t* const* argv, consoleOutput& out, consoleOutput& err);
