// Start-up: the dialog's open and the console companion's `show --json`, each started as a
// process under Wine in this prefix, against a bare program that does the least of the same
// work (bench/startupPrograms/), alternated in one run.
//
// The dialog: from CreateProcessW until the process waits for input (WaitForInputIdle: the
// dialog has been created, initialised, shown and painted, and its modal loop has found nothing
// more to do) and its window is visible. The dialog is closed afterwards, untimed, before the
// next side starts (WM_CLOSE, which cancels: nothing is saved).
// The console: from CreateProcessW until the process has ended, its standard output and error
// going to a file.
//
// The product key of this prefix: when HKEY_CURRENT_USER\Software\Tarnwell does not exist, the
// cases create the product key with one value for both sides to read, and delete the maker's key
// again at the end (the test suite's last check wants the prefix's product keys untouched).
#include "bench/benchHarness.h"

#include "tests/support/startProcess.h"

#include <string>

namespace {

const wchar_t kMakerKey[] = L"Software\\Tarnwell";
const wchar_t kProductKey[] = L"Software\\Tarnwell\\Velotracex64";
const wchar_t kReadValue[] = L"fhiDebugScanFail";
const DWORD kReadyTimeout = 60000; // milliseconds
const char kDialogCase[] = "start-up: the dialog shown and ready vs a bare dialog of the same template";
const char kConsoleCase[] = "start-up: show --json vs a bare console program that reads one product key value";

std::wstring programFolder()
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

// Creates the product key with one value when the maker's key is not there, and deletes the
// maker's key again on destruction; a key that was there is only read.
class productKeyForStartup {
public:
    productKeyForStartup()
    {
        HKEY existing = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kMakerKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            RegCloseKey(existing);
            return;
        }
        created_ = true;
        uniqueKey key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                            nullptr) == ERROR_SUCCESS) {
            const DWORD on = 1;
            RegSetValueExW(key.get(), kReadValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        }
    }
    ~productKeyForStartup()
    {
        if (created_) {
            RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey);
            RegDeleteKeyW(HKEY_CURRENT_USER, kMakerKey);
        }
    }
    productKeyForStartup(const productKeyForStartup&) = delete;
    productKeyForStartup& operator=(const productKeyForStartup&) = delete;

private:
    bool created_ = false;
};

struct visibleWindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findVisibleWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<visibleWindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND visibleWindowOf(DWORD processId)
{
    visibleWindowSearch search{processId, nullptr};
    EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A dialog program started and waited for until it is ready; closed by close() (untimed).
class dialogProcess {
public:
    // Starts the program and returns once its window is shown and it waits for input; false
    // when it did not get there within the time-out.
    bool startAndWaitUntilReady(const std::wstring& program)
    {
        close();
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!vxtest::createProcess(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &started))
            return false;
        process_.reset(started.hProcess);
        uniqueKernelHandle(started.hThread).close();
        processId_ = started.dwProcessId;
        if (WaitForInputIdle(process_.get(), kReadyTimeout) != 0)
            return false;
        // Idle before the window shows would be too early: wait for it too.
        const ULONGLONG deadline = GetTickCount64() + kReadyTimeout;
        while ((window_ = visibleWindowOf(processId_)) == nullptr) {
            if (GetTickCount64() > deadline || WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0)
                return false;
            Sleep(0);
        }
        return true;
    }

    // Closes the dialog as its close box does and waits for the process's end; a process that
    // does not end is stopped. False when it had to be stopped.
    bool close()
    {
        if (!process_)
            return true;
        bool ended = true;
        if (window_)
            PostMessageW(window_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.get(), kReadyTimeout) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), kReadyTimeout);
            ended = false;
        }
        process_.close();
        window_ = nullptr;
        return ended;
    }

private:
    uniqueKernelHandle process_;
    DWORD processId_ = 0;
    HWND window_ = nullptr;
};

// Runs a console program to its end with its output in `outputFile`; its exit code, or -1.
int runToEnd(const std::wstring& program, const std::wstring& arguments, const std::wstring& outputFile)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    uniqueKernelHandle output(CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output)
        return -1;
    std::wstring commandLine = L"\"" + program + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    PROCESS_INFORMATION started{};
    if (!vxtest::createProcess(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &started))
        return -1;
    uniqueKernelHandle process(started.hProcess), thread(started.hThread);
    if (WaitForSingleObject(process.get(), kReadyTimeout) != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 1);
        return -1;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    return static_cast<int>(exitCode);
}

std::string fileText(const std::wstring& path)
{
    // Shared for writing: a console host of the ended program may still hold its output handle.
    uniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    return text;
}

// The state `show --json` gives the option: "1", "0", or "" when it is not in the output.
std::string shownState(const std::string& json, const std::string& valueName)
{
    const size_t at = json.find("\"valueName\":\"" + valueName + "\"");
    if (at == std::string::npos)
        return "";
    const size_t on = json.find("\"on\":", at);
    if (on == std::string::npos)
        return "";
    return json.compare(on + 5, 4, "true") == 0 ? "1" : "0";
}

void dialogCase(bench::benchRun& run, const std::wstring& folder)
{
    const std::string caseName = kDialogCase;
    if (!run.selected(caseName))
        return;
    dialogProcess dialog;
    bool projectReady = true, floorReady = true;
    bench::timedSide project;
    project.prepare = [&] { dialog.close(); };
    project.run = [&] { projectReady = dialog.startAndWaitUntilReady(folder + L"vxFunctionHookController.exe") && projectReady; };
    bench::timedSide floor;
    floor.prepare = project.prepare;
    floor.run = [&] { floorReady = dialog.startAndWaitUntilReady(folder + L"vx_bench_bare_dialog.exe") && floorReady; };
    run.compareTime(caseName, project, floor);
    if (!dialog.close() || !projectReady || !floorReady)
        run.mismatch(caseName, "a dialog did not get ready or did not close");
}

void consoleCase(bench::benchRun& run, const std::wstring& folder)
{
    const std::string caseName = kConsoleCase;
    if (!run.selected(caseName))
        return;
    bench::scratchFile projectOutput(L"vxBenchStartupShow"), floorOutput(L"vxBenchStartupBare");
    int projectExit = 0, floorExit = 0;
    bench::timedSide project;
    project.run = [&] {
        projectExit |= runToEnd(folder + L"vxFunctionHookControllerCli.exe", L" show --json", projectOutput.path());
    };
    bench::timedSide floor;
    floor.run = [&] {
        floorExit |= runToEnd(folder + L"vx_bench_bare_console.exe", std::wstring(L" ") + kReadValue,
                              floorOutput.path());
    };
    run.compareTime(caseName, project, floor);

    const std::string bare = fileText(floorOutput.path());
    const std::string name(kReadValue, kReadValue + wcslen(kReadValue));
    std::string value = bare.compare(0, name.size() + 1, name + "=") == 0 ? bare.substr(name.size() + 1) : "";
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    if (value == "missing")
        value = "0"; // the settings object's default
    if (projectExit != 0 || floorExit != 0 || value.empty() || shownState(fileText(projectOutput.path()), name) != value)
        run.mismatch(caseName, "show --json did not show the value the bare program read (exit codes " +
                                   std::to_string(projectExit) + ", " + std::to_string(floorExit) + "; read \"" + value +
                                   "\")");
}

void runStartupCases(bench::benchRun& run)
{
    if (!run.selected(kDialogCase) && !run.selected(kConsoleCase))
        return;
    productKeyForStartup productKey;
    const std::wstring folder = programFolder();
    dialogCase(run, folder);
    consoleCase(run, folder);
}

const bench::groupRegistration startup("start-up", runStartupCases);

} // namespace
