// Damaged archives of the general and profiler layers: cut at every position, counts that
// claim more than the file holds, and randomly mutated files. Every one ends in a clean
// CArchiveException or loads; none crashes, hangs or makes one allocation out of proportion to
// the file (a damaged count must not reserve memory), and no list holds more entries than the
// file has bytes.
#include "settings/SettingDataPerformance.h"

#include "settings/settingDataArchiveFixture.h"
#include "settings/settingDataArchiveSections.h"
#include "support/LargestAllocation.h"
#include "support/SettingsFileBytes.h"

#include <random>
#include <string>

using vxtest::archiveBytes;
using vxtest::generalSection;
using vxtest::LargestAllocation;
using vxtest::profilerSection;

namespace {

class SettingDataArchiveDamage : public vxtest::SettingDataArchiveTest {
protected:
    // The most that one allocation of a load may take for a file of `bytes` bytes: a few
    // pointers per byte (a list of one-byte strings), and the fixed buffers of a load.
    static size_t allocationBound(size_t bytes) { return 32 * bytes + 64 * 1024; }

    // Loads the bytes into `settings`; the exception's cause (-1 for none). Fails the test on
    // any other exception, an allocation out of bound, or a list that grew by more entries than
    // the file has bytes.
    int loadChecked(SettingDataPerformance& settings, const std::string& bytes, const std::string& what)
    {
        const size_t most = bytes.size();
        struct listSize {
            const char* name;
            size_t before;
            size_t after;
        } lists[] = {
            {"uiGlobalHookDLLs", settings.uiGlobalHookDLLs.GetCount(), 0},
            {"uiGlobalHookDisallow", settings.uiGlobalHookDisallow.GetCount(), 0},
            {"stubGlobalHookDLLs", settings.stubGlobalHookDLLs.GetCount(), 0},
            {"guiTabDisplay", settings.guiTabDisplay.GetCount(), 0},
            {"applicationsToMonitor", settings.applicationsToMonitor.GetCount(), 0},
            {"collectorNames", settings.collectorNames.GetCount(), 0},
            {"collectorOnOff", settings.collectorOnOff.GetCount(), 0},
            {"collectorEnable", settings.collectorEnable.GetCount(), 0},
        };
        LargestAllocation watch;
        int cause = -1;
        try {
            cause = load(settings, bytes);
        } catch (...) {
            ADD_FAILURE() << what << ": an exception other than the archive's";
        }
        EXPECT_LE(watch.largest(), allocationBound(bytes.size())) << what;
        lists[0].after = settings.uiGlobalHookDLLs.GetCount();
        lists[1].after = settings.uiGlobalHookDisallow.GetCount();
        lists[2].after = settings.stubGlobalHookDLLs.GetCount();
        lists[3].after = settings.guiTabDisplay.GetCount();
        lists[4].after = settings.applicationsToMonitor.GetCount();
        lists[5].after = settings.collectorNames.GetCount();
        lists[6].after = settings.collectorOnOff.GetCount();
        lists[7].after = settings.collectorEnable.GetCount();
        for (const listSize& list : lists)
            EXPECT_LE(list.after, list.before + most) << what << ": " << list.name;
        EXPECT_LE(static_cast<size_t>(settings.findFuncName.GetLength()), most + 1000) << what;
        return cause;
    }

    std::string realArchive()
    {
        SettingDataPerformance saved(false);
        vxtest::setEveryArchivedValue(saved);
        return stored(saved);
    }
};

TEST_F(SettingDataArchiveDamage, TheAllocationWatchSeesTheProgramsRequests)
{
    ASSERT_TRUE(LargestAllocation::available());
    LargestAllocation watch;
    std::string big(300000, 'x');
    EXPECT_GE(watch.largest(), big.size());
}

// A file cut anywhere ends in endOfFile: every element is read in full or not at all.
TEST_F(SettingDataArchiveDamage, AFileCutAtEveryPositionEndsInEndOfFile)
{
    const std::string whole = realArchive();
    SettingDataPerformance settings(false);
    for (size_t length = 0; length < whole.size(); ++length) {
        const int cause = loadChecked(settings, whole.substr(0, length), "cut at " + std::to_string(length));
        ASSERT_EQ(CArchiveException::endOfFile, cause) << "cut at " << length;
    }
    EXPECT_EQ(-1, loadChecked(settings, whole, "whole"));
}

// Each count of the sections replaced by one that claims far more than the file holds: the
// load reads on into the bytes that follow until it runs out of file (or meets bytes that
// cannot be an element), and reserves nothing for the count.
TEST_F(SettingDataArchiveDamage, CountsThatClaimMoreThanTheFileEndInEndOfFileWithoutReserving)
{
    const std::string file = generalSection(32) + profilerSection(4);
    // A count is found by the bytes that follow it.
    struct Case {
        const char* what;
        std::string after;
    } const cases[] = {
        {"uiGlobalHookDLLs", archiveBytes().string(L"fileUi1.dll").bytes()},
        {"uiGlobalHookDisallow", archiveBytes().dword(1).dword(0).dword(1).dword(1).bytes()},
        {"stubGlobalHookDLLs", archiveBytes().string(L"fileStub.dll").bytes()},
        {"guiTabDisplay", archiveBytes().dword(0).dword(1).dword(0).dword(1).dword(4).bytes()},
        {"applications to monitor", archiveBytes().dword(4).string(L"c:\\fileApp.exe").bytes()},
        {"an application's list", archiveBytes().dword(2).string(L"fileChild.exe").string(L"fileChild.dll").dword(1)
                                      .byte(0).byte(0).bytes()},
        {"symbol servers", archiveBytes().byte(1).string(L"c:\\fileDbg0\\symsrv.dll").bytes()},
        {"collectorNames", archiveBytes().string(L"fileCollector").bytes()},
        {"collectorOnOff", archiveBytes().dword(1).dword(1).dword(0).string(L"c:\\fileCache").bytes()},
    };
    SettingDataPerformance settings(false);
    for (const Case& c : cases) {
        const size_t at = file.find(c.after);
        ASSERT_NE(std::string::npos, at) << c.what;
        ASSERT_GE(at, 4u) << c.what;
        for (DWORD count : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x10000000u}) {
            std::string damaged = file;
            damaged.replace(at - 4, 4, archiveBytes().dword(count).bytes());
            const std::string what = std::string(c.what) + " " + std::to_string(count);
            const int cause = loadChecked(settings, damaged, what);
            // The bytes after the count are read as elements until the file ends (or one of them
            // claims a length that no string can have, or a record version out of range).
            EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::generic ||
                        cause == CArchiveException::badSchema)
                << what << ": cause " << cause;
        }
    }
}

// A string whose length prefix claims more than the file holds.
TEST_F(SettingDataArchiveDamage, StringLengthsThatClaimMoreThanTheFileEndInAnException)
{
    const std::string file = generalSection(32) + profilerSection(4);
    const std::string name = archiveBytes().string(L"fileFind").bytes();
    const size_t at = file.find(name);
    ASSERT_NE(std::string::npos, at);
    SettingDataPerformance settings(false);
    // The Unicode marker, then the length prefix: WORD, DWORD and QWORD lengths.
    const std::string lengths[] = {
        archiveBytes().byte(0xFF).word(0xFFFD).bytes(),
        archiveBytes().byte(0xFF).word(0xFFFF).dword(0x7FFFFFFE).bytes(),
        archiveBytes().byte(0xFF).word(0xFFFF).dword(0xFFFFFFFE).bytes(),
        archiveBytes().byte(0xFF).word(0xFFFF).dword(0xFFFFFFFF).qword(0x100000000ull).bytes(),
    };
    for (const std::string& length : lengths) {
        std::string damaged = file;
        damaged.replace(at, name.size(), archiveBytes().byte(0xFF).word(0xFFFE).raw(length).bytes());
        const int cause = loadChecked(settings, damaged, "length of " + std::to_string(length.size()) + " bytes");
        EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::generic) << cause;
    }
}

// Random damage of a real archive (bytes changed, telling numbers put in, bytes cut out).
TEST_F(SettingDataArchiveDamage, TenThousandMutatedArchivesLoadOrRaiseTheArchiveException)
{
    const std::string whole = realArchive();
    SettingDataPerformance settings(false);
    std::mt19937 random(20261218);
    int loaded = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string damaged = whole;
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && damaged.size() > 4; --edits)
            vxtest::damageRandomly(damaged, random, {32, 4, 0x10002, 0x7FFFFFFE});
        const int cause = loadChecked(settings, damaged, "round " + std::to_string(round));
        if (cause == -1)
            ++loaded;
        else
            EXPECT_TRUE(cause == CArchiveException::endOfFile || cause == CArchiveException::badSchema ||
                        cause == CArchiveException::generic)
                << "round " << round << ": cause " << cause;
        if (HasFailure())
            break;
    }
    RecordProperty("loaded", loaded);
}

} // namespace
