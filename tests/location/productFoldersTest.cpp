#include "location/productFolders.h"

#include "support/RegistrySandbox.h"

#include <stdlib.h>
#include <string>

using vxtest::RegistrySandbox;

namespace {

bool folderExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void removeTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

// Points the user's application-data folder at a scratch folder under %TEMP%
// (through the sandboxed user shell folder values), so nothing is created in the real ones.
class ProductFolders : public RegistrySandbox {
protected:
    void SetUp() override
    {
        RegistrySandbox::SetUp();
        wchar_t temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
        scratch_ = std::wstring(temp) + L"vxProductFolders-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(GetTickCount64());
        appData_ = scratch_ + L"\\AppData";

        ASSERT_TRUE(CreateDirectoryW(scratch_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(appData_.c_str(), nullptr));
        setShellFolder(L"AppData", appData_);
        wchar_t path[MAX_PATH] = L"";
        getShellFolderPath(nullptr, kAppDataFolder, nullptr, 0, path);
        ASSERT_EQ(appData_, path) << "the shell does not follow the sandboxed user shell folders";
    }
    void TearDown() override
    {
        if (!scratch_.empty())
            removeTree(scratch_);
        RegistrySandbox::TearDown();
    }

    static void setShellFolder(const wchar_t* name, const std::wstring& path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER,
                                  L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegSetValueExW(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    std::wstring scratch_, appData_;
};

} // namespace

TEST_F(ProductFolders, FilePathLiesInTheProductFolderAndCreatesBothFolders)
{
    const std::wstring path = getProductFilePath(L"", kProductDisplayName, kProductLogFileName);
    EXPECT_EQ(appData_ + L"\\Tarnwell\\Velotrace x64\\vxLog_x64.txt", path);
    EXPECT_TRUE(folderExists(appData_ + L"\\Tarnwell"));
    EXPECT_TRUE(folderExists(appData_ + L"\\Tarnwell\\Velotrace x64"));
}

TEST_F(ProductFolders, NullFileNameGivesTheFolderWithoutTrailingBackslash)
{
    EXPECT_EQ(appData_ + L"\\Tarnwell\\Velotrace x64",
              std::wstring(getProductFilePath(nullptr, L"Velotrace x64", nullptr)));
    EXPECT_EQ(appData_ + L"\\Tarnwell\\Velotrace x64", std::wstring(getProductFolder(nullptr, L"Velotrace x64")));
}

TEST_F(ProductFolders, PrefixAndProductAreJoinedByOneBlank)
{
    EXPECT_EQ(appData_ + L"\\Tarnwell\\P Q", std::wstring(getProductFolder(L"P", L"Q")));
    EXPECT_EQ(appData_ + L"\\Tarnwell\\P Q\\f.txt", std::wstring(getProductFilePath(L"P", L"Q", L"f.txt")));
    EXPECT_TRUE(folderExists(appData_ + L"\\Tarnwell\\P Q"));
}

TEST_F(ProductFolders, EachOperationHasItsOwnSharedBuffer)
{
    const wchar_t* file = getProductFilePath(nullptr, L"A", L"x.txt");
    const wchar_t* folder = getProductFolder(nullptr, L"B");
    EXPECT_NE(file, folder);
    EXPECT_EQ(appData_ + L"\\Tarnwell\\A\\x.txt", std::wstring(file));
    EXPECT_EQ(appData_ + L"\\Tarnwell\\B", std::wstring(folder));
    // The next call overwrites the buffer.
    EXPECT_EQ(file, getProductFilePath(nullptr, L"C", nullptr));
    EXPECT_EQ(appData_ + L"\\Tarnwell\\C", std::wstring(file));
}

TEST_F(ProductFolders, CachedPathsKeepTheirFirstAnswer)
{
    const std::wstring first = getUserInterfaceLogFilePath(nullptr, kProductDisplayName, kUserInterfaceLogFileName);
    EXPECT_EQ(appData_ + L"\\Tarnwell\\Velotrace x64\\vxLogUI_x64.txt", first);
    EXPECT_EQ(first, std::wstring(getUserInterfaceLogFilePath(L"P", L"Q", L"other.txt")));
    EXPECT_FALSE(folderExists(appData_ + L"\\Tarnwell\\P Q")); // the second call built nothing

    // The other cache is separate.
    EXPECT_EQ(appData_ + L"\\Tarnwell\\Velotrace x64\\vxLog_x64.txt",
              std::wstring(getProductLogFilePath(nullptr, kProductDisplayName, kProductLogFileName)));
    EXPECT_EQ(first, std::wstring(getUserInterfaceLogFilePath(nullptr, nullptr, nullptr)));
}

TEST_F(ProductFolders, OverlongNamesAreCutInsideTheBuffers)
{
    const std::wstring longName(400, L'n');
    const std::wstring path = getProductFilePath(nullptr, L"Velotrace x64", longName.c_str());
    EXPECT_EQ(260u, path.size());
    EXPECT_EQ(0u, path.find(appData_ + L"\\Tarnwell\\Velotrace x64\\nnn"));
    const std::wstring cached = getProductLogFilePath(nullptr, L"Velotrace x64", longName.c_str());
    EXPECT_EQ(259u, cached.size());
    EXPECT_EQ(path.substr(0, 259), cached);
}

TEST_F(ProductFolders, TempFileNameIsNewAndInTheProfileFolder)
{
    wchar_t profile[MAX_PATH] = L"";
    getShellFolderPath(nullptr, kProfileFolder, nullptr, 0, profile);
    ASSERT_NE(L'\0', profile[0]);
    wchar_t* first = getProfileTempFileName(L"VXX");
    wchar_t* second = getProfileTempFileName(L"VXX");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    const std::wstring name = first;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(first)); // not created
    EXPECT_NE(std::wstring::npos, name.find(L"VXX"));
    EXPECT_EQ(0, _wcsnicmp(first, profile, wcslen(profile)));
    free(first);
    free(second);
}
