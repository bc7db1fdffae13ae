// The safe save: the target holds either its previous bytes or the new ones, never a cut file,
// and no temporary file stays beside it.
#include "platform/support/safeFileSave.h"

#include "platform/support/uniqueHandle.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

using vxtest::readFileBytes;
using vxtest::ScratchFolder;
using vxtest::writeFileBytes;

namespace {

std::vector<std::wstring> namesIn(const std::wstring& folder)
{
    return vxtest::namesStartingWith(folder);
}

bool save(const std::wstring& path, const std::string& bytes)
{
    return saveFileSafely(path.c_str(), bytes.data(), bytes.size());
}

class safeFileSaveTest : public ::testing::Test {
protected:
    ScratchFolder scratch{L"vxSafeSave"};
    std::wstring target = scratch.file(L"settings.bin");
};

} // namespace

TEST_F(safeFileSaveTest, MakesANewFileAndReplacesAnOldOneWithNothingLeftBeside)
{
    ASSERT_TRUE(save(target, "first"));
    EXPECT_EQ("first", readFileBytes(target));
    ASSERT_TRUE(save(target, std::string(100000, 'x')));
    EXPECT_EQ(std::string(100000, 'x'), readFileBytes(target));
    ASSERT_TRUE(save(target, ""));
    EXPECT_TRUE(vxtest::fileExists(target));
    EXPECT_EQ("", readFileBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"settings.bin"}, namesIn(scratch.folder()));
}

TEST_F(safeFileSaveTest, AWriterThatWritesThroughTheHandleCommitsOrAbandons)
{
    ASSERT_TRUE(save(target, "previous"));
    {
        safeFileSave writer;
        ASSERT_TRUE(writer.open(target.c_str()));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(writer.handle(), "through ", 8, &written, nullptr));
        ASSERT_TRUE(writer.write("the handle", 10));
        EXPECT_EQ("previous", readFileBytes(target)); // nothing reaches the target before commit
        ASSERT_TRUE(writer.commit());
        EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), writer.lastError());
        EXPECT_FALSE(writer.commit()); // one object saves once
        EXPECT_FALSE(writer.open(target.c_str()));
    }
    EXPECT_EQ("through the handle", readFileBytes(target));

    {
        safeFileSave writer;
        ASSERT_TRUE(writer.open(target.c_str()));
        ASSERT_TRUE(writer.write("half", 4));
        writer.abandon();
        EXPECT_FALSE(writer.write("more", 4));
        EXPECT_FALSE(writer.commit());
    }
    {
        safeFileSave writer; // ended without commit: abandoned
        ASSERT_TRUE(writer.open(target.c_str()));
        ASSERT_TRUE(writer.write("lost", 4));
    }
    EXPECT_EQ("through the handle", readFileBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"settings.bin"}, namesIn(scratch.folder()));
}

// Failures leave the target as it was and nothing beside it, and say why.
TEST_F(safeFileSaveTest, AFailedSaveKeepsThePreviousFileAndSaysWhy)
{
    // A folder that is not there.
    EXPECT_FALSE(save(scratch.file(L"missing\\settings.bin"), "x"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    // No name, or the name of a folder.
    EXPECT_FALSE(saveFileSafely(nullptr, "x", 1));
    EXPECT_FALSE(saveFileSafely(L"", "x", 1));
    ASSERT_TRUE(CreateDirectoryW(scratch.file(L"folder").c_str(), nullptr));
    EXPECT_FALSE(save(scratch.file(L"folder"), "x"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_TRUE(vxtest::folderExists(scratch.file(L"folder")));
    EXPECT_FALSE(save(scratch.folder() + L"\\", "x"));

    // A read-only target is not replaced, as it was never overwritten.
    ASSERT_TRUE(writeFileBytes(target, "read only"));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(save(target, "new"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ("read only", readFileBytes(target));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));

    // A reader that does not share delete: the replace cannot take the old file's place.
    {
        uniqueKernelHandle reader(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(reader.valid());
        EXPECT_FALSE(save(target, "new"));
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    }
    EXPECT_EQ("read only", readFileBytes(target));
    EXPECT_EQ((std::vector<std::wstring>{L"folder", L"settings.bin"}), namesIn(scratch.folder()));
}

// The loads share delete as well as read and write, so a save can put the new file in place
// while one of them has the old file open.
TEST_F(safeFileSaveTest, SavesWhileAReaderThatSharesDeleteHasTheFileOpen)
{
    ASSERT_TRUE(save(target, "old"));
    uniqueKernelHandle reader(CreateFileW(target.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader.valid());
    EXPECT_TRUE(save(target, "new"));
    char bytes[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(reader.get(), bytes, sizeof bytes, &read, nullptr));
    EXPECT_EQ("old", std::string(bytes, read)); // the reader keeps what it opened
    reader.close();
    EXPECT_EQ("new", readFileBytes(target));
}

TEST_F(safeFileSaveTest, KeepsTheTargetsHiddenAndSystemAttributes)
{
    ASSERT_TRUE(writeFileBytes(target, "old"));
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(save(target, "new"));
    EXPECT_EQ("new", readFileBytes(target));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// What ReplaceFileW keeps of the target, the rename keeps too: its creation time and its access
// list (an explicit, protected one that the folder would not give a new file).
TEST_F(safeFileSaveTest, KeepsTheTargetsCreationTimeAndAccessList)
{
    ASSERT_TRUE(writeFileBytes(target, "old"));
    FILETIME created = {0x12345678, 0x01d00000}; // some day in 2014
    {
        uniqueKernelHandle file(CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.valid());
        ASSERT_TRUE(SetFileTime(file.get(), &created, nullptr, nullptr));
    }
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", SDDL_REVISION_1,
                                                                     &wanted, nullptr));
    ASSERT_TRUE(SetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, wanted));
    LocalFree(wanted);
    auto accessList = [](const std::wstring& path) {
        BYTE descriptor[1024];
        DWORD needed = 0;
        wchar_t* text = nullptr;
        std::wstring result;
        if (GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor, &needed) &&
            ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                 &text, nullptr)) {
            result = text;
            LocalFree(text);
        }
        return result;
    };
    // (Wine keeps no access list of a file's own on this file system and answers one made up from
    // the file's mode: there the comparison shows only that the copy does no harm.)
    const std::wstring before = accessList(target);
    ASSERT_FALSE(before.empty());

    // (Nor can Wine set a creation time there: that half is shown where the time was taken.)
    WIN32_FILE_ATTRIBUTE_DATA then;
    ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &then));
    const bool timeTaken = CompareFileTime(&then.ftCreationTime, &created) == 0;

    ASSERT_TRUE(save(target, "new"));
    EXPECT_EQ("new", readFileBytes(target));
    EXPECT_EQ(before, accessList(target));
    WIN32_FILE_ATTRIBUTE_DATA now;
    ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &now));
    if (timeTaken) {
        EXPECT_EQ(0, CompareFileTime(&now.ftCreationTime, &created));
    }
}

// A save removes the leftovers of earlier saves of its own target, and only those.
TEST_F(safeFileSaveTest, RemovesItsTargetsLeftoversAndNothingElse)
{
    struct row {
        const wchar_t* name;
        bool removed;
    };
    const row rows[] = {
        {L"settings.bin.1a2b-3.vxtmp", true},            // a crashed save of the target
        {L"settings.bin.ffffffff-ffffffff.vxtmp", true}, // the longest unique part
        {L"SETTINGS.BIN.7-8.vxtmp", true},               // names compare without case
        {L"other.bin.1a2b-3.vxtmp", false},              // another target's
        {L"settings.bin.x.1a2b-3.vxtmp", false},         // the target settings.bin.x's
        {L"settings.bin.1a2b.vxtmp", false},             // no dash
        {L"settings.bin.1a2b-.vxtmp", false},            // nothing after the dash
        {L"settings.bin.9F-3.vxtmp", false},             // not our digits
        {L"settings.bin.123456789-1.vxtmp", false},      // too long a number
        {L"settings.bin.1-2.vxtmp.keep", false},         // another ending
        {L"settings.bin.1-2.tmp", false},                // another ending
        {L"settings.bin.vxtmp", false},                  // no unique part
    };
    for (const row& r : rows)
        ASSERT_TRUE(writeFileBytes(scratch.file(r.name), "leftover"));
    ASSERT_TRUE(CreateDirectoryW(scratch.file(L"settings.bin.5-6.vxtmp").c_str(), nullptr)); // a folder stays

    ASSERT_TRUE(save(target, "new"));
    for (const row& r : rows)
        EXPECT_EQ(!r.removed, vxtest::fileExists(scratch.file(r.name))) << std::string(r.name, r.name + wcslen(r.name));
    EXPECT_TRUE(vxtest::folderExists(scratch.file(L"settings.bin.5-6.vxtmp")));
    EXPECT_EQ("new", readFileBytes(target));
}

// A temporary file that another save in progress holds open is not its leftover.
TEST_F(safeFileSaveTest, LeavesATemporaryFileThatAnotherSaveHasOpen)
{
    safeFileSave other;
    ASSERT_TRUE(other.open(target.c_str()));
    ASSERT_TRUE(other.write("other", 5));
    ASSERT_TRUE(save(target, "this one"));
    EXPECT_EQ(2u, namesIn(scratch.folder()).size());
    ASSERT_TRUE(other.commit());
    EXPECT_EQ("other", readFileBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"settings.bin"}, namesIn(scratch.folder()));
}

TEST_F(safeFileSaveTest, TakesRelativePathsFromTheCurrentFolderAndLongPathsWhole)
{
    wchar_t previous[MAX_PATH] = L"";
    ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, previous));
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.folder().c_str()));
    const bool saved = saveFileSafely(L"relative.bin", "relative", 8);
    SetCurrentDirectoryW(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ("relative", readFileBytes(scratch.file(L"relative.bin")));

    // A path that fits in MAX_PATH whose temporary name does not.
    std::wstring name = L"long-";
    const size_t folderChars = scratch.folder().size() + 1;
    ASSERT_LT(folderChars + 10, static_cast<size_t>(MAX_PATH));
    name.append(MAX_PATH - 5 - folderChars - 5, L'n');
    name += L".bin";
    const std::wstring longTarget = scratch.file(name);
    ASSERT_LT(longTarget.size(), static_cast<size_t>(MAX_PATH));
    ASSERT_GT(longTarget.size() + 20, static_cast<size_t>(MAX_PATH));
    ASSERT_TRUE(save(longTarget, "long")) << GetLastError();
    ASSERT_TRUE(save(longTarget, "longer"));
    EXPECT_EQ("longer", readFileBytes(longTarget));
    EXPECT_EQ(2u, namesIn(scratch.folder()).size());
}
