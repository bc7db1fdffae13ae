// The archive sections while memory runs out: at whichever allocation that happens, the only
// exception that leaves a store or a load is the archive's, and the archive file's save then
// reports failure.
#include "settings/SettingDataPerformance.h"

#include "settings/settingDataArchiveFixture.h"
#include "support/AllocationFailure.h"

#include <string>

namespace {

class SettingDataArchiveOutOfMemory : public vxtest::SettingDataArchiveTest {};

TEST_F(SettingDataArchiveOutOfMemory, LoadRaisesOnlyTheArchiveExceptionWhicheverAllocationFails)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    ASSERT_TRUE(scratch.setBytes(stored(saved)));
    SettingDataPerformance settings(false);
    unsigned int raised = 0;
    const unsigned int steps = vxtest::untilNoAllocationFails([&](unsigned int n) {
        CFile file;
        EXPECT_TRUE(file.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
        CArchive ar(&file, CArchive::load, 4096);
        vxtest::FailingAllocation failing(n);
        failing.run([&] {
            try {
                settings.loadFromArchive(ar);
            } catch (const CArchiveException&) {
                ++raised;
            }
            return true;
        });
        EXPECT_FALSE(failing.escaped()) << "an exception other than the archive's when allocation " << n << " failed";
        return failing.fired();
    });
    EXPECT_GT(steps, 10u);
    EXPECT_GT(raised, 0u);
    // With memory to spare the last run loaded everything.
    vxtest::expectArchivedValuesEqual(saved, settings);
}

TEST_F(SettingDataArchiveOutOfMemory, StoreRaisesOnlyTheArchiveExceptionWhicheverAllocationFails)
{
    SettingDataPerformance settings(false);
    vxtest::setEveryArchivedValue(settings);
    const std::string expected = stored(settings);
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        bool whole = false;
        vxtest::FailingAllocation failing(n);
        {
            CFile file;
            EXPECT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
            CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
            failing.run([&] {
                try {
                    settings.storeToArchive(ar);
                    whole = true;
                } catch (const CArchiveException&) {
                }
                return true;
            });
            if (whole)
                ar.Close();
        }
        EXPECT_FALSE(failing.escaped()) << "an exception other than the archive's when allocation " << n << " failed";
        if (whole && !failing.fired()) {
            EXPECT_EQ(expected, scratch.bytes());
        }
        return failing.fired();
    });
}

} // namespace
