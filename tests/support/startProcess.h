#pragma once
// CreateProcessW for the tests' own child processes, with Wine's occasional start-up failure
// taken care of: under heavy load Wine now and then fails to start a process and reports
// ERROR_INTERNAL_ERROR (1359). That is no result of the program being started, so the start is
// tried again, at most twice more, a moment later. Any other failure is returned at once.
#include <windows.h>

namespace vxtest {

inline BOOL createProcess(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                          LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                          LPCWSTR folder, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION started)
{
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(application, commandLine, processAttributes, threadAttributes, inheritHandles, flags,
                           environment, folder, startup, started))
            return TRUE;
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
            SetLastError(error);
            return FALSE;
        }
        Sleep(200);
    }
}

} // namespace vxtest
