#include "support/RegistryCallCounter.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace vxtest {

namespace {

typedef LSTATUS(WINAPI* enumValueFunction)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
typedef LSTATUS(WINAPI* queryValueWFunction)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
typedef LSTATUS(WINAPI* queryValueAFunction)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

enumValueFunction realEnumValue = nullptr;
queryValueWFunction realQueryValueW = nullptr;
queryValueAFunction realQueryValueA = nullptr;
std::atomic<unsigned long> enumCalls{0};
std::atomic<unsigned long> queryCalls{0};
bool hooked = false;

LSTATUS WINAPI countingEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved, LPDWORD type,
                                 LPBYTE data, LPDWORD dataBytes)
{
    enumCalls.fetch_add(1);
    return realEnumValue(key, index, name, nameChars, reserved, type, data, dataBytes);
}

LSTATUS WINAPI countingQueryValueW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD bytes)
{
    queryCalls.fetch_add(1);
    return realQueryValueW(key, name, reserved, type, data, bytes);
}

LSTATUS WINAPI countingQueryValueA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD bytes)
{
    queryCalls.fetch_add(1);
    return realQueryValueA(key, name, reserved, type, data, bytes);
}

struct importHook {
    const char* name;
    void** real;
    void* counting;
};

// Points the program's import entry of each named function at its wrapper; how many were found.
int patchImports(importHook* hooks, size_t count)
{
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return 0;
    int patched = 0;
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); module->Name != 0;
         ++module) {
        if (module->OriginalFirstThunk == 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const char* imported = reinterpret_cast<const char*>(
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            for (size_t i = 0; i < count; ++i) {
                if (std::strcmp(imported, hooks[i].name) != 0)
                    continue;
                DWORD protection = 0;
                if (!VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, PAGE_READWRITE, &protection))
                    break;
                *hooks[i].real = reinterpret_cast<void*>(entries->u1.Function);
                entries->u1.Function = reinterpret_cast<ULONG_PTR>(hooks[i].counting);
                VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, protection, &protection);
                ++patched;
            }
        }
    }
    return patched;
}

void install()
{
    importHook hooks[] = {
        {"RegEnumValueW", reinterpret_cast<void**>(&realEnumValue), reinterpret_cast<void*>(&countingEnumValue)},
        {"RegQueryValueExW", reinterpret_cast<void**>(&realQueryValueW), reinterpret_cast<void*>(&countingQueryValueW)},
        {"RegQueryValueExA", reinterpret_cast<void**>(&realQueryValueA), reinterpret_cast<void*>(&countingQueryValueA)},
    };
    patchImports(hooks, sizeof hooks / sizeof hooks[0]);
    hooked = realEnumValue != nullptr && realQueryValueW != nullptr;
}

} // namespace

RegistryCallCounter::RegistryCallCounter()
{
    static std::once_flag once;
    std::call_once(once, install);
    restart();
}

bool RegistryCallCounter::installed() const
{
    return hooked;
}

unsigned long RegistryCallCounter::enumValueCalls() const
{
    return enumCalls.load() - enumStart_;
}

unsigned long RegistryCallCounter::queryValueCalls() const
{
    return queryCalls.load() - queryStart_;
}

void RegistryCallCounter::restart()
{
    enumStart_ = enumCalls.load();
    queryStart_ = queryCalls.load();
}

} // namespace vxtest
