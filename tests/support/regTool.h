#pragma once
// Wine's own reg.exe, the peer that judges our .reg files: the tests and the benchmark run it
// the same way.
#include <windows.h>

#include "platform/support/uniqueHandle.h"
#include "tests/support/startProcess.h"

#include <string>

namespace vxtest {

// Runs reg.exe with `arguments`, waits for it at most `waitMilliseconds`, and returns its exit
// code (-1 when it cannot start or did not end in time).
inline int runRegTool(const std::wstring& arguments, DWORD waitMilliseconds = 60000)
{
    std::wstring commandLine = L"reg.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!createProcess(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup, &process))
        return -1;
    uniqueKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    if (WaitForSingleObject(processHandle.get(), waitMilliseconds) != WAIT_OBJECT_0)
        return -1;
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.get(), &exitCode);
    return static_cast<int>(exitCode);
}

} // namespace vxtest
