#include "location/productFolders.h"

#include "support/ProductFolderSandbox.h"

#include <stdlib.h>
#include <string>

using vxtest::folderExists;
using vxtest::removeFolderTree;

// Product folders are built in a scratch application-data folder.
class ProductFolders : public vxtest::ProductFolderSandbox {
protected:
    void SetUp() override
    {
        ProductFolderSandbox::SetUp();
        appData_ = appDataPath();
    }
    // An application-data folder of exactly `chars` characters inside the scratch one, made
    // of nested folders, and pointed at.
    std::wstring deepFolder(size_t chars)
    {
        std::wstring path = appData_;
        // Each step adds a backslash and at least one letter: a single character left over
        // could never be made, so no step leaves exactly one.
        EXPECT_NE(chars, path.size() + 1) << "the scratch folder's path is one character short of " << chars;
        while (path.size() + 1 < chars) {
            const size_t room = chars - path.size() - 1; // letters that would reach `chars`
            const size_t letters = room <= 60 ? room : room == 61 ? 59 : 60;
            path += L"\\" + std::wstring(letters, L'd');
            CreateDirectoryW(path.c_str(), nullptr);
        }
        pointAppDataAt(path);
        wchar_t shown[MAX_PATH + 1] = L"";
        getShellFolderPath(nullptr, kAppDataFolder, nullptr, 0, shown);
        EXPECT_EQ(path, std::wstring(shown));
        return path;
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

// The tests' seam: after a reset each cache takes the next answer.
TEST_F(ProductFolders, ResetCachesTakeTheNextAnswer)
{
    EXPECT_EQ(appData_ + L"\\Tarnwell\\A\\a.txt", std::wstring(getProductLogFilePath(nullptr, L"A", L"a.txt")));
    EXPECT_EQ(appData_ + L"\\Tarnwell\\A\\b.txt", std::wstring(getUserInterfaceLogFilePath(nullptr, L"A", L"b.txt")));
    resetProductFolderCaches();
    EXPECT_EQ(appData_ + L"\\Tarnwell\\B\\c.txt", std::wstring(getProductLogFilePath(nullptr, L"B", L"c.txt")));
    EXPECT_EQ(appData_ + L"\\Tarnwell\\B\\d.txt", std::wstring(getUserInterfaceLogFilePath(nullptr, L"B", L"d.txt")));
}

// A path that does not fit in the buffers would name another file (or folder) if it were cut:
// the answer is the empty path, as for a missing application-data folder, and no folder is
// created on the way.
TEST_F(ProductFolders, APathThatDoesNotFitIsEmptyAndCreatesNothing)
{
    const std::wstring longName(400, L'n');
    EXPECT_EQ(L"", std::wstring(getProductFilePath(nullptr, L"Velotrace x64", longName.c_str())));
    EXPECT_EQ(L"", std::wstring(getProductFolder(nullptr, longName.c_str())));
    EXPECT_FALSE(folderExists(appData_ + L"\\Tarnwell"));
}

TEST_F(ProductFolders, ADeepApplicationDataFolderGivesEmptyPathsAndNoCutFolders)
{
    // <application data>\Tarnwell\Velotrace x64\twlVXFunctionHookerLog_x64.txt: the product
    // folders add 23 characters, the file name 31 more.
    const struct {
        size_t appDataChars;
        bool fileFits;
        bool folderFits;
        const char* why;
    } rows[] = {
        {206, true, true, "the whole path is 260 characters"},
        {207, false, true, "one character too many: the file name would lose its last letter"},
        {237, false, true, "the product folder alone is 260 characters"},
        {238, false, false, "the product folder would lose its last letter"},
        {255, false, false, "the maker folder would be cut"},
    };
    for (const auto& row : rows) {
        const std::wstring deep = deepFolder(row.appDataChars);
        ASSERT_EQ(row.appDataChars, deep.size());
        const std::wstring file = getProductFilePath(L"", kProductDisplayName, kDefaultHookLogFileName);
        const std::wstring whole = deep + L"\\Tarnwell\\Velotrace x64\\twlVXFunctionHookerLog_x64.txt";
        EXPECT_EQ(row.fileFits ? whole : L"", file) << row.why;
        EXPECT_EQ(row.fileFits, folderExists(deep + L"\\Tarnwell\\Velotrace x64")) << row.why;
        EXPECT_EQ(row.fileFits, folderExists(deep + L"\\Tarnwell")) << row.why;
        removeFolderTree(deep + L"\\Tarnwell");

        const std::wstring folder = getProductFolder(nullptr, kProductDisplayName);
        EXPECT_EQ(row.folderFits ? deep + L"\\Tarnwell\\Velotrace x64" : L"", folder) << row.why;
        EXPECT_EQ(row.folderFits, folderExists(deep + L"\\Tarnwell\\Velotrace x64")) << row.why;
        EXPECT_EQ(row.folderFits, folderExists(deep + L"\\Tarnwell")) << row.why;
        removeFolderTree(deep + L"\\Tarnwell");
    }
}

// The cached paths hold 259 characters: a 260-character path does not fit there either, and
// leaves the cache empty for the next call.
TEST_F(ProductFolders, ACachedPathThatDoesNotFitStaysEmpty)
{
    const std::wstring deep = deepFolder(206); // the hook log path is exactly 260 characters
    // The sandbox empties the caches around every test, so this call is the first.
    EXPECT_EQ(L"", std::wstring(getProductLogFilePath(L"", kProductDisplayName, kDefaultHookLogFileName)));
    EXPECT_FALSE(folderExists(deep + L"\\Tarnwell"));
    EXPECT_EQ(260u, std::wstring(getProductFilePath(L"", kProductDisplayName, kDefaultHookLogFileName)).size());

    // A path that fits fills the cache on the next call.
    pointAppDataAt(appData_);
    EXPECT_EQ(appData_ + L"\\Tarnwell\\Velotrace x64\\vxLog_x64.txt",
              std::wstring(getProductLogFilePath(L"", kProductDisplayName, kProductLogFileName)));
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

#include "support/ScratchFolder.h"

#include <set>
#include <thread>
#include <vector>

// Two saves at once must never write into one file: each call creates its own new file.
TEST_F(ProductFolders, TempFilesAreCreatedNewAndNeverShared)
{
    vxtest::ScratchFolder folder(L"vxTempFiles");
    vxtest::TempFolderRedirect redirect(folder.folder());
    const int threads = 8, callsPerThread = 40;
    std::vector<std::vector<std::wstring>> names(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < callsPerThread; ++i) {
                wchar_t* name = createProfileTempFile(L"VXX");
                if (name == nullptr)
                    continue;
                names[t].push_back(name);
                free(name);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::set<std::wstring> distinct;
    for (const auto& list : names) {
        for (const std::wstring& name : list) {
            distinct.insert(name);
            EXPECT_EQ(0, _wcsnicmp(name.c_str(), folder.folder().c_str(), folder.folder().size()));
            EXPECT_NE(std::wstring::npos, name.find(L"VXX"));
            EXPECT_EQ("", vxtest::readFileBytes(name)); // created, empty
        }
    }
    EXPECT_EQ(static_cast<size_t>(threads * callsPerThread), distinct.size());
    EXPECT_EQ(threads * callsPerThread, folder.entryCount());
}
