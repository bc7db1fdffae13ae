#pragma once
// The console companion's command line: which command, with which arguments, and the help
// text of every command. Parsing only reads the arguments; nothing is opened or written here.
#include <windows.h>

#include <string>
#include <vector>

enum class consoleCommandKind {
    usage,       // the overall help (--help, help)
    version,     // --version
    show,        // show [--json]
    set,         // set NAME=on|off ...
    selectAll,   // select-all
    deselectAll, // deselect-all
    reset,       // reset
    logFile,     // log-file PATH
    exportKey,   // export FILE
    importFile,  // import FILE
    collect,     // collect [--output FOLDER] [--no-redact] [--log-bytes N]
};

// One "NAME=on|off" of the set command: the box's index in kHookOptionBoxes and its new state.
struct optionSwitch {
    size_t box;
    UINT state;
};

struct consoleCommand {
    consoleCommandKind kind = consoleCommandKind::usage;
    bool help = false; // the command's own help is asked for (COMMAND --help, help COMMAND)
    bool json = false; // show --json
    std::vector<optionSwitch> switches;
    std::wstring path;     // the log file text, or the .reg file; collect: the output folder (empty: the default)
    bool noRedact = false; // collect --no-redact
    unsigned long long logBytes = 16ULL * 1024 * 1024; // collect --log-bytes N
};

// The largest --log-bytes: the hook log's part is read into memory whole.
constexpr unsigned long long kMaxCollectLogBytes = 0x7FFFFFFF;

// Reads argv[1] .. argv[argc - 1]. TRUE with `command` filled when they form a command;
// FALSE with `error` set to one sentence naming what is wrong (the caller adds the usage).
// Never throws.
BOOL parseConsoleArguments(int argc, const wchar_t* const* argv, consoleCommand& command, std::wstring& error);

// The overall usage (every command on one line each) and one command's help.
const wchar_t* consoleUsageText();
const wchar_t* consoleCommandHelp(consoleCommandKind kind);
// The command's name on the command line ("show", "select-all" ...).
const wchar_t* consoleCommandName(consoleCommandKind kind);
