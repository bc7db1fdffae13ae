#include "support/AppDataSandbox.h"

#include <shlobj.h>

#include "platform/support/uniqueHandle.h"

namespace vxtest {

void AppDataSandbox::SetUp()
{
    RegistrySandbox::SetUp();
    if (HasFatalFailure())
        return;
    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    scratch_ = std::wstring(temp) + L"vxAppData-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(GetTickCount64());
    appData_ = scratch_ + L"\\AppData";
    ASSERT_TRUE(CreateDirectoryW(scratch_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(appData_.c_str(), nullptr));

    pointAppDataAt(appData_);
    if (HasFatalFailure())
        return;

    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path);
    ASSERT_EQ(appData_, path) << "the shell does not follow the sandboxed user shell folders";
}

void AppDataSandbox::pointAppDataAt(const std::wstring& folder)
{
    uniqueKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr));
    RegSetValueExW(key.get(), L"AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

void AppDataSandbox::TearDown()
{
    if (!scratch_.empty())
        removeFolderTree(scratch_);
    RegistrySandbox::TearDown();
}

} // namespace vxtest
