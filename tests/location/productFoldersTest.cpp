#include "location/productFolders.h"

#include "support/AppDataSandbox.h"

#include <stdlib.h>
#include <string>

using vxtest::folderExists;

// Product folders are built in a scratch application-data folder.
class ProductFolders : public vxtest::AppDataSandbox {
protected:
    void SetUp() override
    {
        AppDataSandbox::SetUp();
        appData_ = appDataPath();
    }
    std::wstring appData_;
};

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
