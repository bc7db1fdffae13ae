#include "bench/benchScratch.h"

#include <string>

namespace bench {
namespace {
const wchar_t kBenchRoot[] = L"Software\\vxFunctionHookControllerBench";
}

scratchKey::scratchKey() : path_(std::wstring(kBenchRoot) + L"\\" + std::to_wstring(GetCurrentProcessId()))
{
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); // left by a run that was stopped
    open();
}

scratchKey::~scratchKey()
{
    key_.close();
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kBenchRoot); // only when no other run still has a key there
}

void scratchKey::open()
{
    RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key_.put(), nullptr);
}

void scratchKey::empty()
{
    if (key_)
        RegDeleteTreeW(key_.get(), nullptr); // every value and subkey; the key and its handle stay
}

scratchFile::scratchFile(const wchar_t* stem)
{
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + stem + std::to_wstring(GetCurrentProcessId()) + L".tmp";
}

scratchFile::~scratchFile()
{
    DeleteFileW(path_.c_str());
}

} // namespace bench
