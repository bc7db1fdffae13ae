#include "appConsole/consoleArguments.h"

#include "optionBoxes/hookOptionBoxes.h"

#include <cwchar>
#include <new>

namespace {

struct commandRow {
    consoleCommandKind kind;
    const wchar_t* name;
    const wchar_t* help;
};

// clang-format off
const commandRow kCommands[] = {
    {consoleCommandKind::usage, L"help",
     L"usage: vxFunctionHookControllerCli help [COMMAND]\r\n"
     L"\r\n"
     L"Shows the list of commands, or the help of COMMAND.\r\n"},
    {consoleCommandKind::version, L"--version",
     L"usage: vxFunctionHookControllerCli --version\r\n"
     L"\r\n"
     L"Shows the program's version.\r\n"},
    {consoleCommandKind::show, L"show",
     L"usage: vxFunctionHookControllerCli show [--json]\r\n"
     L"\r\n"
     L"Shows every hook diagnostic option as the hook diagnostics dialog does: on or off, the\r\n"
     L"value name it is stored under and the dialog's label, and the hook log file. The options\r\n"
     L"are read from HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64; when that key cannot be\r\n"
     L"opened the dialog's defaults are shown and a warning goes to standard error.\r\n"
     L"\r\n"
     L"  --json   one JSON object instead, for scripts:\r\n"
     L"           {\"productKey\": ..., \"productKeyOpened\": true|false, \"hookLogFile\": ...,\r\n"
     L"            \"options\": [{\"valueName\": ..., \"label\": ..., \"section\": ..., \"on\": true|false}, ...]}\r\n"},
    {consoleCommandKind::set, L"set",
     L"usage: vxFunctionHookControllerCli set NAME=on|off [NAME=on|off ...]\r\n"
     L"\r\n"
     L"Switches the options stored under the value names NAME on or off (1 and 0 are taken too)\r\n"
     L"and saves every option as the dialog's Apply does. The names are the ones that show lists;\r\n"
     L"case does not matter. phiDoHeapValidate has no option of its own: it is saved with the state\r\n"
     L"of fhiDebugValidateFHI (\"Validate FHI\").\r\n"},
    {consoleCommandKind::selectAll, L"select-all",
     L"usage: vxFunctionHookControllerCli select-all\r\n"
     L"\r\n"
     L"The dialog's Select All, then Apply: switches on every option but \"Hide symbol names\",\r\n"
     L"\"Hide filenames\", \"Return code breakpoint\", \"Enable breakpoints in FunctionHooker\",\r\n"
     L"\"Validate FHI\" and \"Heap Validate (caution: can be slow!)\", which are switched off;\r\n"
     L"\"Track function calls extra\" and \"Track function calls parent list\" keep their state.\r\n"},
    {consoleCommandKind::deselectAll, L"deselect-all",
     L"usage: vxFunctionHookControllerCli deselect-all\r\n"
     L"\r\n"
     L"The dialog's Deselect All, then Apply: switches off every option but \"Track function calls\r\n"
     L"extra\" and \"Track function calls parent list\", which keep their state.\r\n"},
    {consoleCommandKind::reset, L"reset",
     L"usage: vxFunctionHookControllerCli reset\r\n"
     L"\r\n"
     L"The dialog's Reset, then Apply: the hook log file becomes the default one in the product\r\n"
     L"folder and the options are switched off as by deselect-all.\r\n"},
    {consoleCommandKind::logFile, L"log-file",
     L"usage: vxFunctionHookControllerCli log-file PATH\r\n"
     L"\r\n"
     L"Sets the hook log file to PATH (an empty PATH, \"\", leaves none) and saves every option as\r\n"
     L"the dialog's Apply does. As in the dialog, at most 259 characters are stored: a longer PATH\r\n"
     L"is cut, with a warning on standard error. Write -- before a PATH that starts with --.\r\n"},
    {consoleCommandKind::exportKey, L"export",
     L"usage: vxFunctionHookControllerCli export FILE\r\n"
     L"\r\n"
     L"Writes HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64 with every value and every key\r\n"
     L"below it to FILE in the .reg format of Windows' registry tools.\r\n"},
    {consoleCommandKind::importFile, L"import",
     L"usage: vxFunctionHookControllerCli import FILE\r\n"
     L"\r\n"
     L"Applies the .reg file FILE to HKEY_CURRENT_USER\\Software\\Tarnwell\\Velotracex64. A file\r\n"
     L"that names any key outside the product key, or that is damaged, is refused whole and\r\n"
     L"nothing is written. Each value that could not be written is reported.\r\n"},
    {consoleCommandKind::collect, L"collect",
     L"usage: vxFunctionHookControllerCli collect [--output FOLDER] [--no-redact] [--log-bytes N]\r\n"
     L"\r\n"
     L"Gathers what a support engineer asks for into a new folder and a zip of it beside the\r\n"
     L"folder (FOLDER.zip), to attach to a ticket:\r\n"
     L"  manifest.json         the program's version, the time (UTC), each collector's status\r\n"
     L"                        (collected, absent, failed with the system's error text) and the\r\n"
     L"                        files it wrote, with their sizes and SHA-256\r\n"
     L"  report.html           one page: the product key, the hook options and the hook log file,\r\n"
     L"                        the settings model, the product key under the three targets side\r\n"
     L"                        by side, the Windows version, the Visual Studio installations and\r\n"
     L"                        the debug help library, the settings archive file\r\n"
     L"  product-key-current-user.reg, product-key-default-user.reg,\r\n"
     L"  product-key-local-service.reg   the product key of each target, where it exists\r\n"
     L"  hook-log.txt          the hook log file, whole up to N bytes, else its last N bytes\r\n"
     L"  Velotracex64.vxs_x64  a copy of the settings archive file, where present\r\n"
     L"\r\n"
     L"  --output FOLDER  the bundle's folder (it must not exist); without it\r\n"
     L"                   vx-support-<yyyymmdd-hhmmss> in the current folder\r\n"
     L"  --no-redact      keep every byte as it is; by default the user name, the computer name,\r\n"
     L"                   the profile folder and the settings' host name and address are replaced\r\n"
     L"                   by %USERNAME%, %COMPUTERNAME%, %USERPROFILE%, <host> and <address> in\r\n"
     L"                   every file (the .reg files are then for reading, not for import)\r\n"
     L"  --log-bytes N    the hook log file's cap in bytes (default 16777216, at most 2147483647)\r\n"
     L"\r\n"
     L"The bundle is built in a temporary folder beside FOLDER and renamed into place: a run that\r\n"
     L"cannot write it leaves nothing behind and exits with 5. A collector that fails is listed\r\n"
     L"with a warning on standard error and the rest goes on (exit code 0). Each collector's\r\n"
     L"progress and time go to standard error.\r\n"},
};
// clang-format on

const wchar_t kUsage[] =
    L"usage: vxFunctionHookControllerCli COMMAND [ARGUMENTS]\r\n"
    L"\r\n"
    L"Shows and switches the hook diagnostic options of the hook diagnostics dialog\r\n"
    L"(vxFunctionHookController.exe), from the command line.\r\n"
    L"\r\n"
    L"  show [--json]                  every option, on or off, and the hook log file\r\n"
    L"  set NAME=on|off ...            switches options on or off by value name\r\n"
    L"  select-all                     the dialog's Select All, then Apply\r\n"
    L"  deselect-all                   the dialog's Deselect All, then Apply\r\n"
    L"  reset                          the dialog's Reset, then Apply\r\n"
    L"  log-file PATH                  sets the hook log file\r\n"
    L"  export FILE                    writes the product key to a .reg file\r\n"
    L"  import FILE                    applies a .reg file to the product key\r\n"
    L"  collect [--output FOLDER] [--no-redact] [--log-bytes N]\r\n"
    L"                                 gathers a support bundle (a folder and its zip)\r\n"
    L"  help [COMMAND], --help         this text, or a command's help (also COMMAND --help)\r\n"
    L"  --version                      the program's version\r\n"
    L"\r\n"
    L"Exit codes: 0 done; 1 the product key could not be opened (\"Error writing to registry, try\r\n"
    L"again as administrator\"); 2 bad arguments; 3 a .reg file could not be read, written or\r\n"
    L"used; 4 an import left values unwritten; 5 the support bundle could not be written.\r\n";

bool same(const wchar_t* a, const wchar_t* b)
{
    return _wcsicmp(a, b) == 0;
}

bool isHelpOption(const wchar_t* argument)
{
    return same(argument, L"--help") || same(argument, L"-h") || same(argument, L"/?");
}

const commandRow* findCommand(const wchar_t* name)
{
    for (const commandRow& row : kCommands) {
        if (same(row.name, name))
            return &row;
    }
    return nullptr;
}

// "on", "1" -> 1; "off", "0" -> 0.
bool parseState(const wchar_t* text, UINT& state)
{
    if (same(text, L"on") || same(text, L"1")) {
        state = 1;
        return true;
    }
    if (same(text, L"off") || same(text, L"0")) {
        state = 0;
        return true;
    }
    return false;
}

// Decimal digits only, at most kMaxCollectLogBytes.
bool parseByteCount(const wchar_t* text, unsigned long long& count)
{
    unsigned long long value = 0;
    if (!*text)
        return false;
    for (const wchar_t* c = text; *c; ++c) {
        if (*c < L'0' || *c > L'9')
            return false;
        value = value * 10 + static_cast<unsigned>(*c - L'0');
        if (value > kMaxCollectLogBytes)
            return false;
    }
    count = value;
    return true;
}

BOOL parseSwitch(const wchar_t* argument, consoleCommand& command, std::wstring& error)
{
    const wchar_t* equals = wcschr(argument, L'=');
    if (!equals || equals == argument) {
        error = std::wstring(L"\"") + argument + L"\" is not NAME=on or NAME=off.";
        return FALSE;
    }
    const std::wstring name(argument, equals);
    UINT state = 0;
    if (!parseState(equals + 1, state)) {
        error = L"\"" + name + L"\" takes on or off, not \"" + (equals + 1) + L"\".";
        return FALSE;
    }
    const hookOptionBox* box = findHookOptionBoxByValueName(name.c_str());
    if (!box) {
        const wchar_t* heapValidate = profilerHookDebugField::doHeapValidate.name;
        if (same(name.c_str(), heapValidate))
            error = std::wstring(heapValidate) + L" has no option of its own: it is saved with the state of " +
                    fhiDebugField::fhiDebugValidateFHI.name + L".";
        else
            error = L"no option is stored under \"" + name + L"\" (show lists the value names).";
        return FALSE;
    }
    const size_t index = hookOptionBoxIndex(*box);
    for (const optionSwitch& earlier : command.switches) {
        if (earlier.box == index) {
            error = std::wstring(L"\"") + box->valueName + L"\" is named twice.";
            return FALSE;
        }
    }
    command.switches.push_back({index, state});
    return TRUE;
}

BOOL parseCommandArguments(int argc, const wchar_t* const* argv, consoleCommand& command, std::wstring& error)
{
    const wchar_t* name = argv[1];
    std::vector<const wchar_t*> operands;
    bool literal = false; // after "--" every argument is an operand
    for (int i = 2; i < argc; ++i) {
        const wchar_t* argument = argv[i];
        if (!literal && isHelpOption(argument)) {
            command.help = true;
            continue;
        }
        if (!literal && same(argument, L"--")) {
            literal = true;
            continue;
        }
        if (!literal && command.kind == consoleCommandKind::show && same(argument, L"--json")) {
            command.json = true;
            continue;
        }
        if (!literal && command.kind == consoleCommandKind::collect) {
            if (same(argument, L"--no-redact")) {
                command.noRedact = true;
                continue;
            }
            if (same(argument, L"--output") || same(argument, L"--log-bytes")) {
                if (i + 1 >= argc) {
                    error = std::wstring(argument) + L" needs a value.";
                    return FALSE;
                }
                const wchar_t* value = argv[++i];
                if (same(argument, L"--output")) {
                    if (!value[0]) {
                        error = L"--output needs a folder name.";
                        return FALSE;
                    }
                    command.path = value;
                } else if (!parseByteCount(value, command.logBytes)) {
                    error = std::wstring(L"--log-bytes takes a number of bytes from 0 to 2147483647, not \"") + value +
                            L"\".";
                    return FALSE;
                }
                continue;
            }
        }
        if (!literal && argument[0] == L'-' && argument[1] == L'-') {
            error = std::wstring(L"\"") + name + L"\" has no option \"" + argument + L"\".";
            return FALSE;
        }
        operands.push_back(argument);
    }
    if (command.help)
        return TRUE; // the help is shown whatever else the line holds

    switch (command.kind) {
    case consoleCommandKind::usage:
        if (operands.size() > 1) {
            error = L"help takes at most one command.";
            return FALSE;
        }
        if (operands.size() == 1) {
            const commandRow* row = findCommand(operands[0]);
            if (!row) {
                error = std::wstring(L"there is no command \"") + operands[0] + L"\".";
                return FALSE;
            }
            command.kind = row->kind;
            command.help = true;
        }
        return TRUE;
    case consoleCommandKind::set:
        if (operands.empty()) {
            error = L"set needs at least one NAME=on or NAME=off.";
            return FALSE;
        }
        for (const wchar_t* operand : operands) {
            if (!parseSwitch(operand, command, error))
                return FALSE;
        }
        return TRUE;
    case consoleCommandKind::logFile:
    case consoleCommandKind::exportKey:
    case consoleCommandKind::importFile:
        if (operands.size() != 1) {
            error = std::wstring(name) +
                    (command.kind == consoleCommandKind::logFile ? L" takes one PATH." : L" takes one FILE.");
            return FALSE;
        }
        if (command.kind != consoleCommandKind::logFile && !operands[0][0]) {
            error = std::wstring(name) + L" needs a file name.";
            return FALSE;
        }
        command.path = operands[0];
        return TRUE;
    default:
        if (!operands.empty()) {
            error = std::wstring(name) + L" takes no arguments, not \"" + operands[0] + L"\".";
            return FALSE;
        }
        return TRUE;
    }
}

} // namespace

BOOL parseConsoleArguments(int argc, const wchar_t* const* argv, consoleCommand& command, std::wstring& error)
{
    try {
        command = consoleCommand();
        if (argc < 2 || !argv || !argv[1]) {
            error = L"no command given.";
            return FALSE;
        }
        if (isHelpOption(argv[1])) {
            command.kind = consoleCommandKind::usage;
            return argc == 2 ? TRUE : parseCommandArguments(argc, argv, command, error);
        }
        const commandRow* row = findCommand(argv[1]);
        if (!row) {
            error = std::wstring(L"there is no command \"") + argv[1] + L"\".";
            return FALSE;
        }
        command.kind = row->kind;
        return parseCommandArguments(argc, argv, command, error);
    } catch (const std::bad_alloc&) {
        error = L"out of memory.";
        return FALSE;
    }
}

const wchar_t* consoleUsageText()
{
    return kUsage;
}

const wchar_t* consoleCommandHelp(consoleCommandKind kind)
{
    for (const commandRow& row : kCommands) {
        if (row.kind == kind)
            return kind == consoleCommandKind::usage ? kUsage : row.help;
    }
    return kUsage;
}

const wchar_t* consoleCommandName(consoleCommandKind kind)
{
    for (const commandRow& row : kCommands) {
        if (row.kind == kind)
            return row.name;
    }
    return L"";
}
