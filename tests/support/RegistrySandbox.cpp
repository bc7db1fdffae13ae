#include "support/RegistrySandbox.h"

#include "platform/support/uniqueHandle.h"

#include <mutex>
#include <random>

namespace vxtest {

const wchar_t kSandboxRoot[] = L"Software\\vxFunctionHookControllerTests";

namespace {

ULONGLONG nowFileTime()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Deletes scratch keys whose last write is older than a day.
void sweepStaleScratchKeys()
{
    uniqueKey root;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSandboxRoot, 0, KEY_READ | KEY_WRITE, root.put()) != ERROR_SUCCESS)
        return;
    const ULONGLONG day = 24ull * 3600ull * 10000000ull;
    const ULONGLONG now = nowFileTime();
    for (DWORD index = 0;;) {
        wchar_t name[256];
        DWORD chars = 256;
        FILETIME written{};
        if (RegEnumKeyExW(root.get(), index, name, &chars, nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS)
            break;
        const ULONGLONG when = (static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
        if (now > when && now - when > day && RegDeleteTreeW(root.get(), name) == ERROR_SUCCESS &&
            RegDeleteKeyW(root.get(), name) == ERROR_SUCCESS)
            continue; // the same index now names the next key
        ++index;
    }
}

std::wstring uniqueScratchName()
{
    static std::mt19937_64 random(std::random_device{}() ^ nowFileTime() ^ GetCurrentProcessId());
    SYSTEMTIME st;
    GetSystemTime(&st);
    wchar_t text[96];
    swprintf(text, 96, L"%04u%02u%02u%02u%02u%02u-%lu-%016llx", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
             st.wSecond, GetCurrentProcessId(), static_cast<unsigned long long>(random()));
    return text;
}

struct Root {
    HKEY predefined;
    const wchar_t* subKey;
};
const Root kRoots[] = {
    {HKEY_CURRENT_USER, L"HKCU"},
    {HKEY_USERS, L"HKU"},
    {HKEY_LOCAL_MACHINE, L"HKLM"},
};

} // namespace

void RegistrySandbox::SetUp()
{
    static std::once_flag swept;
    std::call_once(swept, sweepStaleScratchKeys);

    scratchName_ = uniqueScratchName();
    scratchPath_ = std::wstring(kSandboxRoot) + L"\\" + scratchName_;
    for (const Root& root : kRoots) {
        const std::wstring path = scratchPath_ + L"\\" + root.subKey;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, overrideTargets_[&root - kRoots].put(), nullptr));
    }
    for (const Root& root : kRoots)
        ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(root.predefined, overrideTargets_[&root - kRoots].get()));
    overridden_ = true;
}

void RegistrySandbox::TearDown()
{
    if (overridden_) {
        for (const Root& root : kRoots)
            RegOverridePredefKey(root.predefined, nullptr);
        overridden_ = false;
    }
    for (uniqueKey& target : overrideTargets_)
        target.close();
    if (!scratchName_.empty()) {
        uniqueKey parent;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kSandboxRoot, 0, KEY_ALL_ACCESS, parent.put()) == ERROR_SUCCESS) {
            RegDeleteTreeW(parent.get(), scratchName_.c_str());
            RegDeleteKeyW(parent.get(), scratchName_.c_str());
        }
    }
}

RawValue queryRawValue(HKEY root, const std::wstring& subKey, const std::wstring& name)
{
    RawValue result;
    uniqueKey key;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return result;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        result.bytes.resize(size);
        if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(result.bytes.data()), &size) ==
            ERROR_SUCCESS) {
            result.present = true;
            result.type = type;
            result.bytes.resize(size);
        }
    }
    return result;
}

std::map<std::wstring, RawValue> keyValues(HKEY root, const std::wstring& subKey)
{
    std::map<std::wstring, RawValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    DWORD nameChars = 0, dataBytes = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nameChars, &dataBytes,
                     nullptr, nullptr);
    std::wstring name(nameChars + 1, L'\0');
    std::string data(dataBytes + 1, '\0');
    for (DWORD index = 0;; ++index) {
        DWORD chars = static_cast<DWORD>(name.size()), bytes = static_cast<DWORD>(data.size()), type = 0;
        if (RegEnumValueW(key, index, &name[0], &chars, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &bytes) !=
            ERROR_SUCCESS)
            break;
        RawValue& value = values[std::wstring(name.c_str(), chars)];
        value.present = true;
        value.type = type;
        value.bytes.assign(data.data(), bytes);
    }
    RegCloseKey(key);
    return values;
}

bool keyExists(HKEY root, const std::wstring& subKey)
{
    uniqueKey key;
    return RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::string dwordBytes(DWORD value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string wideBytes(const std::wstring& text, size_t totalChars)
{
    std::wstring padded = text;
    padded.resize(totalChars, L'\0');
    return std::string(reinterpret_cast<const char*>(padded.data()), padded.size() * sizeof(wchar_t));
}

std::wstring trimmedSystemMessage(DWORD status)
{
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                   status, 0x0400, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    const uniqueLocalMemory owner(message);
    std::wstring text = message ? message : L"";
    while (!text.empty() &&
           (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r' || text.back() == L'\n'))
        text.pop_back();
    return text;
}

} // namespace vxtest
