#include "support/RegistryCallCounter.h"

#include "support/importPatch.h"

#include <windows.h>

#include <atomic>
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

void install()
{
    importPatch hooks[] = {
        {"RegEnumValueW", reinterpret_cast<void**>(&realEnumValue), reinterpret_cast<void*>(&countingEnumValue)},
        {"RegQueryValueExW", reinterpret_cast<void**>(&realQueryValueW), reinterpret_cast<void*>(&countingQueryValueW)},
        {"RegQueryValueExA", reinterpret_cast<void**>(&realQueryValueA), reinterpret_cast<void*>(&countingQueryValueA)},
    };
    patchImports(nullptr, hooks, sizeof hooks / sizeof hooks[0]);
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
