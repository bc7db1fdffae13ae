// The traces of stubSingleLock, captured from the debugger output: the test runs this test
// program again as a child under a small debugger loop, the child runs a fixed scenario of
// guards before any test starts, and the parent collects every OutputDebugString of it.
#include "diagnostics/stubCriticalSection.h"
#include "diagnostics/stubSingleLock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const wchar_t kChildArgument[] = L"--vx-lock-trace-child";
const wchar_t kBeginMarker[] = L"vx-trace-begin";
const wchar_t kEndMarker[] = L"vx-trace-end";

// The child's scenario. Only the first three guards may write lines.
void traceScenario()
{
    OutputDebugStringW(kBeginMarker);
    stubSingleLock::setLockTracing(true);
    stubCriticalSection cs;
    {
        stubSingleLock guard(&cs, TRUE, L"childScenario::locked()");
    }
    {
        stubSingleLock failed(nullptr, TRUE, L"childScenario::nullObject()");
    }
    {
        stubSingleLock unnamed(&cs, TRUE); // no trace name: no lock or unlock trace
    }
    {
        stubSingleLock notTaken(&cs, FALSE, L"childScenario::notTaken()"); // never locked: nothing
    }
    stubSingleLock::setLockTracing(false);
    {
        stubSingleLock silent(&cs, TRUE, L"childScenario::tracingOff()");
    }
    OutputDebugStringW(kEndMarker);
}

// Runs before main when this program is started as the child.
const bool childRan = [] {
    if (wcsstr(GetCommandLineW(), kChildArgument) == nullptr)
        return false;
    traceScenario();
    ExitProcess(0);
}();

struct DebugString {
    DWORD threadId;
    std::wstring text;
};

std::wstring readDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info)
{
    std::wstring text;
    if (info.fUnicode) {
        std::vector<wchar_t> buffer(info.nDebugStringLength + 1, L'\0');
        SIZE_T read = 0;
        ReadProcessMemory(process, info.lpDebugStringData, buffer.data(), info.nDebugStringLength * sizeof(wchar_t),
                          &read);
        text.assign(buffer.data());
    } else {
        std::vector<char> buffer(info.nDebugStringLength + 1, '\0');
        SIZE_T read = 0;
        ReadProcessMemory(process, info.lpDebugStringData, buffer.data(), info.nDebugStringLength, &read);
        for (const char* p = buffer.data(); *p != '\0'; ++p)
            text += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    }
    return text;
}

// Starts this program as the child under a debugger loop and returns its debugger output.
bool runChildUnderDebugger(std::vector<DebugString>& strings, DWORD& childMainThread)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = std::wstring(L"\"") + self + L"\" " + kChildArgument;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(self, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &child))
        return false;
    childMainThread = child.dwThreadId;
    bool exited = false;
    DWORD started = GetTickCount();
    while (!exited && GetTickCount() - started < 60000) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, 1000))
            continue;
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile != nullptr)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT:
            strings.push_back({event.dwThreadId, readDebugString(child.hProcess, event.u.DebugString)});
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                continueStatus = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            exited = true;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    }
    if (!exited)
        TerminateProcess(child.hProcess, 1);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return exited;
}

} // namespace

TEST(stubSingleLockTrace, TracesTakingReleasingAndFailingToTakeALock)
{
    ASSERT_FALSE(childRan);
    std::vector<DebugString> strings;
    DWORD childThread = 0;
    ASSERT_TRUE(runChildUnderDebugger(strings, childThread));

    std::vector<std::wstring> between;
    bool inside = false;
    for (const DebugString& s : strings) {
        if (s.text == kEndMarker)
            inside = false;
        if (inside) {
            EXPECT_EQ(childThread, s.threadId) << "written on another thread";
            between.push_back(s.text);
        }
        if (s.text == kBeginMarker)
            inside = true;
    }
    // A critical section has no handle: the pointer field shows 0.
    const std::wstring tid = std::to_wstring(childThread);
    const std::vector<std::wstring> expected = {
        tid + L": Locked    childScenario::locked() 0x0000000000000000\r\n",
        tid + L":  Unlocked childScenario::locked() 0x0000000000000000\r\n",
        tid + L": FAILED TO Lock a CS! childScenario::nullObject() 0x0000000000000000\r\n",
    };
    EXPECT_EQ(expected, between);
}
