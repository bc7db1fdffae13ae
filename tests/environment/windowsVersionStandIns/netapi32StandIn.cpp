// A stand-in for the workstation service's library, put beside a test program as netapi32.dll.
// NetWkstaGetInfo answers at level 100 as the environment tells it:
//   VX_WKSTA_RESULT    the status to return (default 0)
//   VX_WKSTA_MAJOR, VX_WKSTA_MINOR, VX_WKSTA_PLATFORM   the version and platform id reported
//   VX_WKSTA_DELAY_MS  how long to take before answering (default 0)
//   VX_WKSTA_LOG       a file to which each call appends its name ("get", "free")
// Built without NetApiBufferFree when VX_WITHOUT_BUFFER_FREE is defined.
#include <windows.h>

#include <lm.h>

#include <stdlib.h>

namespace {

DWORD environmentNumber(const wchar_t* name, DWORD fallback)
{
    wchar_t text[32];
    const DWORD length = GetEnvironmentVariableW(name, text, 32);
    if (length == 0 || length >= 32)
        return fallback;
    return static_cast<DWORD>(wcstoul(text, nullptr, 10));
}

void logCall(const char* name)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"VX_WKSTA_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, name, static_cast<DWORD>(strlen(name)), &written, nullptr);
    WriteFile(file, "\n", 1, &written, nullptr);
    CloseHandle(file);
}

} // namespace

extern "C" __declspec(dllexport) NET_API_STATUS WINAPI NetWkstaGetInfo(LMSTR server, DWORD level, LPBYTE* buffer)
{
    logCall(server == nullptr && level == 100 ? "get" : "get (not the local computer at level 100)");
    Sleep(environmentNumber(L"VX_WKSTA_DELAY_MS", 0));
    const DWORD result = environmentNumber(L"VX_WKSTA_RESULT", 0);
    if (result != 0)
        return result;
    auto* info = static_cast<WKSTA_INFO_100*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(WKSTA_INFO_100)));
    info->wki100_platform_id = environmentNumber(L"VX_WKSTA_PLATFORM", 500);
    info->wki100_ver_major = environmentNumber(L"VX_WKSTA_MAJOR", 0);
    info->wki100_ver_minor = environmentNumber(L"VX_WKSTA_MINOR", 0);
    *buffer = reinterpret_cast<LPBYTE>(info);
    return 0;
}

#ifndef VX_WITHOUT_BUFFER_FREE
extern "C" __declspec(dllexport) NET_API_STATUS WINAPI NetApiBufferFree(LPVOID buffer)
{
    logCall("free");
    HeapFree(GetProcessHeap(), 0, buffer);
    return 0;
}
#endif
