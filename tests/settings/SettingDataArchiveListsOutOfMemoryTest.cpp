// The number lists of the archive sections (uiGlobalHookDisallow, guiTabDisplay, collectorOnOff,
// collectorEnable) when memory runs out at any one allocation of a load: a load that raises
// nothing has every number of every list; one that cannot keep a number raises the archive's
// exception (generic), never a short list taken for a whole one. One allocation failing at a
// time never shows it (a list that could not reserve its room still grows number by number), so
// the support heap, where the lists keep their numbers, also refuses every block for a whole load.
#include "settings/SettingDataPerformance.h"

#include "platform/support/stubHeap.h"
#include "settings/settingDataArchiveFixture.h"
#include "support/AllocationFailure.h"

#include <atomic>
#include <string>

namespace {

class SettingDataArchiveListsOutOfMemory : public vxtest::SettingDataArchiveTest {};

std::string numbers(const CStubVector<unsigned int>& list)
{
    std::string out = std::to_string(list.GetCount()) + ":";
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        out += " " + std::to_string(list.GetAt(i));
    return out;
}

std::string lists(const SettingDataPerformance& s)
{
    return "uiGlobalHookDisallow " + numbers(s.uiGlobalHookDisallow) + "; guiTabDisplay " + numbers(s.guiTabDisplay) +
           "; collectorOnOff " + numbers(s.collectorOnOff) + "; collectorEnable " + numbers(s.collectorEnable);
}

TEST_F(SettingDataArchiveListsOutOfMemory, ALoadThatRaisesNothingHasEveryNumber)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    for (unsigned int i = 0; i < 6; ++i) {
        saved.guiTabDisplay.Add(i % 2);
        saved.collectorEnable.Add(i + 2);
    }
    ASSERT_TRUE(scratch.setBytes(stored(saved)));
    const std::string expected = lists(saved);
    unsigned int raised = 0;
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        SettingDataPerformance settings(false);
        CFile file;
        EXPECT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
        CArchive ar(&file, CArchive::load, 4096);
        vxtest::FailingAllocation failing(n);
        bool archiveRaised = false;
        failing.run([&] {
            try {
                settings.loadFromArchive(ar);
            } catch (const CArchiveException&) {
                archiveRaised = true;
            }
            return true;
        });
        EXPECT_FALSE(failing.escaped()) << "allocation " << n;
        if (archiveRaised) {
            ++raised;
        } else {
            EXPECT_EQ(expected, lists(settings))
                << "nothing raised, but a list is short, when allocation " << n << " failed";
        }
        return failing.fired();
    });
    EXPECT_GT(raised, 0u);
}

// The support heap runs dry: from the k-th block of the load on, it refuses every block.
std::atomic<long> blocksBeforeDry{-1};
std::atomic<bool> ranDry{false};

bool refuseOnceDry()
{
    if (blocksBeforeDry.fetch_sub(1) > 0)
        return false;
    ranDry = true;
    return true;
}

TEST_F(SettingDataArchiveListsOutOfMemory, ALoadWhileTheSupportHeapRunsDryRaisesOrHasEveryNumber)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    ASSERT_GT(saved.collectorOnOff.GetCount(), 0u);
    ASSERT_TRUE(scratch.setBytes(stored(saved)));
    const std::string expected = lists(saved);
    for (long k = 0; k < 100000; ++k) {
        SettingDataPerformance settings(false);
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
        CArchive ar(&file, CArchive::load, 4096);
        bool archiveRaised = false;
        ranDry = false;
        blocksBeforeDry = k;
        setAllocationRefusal(refuseOnceDry);
        try {
            settings.loadFromArchive(ar);
        } catch (const CArchiveException&) {
            archiveRaised = true;
        } catch (...) {
            setAllocationRefusal(nullptr);
            throw;
        }
        setAllocationRefusal(nullptr);
        if (!archiveRaised) {
            EXPECT_EQ(expected, lists(settings))
                << "the load raised nothing, but a list is short, when the heap ran dry "
                << "after " << k << " blocks";
        }
        if (!ranDry)
            return; // the whole load had its blocks
    }
    ADD_FAILURE() << "the load never ended without the heap running dry";
}

} // namespace
