// The settings archive file. The suite SettingDataArchiveFile uses the fixed path
// c:\Velotracex64.vxs_x64 and holds the CTest lock vx_archive_file (tests/CMakeLists.txt); it
// removes the file before and after each test. SettingDataArchiveFileAt writes elsewhere.
#include "settings/SettingDataPerformance.h"

#include "settings/settingDataArchiveFixture.h"
#include "support/ScratchFolder.h"
#include "support/TinyVolume.h"

#include <string>

using vxtest::fileExists;
using vxtest::readFileBytes;
using vxtest::writeFileBytes;

namespace {

const wchar_t kArchiveFile[] = L"c:\\Velotracex64.vxs_x64";

class SettingDataArchiveFile : public vxtest::SettingDataArchiveTest {
protected:
    void SetUp() override
    {
        vxtest::SettingDataArchiveTest::SetUp();
        DeleteFileW(kArchiveFile);
    }
    void TearDown() override
    {
        DeleteFileW(kArchiveFile);
        vxtest::SettingDataArchiveTest::TearDown();
    }
};

TEST_F(SettingDataArchiveFile, TheFileNameIsBuiltFromItsPartsWithEverySpaceRemoved)
{
    EXPECT_EQ(std::wstring(kArchiveFile), SettingData::getArchiveFileName().c_str());
}

TEST_F(SettingDataArchiveFile, SaveThenLoadGivesBackEveryArchivedValue)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    ASSERT_TRUE(saved.saveToArchiveFile());
    ASSERT_TRUE(fileExists(kArchiveFile));
    EXPECT_EQ(stored(saved), readFileBytes(kArchiveFile));

    SettingDataPerformance loaded(false);
    ASSERT_TRUE(loaded.loadFromArchiveFile());
    vxtest::expectArchivedValuesEqual(saved, loaded);
}

TEST_F(SettingDataArchiveFile, AnExistingFileIsTruncated)
{
    ASSERT_TRUE(writeFileBytes(kArchiveFile, std::string(100000, 'x')));
    SettingDataPerformance settings(false);
    ASSERT_TRUE(settings.saveToArchiveFile());
    EXPECT_EQ(stored(settings), readFileBytes(kArchiveFile));
}

TEST_F(SettingDataArchiveFile, AMissingFileLoadsNothing)
{
    SettingDataPerformance settings(false);
    vxtest::setEveryArchivedValue(settings);
    const vxtest::fieldTexts before = vxtest::everyField(settings);
    EXPECT_FALSE(settings.loadFromArchiveFile());
    EXPECT_TRUE(vxtest::differences(before, vxtest::everyField(settings)).empty());
}

// The file is opened for reading with every other access allowed: a file that another holds
// open for writing still loads.
TEST_F(SettingDataArchiveFile, TheFileLoadsWhileAnotherHoldsItOpenForWriting)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    ASSERT_TRUE(saved.saveToArchiveFile());
    HANDLE other = CreateFileW(kArchiveFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    SettingDataPerformance loaded(false);
    EXPECT_TRUE(loaded.loadFromArchiveFile());
    CloseHandle(other);
    vxtest::expectArchivedValuesEqual(saved, loaded);
}

// The load shares deletion too, so that a save can put a new file in the place of the one it
// reads: a file that another holds open for deletion still loads, and a save while the load's
// way of opening holds it goes through.
TEST_F(SettingDataArchiveFile, TheFileLoadsWhileAnotherHoldsItOpenForDeletionAndASaveReplacesIt)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    ASSERT_TRUE(saved.saveToArchiveFile());
    HANDLE other =
        CreateFileW(kArchiveFile, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    SettingDataPerformance loaded(false);
    EXPECT_TRUE(loaded.loadFromArchiveFile());
    vxtest::expectArchivedValuesEqual(saved, loaded);
    SettingDataPerformance fresh(false);
    EXPECT_TRUE(fresh.saveToArchiveFile());
    CloseHandle(other);
    EXPECT_EQ(stored(fresh), readFileBytes(kArchiveFile));
}

// A file that cannot be opened for writing: FALSE, and the file that is there is left alone.
TEST_F(SettingDataArchiveFile, AFileThatDoesNotOpenIsLeftAsItWas)
{
    ASSERT_TRUE(writeFileBytes(kArchiveFile, "kept"));
    HANDLE other = CreateFileW(kArchiveFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    SettingDataPerformance settings(false);
    EXPECT_FALSE(settings.saveToArchiveFile());
    CloseHandle(other);
    EXPECT_EQ("kept", readFileBytes(kArchiveFile));
}

// A cut file: the exception of the section's read leaves loadFromArchiveFile (these layers do
// not catch it), and the file is closed again.
TEST_F(SettingDataArchiveFile, ACutFileRaisesEndOfFileAndIsClosedAfterwards)
{
    SettingDataPerformance saved(false);
    const std::string whole = stored(saved);
    ASSERT_TRUE(writeFileBytes(kArchiveFile, whole.substr(0, whole.size() / 2)));
    SettingDataPerformance loaded(false);
    EXPECT_EQ(CArchiveException::endOfFile, vxtest::archiveCause([&] { loaded.loadFromArchiveFile(); }));
    EXPECT_TRUE(DeleteFileW(kArchiveFile)) << "the file is still open";
}

class SettingDataArchiveFileAt : public vxtest::SettingDataArchiveTest {};
// The full-disk test fills the tiny volume, which the settings file's full-disk test fills too.
class SettingDataArchiveFileTinyVolume : public vxtest::SettingDataArchiveTest {};

// A file that cannot be written whole (the disk is full) is not reported as saved, and the
// previous file is kept byte for byte (before the safe save the cut file was deleted, which
// lost the last good one); where there was none, none is left. Nothing is left beside it.
// scripts/test.sh mounts the tiny volume (64 KiB) when it runs as root; elsewhere the test is
// skipped.
TEST_F(SettingDataArchiveFileTinyVolume, AFileThatCannotBeWrittenWholeKeepsThePreviousFileAndIsReportedAsNotSaved)
{
    const std::wstring volume = vxtest::tinyVolumeFolder();
    if (volume.empty())
        GTEST_SKIP() << "no tiny volume mounted at build/full-volume";
    const std::wstring name = L"archive-" + std::to_wstring(GetCurrentProcessId()) + L".vxs_x64";
    const std::wstring path = volume + L"\\" + name;

    SettingDataPerformance big(false);
    big.findFuncName = std::wstring(200 * 1024, L'x').c_str();
    EXPECT_FALSE(big.saveToArchiveFileAt(path.c_str()));
    EXPECT_FALSE(fileExists(path));

    SettingDataPerformance small(false);
    vxtest::setEveryArchivedValue(small);
    ASSERT_TRUE(small.saveToArchiveFileAt(path.c_str()));
    const std::string previous = readFileBytes(path);
    ASSERT_EQ(stored(small), previous);
    EXPECT_FALSE(big.saveToArchiveFileAt(path.c_str()));
    EXPECT_EQ(previous, readFileBytes(path));
    EXPECT_EQ(std::vector<std::wstring>{name},
              vxtest::namesStartingWith(volume, L"archive-" + std::to_wstring(GetCurrentProcessId())));
    SettingDataPerformance loaded(false);
    EXPECT_TRUE(loaded.loadFromArchiveFileAt(path.c_str()));
    vxtest::expectArchivedValuesEqual(small, loaded);
    DeleteFileW(path.c_str());
}

TEST_F(SettingDataArchiveFileAt, AFileThatFitsIsWrittenWhole)
{
    const std::wstring path = scratch.folder() + L"\\archive.vxs_x64";
    SettingDataPerformance settings(false);
    settings.findFuncName = std::wstring(200 * 1024, L'x').c_str();
    EXPECT_TRUE(settings.saveToArchiveFileAt(path.c_str()));
    EXPECT_EQ(stored(settings), readFileBytes(path));
}

TEST_F(SettingDataArchiveFileAt, AFileInAFolderThatIsNotThereIsNeitherSavedNorLoaded)
{
    const std::wstring path = scratch.folder() + L"\\missing\\archive.vxs_x64";
    SettingDataPerformance settings(false);
    EXPECT_FALSE(settings.saveToArchiveFileAt(path.c_str()));
    EXPECT_FALSE(settings.loadFromArchiveFileAt(path.c_str()));
}

} // namespace
