#include "appConsole/consoleCommands.h"

#include "appConsole/consoleArguments.h"
#include "appConsole/jsonText.h"
#include "appConsole/regFileCommands.h"
#include "appConsole/supportBundle.h"
#include "location/productRegistryKey.h"
#include "optionBoxes/hookOptionBoxes.h"
#include "optionBoxes/hookOptionsRoad.h"
#include "settings/MemoryData.h"

#include <cwchar>
#include <exception>
#include <string>

namespace {

const wchar_t kProgramVersion[] = L"vxFunctionHookControllerCli 1.0.0.1\r\n";
const wchar_t kOtherSectionTitle[] = L"Other options";

// The three levels of the product key that openProductKeyLevels opens, closed when the scope
// ends (the dialog keeps the same three in its members).
class productKeyLevels {
public:
    productKeyLevels() = default;
    productKeyLevels(const productKeyLevels&) = delete;
    productKeyLevels& operator=(const productKeyLevels&) = delete;
    ~productKeyLevels()
    {
        for (HKEY key : handles_) {
            if (key)
                ::RegCloseKey(key);
        }
    }
    // Mode 0 for loading, 1 for saving; `errorText` names the level that failed.
    BOOL open(UINT mode, std::wstring& errorText) { return openProductKeyLevels(mode, handles_, errorText); }
    HKEY productKey() const { return handles_[0]; }

private:
    HKEY handles_[3] = {};
};

// What the dialog shows between operations: its boxes and its log file text.
struct hookOptionForm {
    UINT states[kHookOptionBoxCount] = {};
    std::wstring logFile;
    bool productKeyOpened = false;
};

// The dialog's opening: the reset state, then the stored options when the key opens (the
// boxes are unchecked from creation, so the two that Reset keeps start unchecked). The reset
// state's log path is asked for only when the key cannot be opened: a load replaces it, and
// building it loads shell32.
void openForm(hookOptionForm& form)
{
    deselectAllHookOptionStates(form.states);
    hookOptionRecords settings;
    productKeyLevels keys;
    std::wstring errorText;
    form.productKeyOpened = keys.open(0, errorText) != FALSE;
    if (!form.productKeyOpened) {
        form.logFile = defaultHookLogPath();
        return;
    }
    readHookOptions(keys.productKey(), settings);
    hookOptionStatesFromSettings(settings, form.states);
    form.logFile = hookLogFileFromSettings(settings);
}

void reportRegistryError(consoleOutput& err, const std::wstring& errorText)
{
    err.write(kRegistryErrorText);
    err.write(L"\r\n");
    if (!errorText.empty()) {
        err.write(errorText);
        err.write(L"\r\n");
    }
}

// The dialog's Apply.
int saveForm(const hookOptionForm& form, consoleOutput& out, consoleOutput& err)
{
    MemoryData settings(0);
    copyHookOptionsToSettings(form.states, form.logFile.c_str(), form.logFile.size(), settings);
    productKeyLevels keys;
    std::wstring errorText;
    if (!keys.open(1, errorText)) {
        reportRegistryError(err, errorText);
        return exitRegistryError;
    }
    writeHookOptions(keys.productKey(), settings);
    out.write(std::wstring(L"Saved to ") + kProductRegistryPath + L".\r\n");
    return exitDone;
}

const wchar_t* sectionName(boxSection section)
{
    switch (section) {
    case boxSection::hooking:
        return L"hooking";
    case boxSection::execution:
        return L"execution";
    case boxSection::lower:
        break;
    }
    return L"lower";
}

const wchar_t* sectionTitle(boxSection section)
{
    switch (section) {
    case boxSection::hooking:
        return kHookingSectionTitle;
    case boxSection::execution:
        return kExecutionSectionTitle;
    case boxSection::lower:
        break;
    }
    return kOtherSectionTitle;
}

std::wstring showText(const hookOptionForm& form)
{
    std::wstring text = std::wstring(L"Product key:   ") + kProductRegistryPath + L"\r\n";
    text += L"Hook log file: " + form.logFile + L"\r\n";
    size_t width = 0;
    for (const hookOptionBox& box : kHookOptionBoxes)
        width = wcslen(box.valueName) > width ? wcslen(box.valueName) : width;
    const boxSection* section = nullptr;
    for (const hookOptionBox& box : kHookOptionBoxes) {
        if (!section || *section != box.section) {
            section = &box.section;
            text += std::wstring(L"\r\n") + sectionTitle(box.section) + L"\r\n";
        }
        text += form.states[hookOptionBoxIndex(box)] ? L"  on   " : L"  off  ";
        text += box.valueName;
        text.append(width + 2 - wcslen(box.valueName), L' ');
        text += box.label;
        text += L"\r\n";
    }
    return text;
}

std::wstring showJson(const hookOptionForm& form)
{
    std::wstring json = L"{\"productKey\":";
    appendJsonString(json, kProductRegistryPath, wcslen(kProductRegistryPath));
    json += form.productKeyOpened ? L",\"productKeyOpened\":true" : L",\"productKeyOpened\":false";
    json += L",\"hookLogFile\":";
    appendJsonString(json, form.logFile);
    json += L",\"options\":[";
    for (const hookOptionBox& box : kHookOptionBoxes) {
        if (&box != kHookOptionBoxes)
            json += L',';
        json += L"{\"valueName\":";
        appendJsonString(json, box.valueName, wcslen(box.valueName));
        json += L",\"label\":";
        appendJsonString(json, box.label, wcslen(box.label));
        json += L",\"section\":";
        const wchar_t* section = sectionName(box.section);
        appendJsonString(json, section, wcslen(section));
        json += form.states[hookOptionBoxIndex(box)] ? L",\"on\":true}" : L",\"on\":false}";
    }
    json += L"]}\r\n";
    return json;
}

int show(const consoleCommand& command, consoleOutput& out, consoleOutput& err)
{
    hookOptionForm form;
    openForm(form);
    if (!form.productKeyOpened) {
        err.write(std::wstring(L"warning: ") + kProductRegistryPath +
                  L" could not be opened; these are the dialog's defaults.\r\n");
    }
    out.write(command.json ? showJson(form) : showText(form));
    return exitDone;
}

int change(const consoleCommand& command, consoleOutput& out, consoleOutput& err)
{
    hookOptionForm form;
    openForm(form);
    switch (command.kind) {
    case consoleCommandKind::set:
        for (const optionSwitch& change : command.switches)
            form.states[change.box] = change.state;
        break;
    case consoleCommandKind::selectAll:
        selectAllHookOptionStates(form.states);
        break;
    case consoleCommandKind::deselectAll:
        deselectAllHookOptionStates(form.states);
        break;
    case consoleCommandKind::reset:
        form.logFile = defaultHookLogPath();
        deselectAllHookOptionStates(form.states);
        break;
    case consoleCommandKind::logFile:
        form.logFile = command.path;
        if (form.logFile.size() > kLogPathMaxChars) {
            err.write(L"warning: the hook log file has " + std::to_wstring(form.logFile.size()) +
                      L" characters; its first 259 are stored.\r\n");
        }
        break;
    default:
        break;
    }
    return saveForm(form, out, err);
}

int usageError(const std::wstring& error, consoleOutput& err)
{
    err.write(L"error: " + error + L"\r\n\r\n");
    err.write(consoleUsageText());
    return exitBadArguments;
}

int run(int argc, const wchar_t* const* argv, consoleOutput& out, consoleOutput& err)
{
    consoleCommand command;
    std::wstring error;
    if (!parseConsoleArguments(argc, argv, command, error))
        return usageError(error, err);
    if (command.help) {
        out.write(consoleCommandHelp(command.kind));
        return exitDone;
    }
    switch (command.kind) {
    case consoleCommandKind::usage:
        out.write(consoleUsageText());
        return exitDone;
    case consoleCommandKind::version:
        out.write(kProgramVersion);
        return exitDone;
    case consoleCommandKind::show:
        return show(command, out, err);
    case consoleCommandKind::exportKey:
        return exportProductKey(command.path, out, err);
    case consoleCommandKind::importFile:
        return importProductKey(command.path, out, err);
    case consoleCommandKind::collect: {
        supportBundleRequest request;
        request.output = command.path;
        request.options.redact = !command.noRedact;
        request.options.logBytes = command.logBytes;
        return collectSupportBundle(request, out, err);
    }
    default:
        return change(command, out, err);
    }
}

} // namespace

int runConsoleCommand(int argc, const wchar_t* const* argv, consoleOutput& out, consoleOutput& err)
{
    try {
        return run(argc, argv, out, err);
    } catch (const std::exception&) {
        err.write(L"error: out of memory; nothing more was written.\r\n");
        return exitRegistryError;
    }
}
