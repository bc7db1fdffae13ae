#include "support/DebugOutputCapture.h"

#include "support/startProcess.h"

#include <cwchar>

namespace vxtest {

namespace {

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

} // namespace

bool runSelfUnderDebugger(const wchar_t* argument, std::vector<DebugString>& strings, DWORD& childMainThread)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = std::wstring(L"\"") + self + L"\" " + argument;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!vxtest::createProcess(self, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                               nullptr, &startup, &child))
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

std::vector<DebugString> stringsBetween(const std::vector<DebugString>& strings, const wchar_t* beginMarker,
                                        const wchar_t* endMarker)
{
    std::vector<DebugString> between;
    bool inside = false;
    for (const DebugString& s : strings) {
        if (inside && s.text == endMarker)
            break;
        if (inside)
            between.push_back(s);
        if (s.text == beginMarker)
            inside = true;
    }
    return between;
}

bool startedWith(const wchar_t* argument)
{
    return wcsstr(GetCommandLineW(), argument) != nullptr;
}

} // namespace vxtest
