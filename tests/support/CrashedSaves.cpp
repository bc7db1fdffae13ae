#include "support/CrashedSaves.h"

#include "platform/support/uniqueHandle.h"
#include "support/DebugOutputCapture.h"
#include "support/startProcess.h"

#include <random>
#include <vector>

namespace vxtest {

namespace {

// The words of the command line after `argument`: path, started event, saved event.
bool childArguments(const wchar_t* argument, std::wstring& path, std::wstring& started, std::wstring& saved)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return false;
    bool found = false;
    for (int i = 0; i + 3 < count; ++i) {
        if (wcscmp(words[i], argument) == 0) {
            path = words[i + 1];
            started = words[i + 2];
            saved = words[i + 3];
            found = true;
            break;
        }
    }
    LocalFree(words);
    return found;
}

void waitMicroseconds(unsigned int microseconds)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const LONGLONG ticks = frequency.QuadPart * microseconds / 1000000;
    if (microseconds > 3000)
        Sleep(microseconds / 1000 - 2);
    do {
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < ticks);
}

} // namespace

void runSavesUntilEnded(const wchar_t* argument, const std::function<bool(unsigned int, const std::wstring&)>& save)
{
    if (!startedWith(argument))
        return;
    std::wstring path, startedName, savedName;
    if (!childArguments(argument, path, startedName, savedName))
        ExitProcess(2);
    uniqueKernelHandle started(OpenEventW(EVENT_MODIFY_STATE, FALSE, startedName.c_str()));
    uniqueKernelHandle saved(OpenEventW(EVENT_MODIFY_STATE, FALSE, savedName.c_str()));
    if (!started || !saved)
        ExitProcess(3);
    SetEvent(started.get());
    for (unsigned int n = 0;; ++n) {
        if (save(n, path))
            SetEvent(saved.get());
    }
}

bool endSavesAtRandomMoments(const wchar_t* argument, const std::wstring& path, int ends,
                             unsigned int longestWaitMicroseconds,
                             const std::function<void(int end, bool savedBefore)>& check, std::string& problem)
{
    const std::wstring prefix = L"vxCrashedSaves-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    const std::wstring startedName = prefix + L"started", savedName = prefix + L"saved";
    uniqueKernelHandle started(CreateEventW(nullptr, TRUE, FALSE, startedName.c_str()));
    uniqueKernelHandle saved(CreateEventW(nullptr, TRUE, FALSE, savedName.c_str()));
    if (!started || !saved) {
        problem = "the events cannot be made";
        return false;
    }
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<unsigned int> wait(0, longestWaitMicroseconds);
    for (int end = 0; end < ends; ++end) {
        ResetEvent(started.get());
        std::wstring commandLine =
            std::wstring(L"\"") + self + L"\" " + argument + L" \"" + path + L"\" " + startedName + L" " + savedName;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child = {};
        if (!createProcess(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
            problem = "the child cannot be started: error " + std::to_string(GetLastError());
            return false;
        }
        uniqueKernelHandle process(child.hProcess);
        uniqueKernelHandle thread(child.hThread);
        HANDLE waits[] = {started.get(), process.get()};
        if (WaitForMultipleObjects(2, waits, FALSE, 60000) != WAIT_OBJECT_0) {
            TerminateProcess(process.get(), 1);
            DWORD code = 0;
            GetExitCodeProcess(process.get(), &code);
            problem = "the child did not begin saving (exit code " + std::to_string(code) + ")";
            return false;
        }
        // Under a heavy load every random moment can fall before a save returns, and the run would
        // then show nothing about a file being replaced. Once a quarter of the ends passed without
        // any save having returned, the next child is ended only after its first save returned.
        if (end >= ends / 4 && WaitForSingleObject(saved.get(), 0) != WAIT_OBJECT_0) {
            HANDLE savedWaits[] = {saved.get(), process.get()};
            if (WaitForMultipleObjects(2, savedWaits, FALSE, 120000) != WAIT_OBJECT_0) {
                TerminateProcess(process.get(), 1);
                problem = "the child's first save did not return";
                return false;
            }
        }
        waitMicroseconds(wait(random));
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        check(end, WaitForSingleObject(saved.get(), 0) == WAIT_OBJECT_0);
    }
    return true;
}

} // namespace vxtest
