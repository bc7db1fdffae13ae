// The libraries the programs load while they start: the console companion's `show --json` to
// its end, and the dialog until its window is shown. Each is run as a debuggee of this test,
// which is told of every library the process loads. The libraries of rare paths (shell32,
// comdlg32, netapi32, version's users …) are loaded only when those paths run.
#include "support/ConsoleProgram.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <set>
#include <string>

namespace {

const wchar_t kMakerKey[] = L"Software\\Tarnwell";

std::wstring fileNameOf(HANDLE file)
{
    wchar_t path[MAX_PATH * 2] = L"";
    const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0);
    std::wstring name(path, length < MAX_PATH * 2 ? length : 0);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(towlower(c));
    return name;
}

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

// Runs `commandLine` as a debuggee and gives the libraries it loaded: until it ended, or (with
// `untilShown`) until a window of it was visible; that window is then closed and the process's
// end awaited.
std::set<std::wstring> librariesLoaded(std::wstring commandLine, bool untilShown)
{
    std::set<std::wstring> loaded;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!vxtest::createProcess(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                               DEBUG_ONLY_THIS_PROCESS | (untilShown ? 0 : CREATE_NO_WINDOW), nullptr, nullptr,
                               &startup, &process)) {
        ADD_FAILURE() << "cannot start the program, error " << GetLastError();
        return loaded;
    }
    uniqueKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    bool shown = false, closed = false;
    const ULONGLONG deadline = GetTickCount64() + 120000;
    for (;;) {
        if (GetTickCount64() > deadline) {
            ADD_FAILURE() << "the program did not end";
            TerminateProcess(processHandle.get(), 1);
            break;
        }
        if (untilShown && !closed) {
            visibleWindowSearch search{process.dwProcessId, nullptr};
            EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                shown = closed = true;
                PostMessageW(search.found, WM_CLOSE, 0, 0);
            }
        }
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 50))
            continue;
        DWORD continuation = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) {
                if (!shown)
                    loaded.insert(fileNameOf(event.u.LoadDll.hFile));
                CloseHandle(event.u.LoadDll.hFile);
            }
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                continuation = DBG_EXCEPTION_NOT_HANDLED;
            break;
        default:
            break;
        }
        const bool ended = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
        if (ended)
            break;
    }
    EXPECT_TRUE(!untilShown || shown) << "the dialog was not shown";
    return loaded;
}

const wchar_t* const kRarePathLibraries[] = {L"shell32.dll", L"comdlg32.dll", L"netapi32.dll", L"shlwapi.dll",
                                             L"ws2_32.dll",  L"iphlpapi.dll", L"dnsapi.dll"};

class StartupLibraries : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kMakerKey); }
};

TEST_F(StartupLibraries, showLoadsNoLibraryOfARarePathNorUser32)
{
    const std::set<std::wstring> loaded =
        librariesLoaded(vxtest::quoteArgument(vxtest::consolePath()) + L" show --json", false);
    ASSERT_TRUE(loaded.count(L"advapi32.dll")) << testing::PrintToString(loaded);
    for (const wchar_t* rare : kRarePathLibraries)
        EXPECT_EQ(0u, loaded.count(rare)) << testing::PrintToString(loaded);
    EXPECT_EQ(0u, loaded.count(L"user32.dll")) << testing::PrintToString(loaded);
}

TEST_F(StartupLibraries, theDialogIsShownWithoutLoadingALibraryOfARarePath)
{
    const std::set<std::wstring> loaded =
        librariesLoaded(vxtest::quoteArgument(vxtest::windowsPathOf(VX_PROGRAM_PATH)), true);
    ASSERT_TRUE(loaded.count(L"user32.dll")) << testing::PrintToString(loaded);
    for (const wchar_t* rare : kRarePathLibraries)
        EXPECT_EQ(0u, loaded.count(rare)) << testing::PrintToString(loaded);
}

} // namespace
