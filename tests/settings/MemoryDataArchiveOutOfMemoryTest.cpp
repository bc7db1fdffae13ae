// MemoryData's archive section when memory runs out at any one allocation of a store or a load:
// no exception but the archive's own leaves them, and a load that reports success (status 1)
// read every item.
#include "settings/MemoryData.h"

#include "archiveBytes.h"
#include "instrumentationSection.h"
#include "support/AllocationFailure.h"
#include "support/ProductFolderSandbox.h"

#include <string>

using vxtest::FailingAllocation;
using vxtest::sectionItems;
using vxtest::setSectionValues;

namespace {

// Repeats one store or one load of the instrumentation section with allocation n made to fail, for
// the n that untilNoAllocationFails hands in. Each round sets up its own file, archive and
// FailingAllocation, runs the operation inside failing.run and swallows only CArchiveException. It
// then returns failing.fired(), which tells the helper whether that allocation was reached at all.
class MemoryDataArchiveOutOfMemoryTest : public vxtest::ProductFolderSandbox {
protected:
    vxtest::ArchiveScratchFile scratch;
};

TEST_F(MemoryDataArchiveOutOfMemoryTest, ALoadRunningOutOfMemoryRaisesNothingAndReportsSuccessOnlyWhole)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    const std::string bytes =
        vxtest::storeArchive(scratch, [&](CArchive& ar) { file.storeInstrumentationToArchive(ar); });
    ASSERT_TRUE(scratch.setBytes(bytes));
    vxtest::fieldTexts expected;
    {
        // The reference comes from an undisturbed load, not from file, because a load does not
        // take over every item. It starts from the same values as the objects in the loop.
        MemoryData object(FALSE);
        setSectionValues(object, 1);
        vxtest::loadArchive(scratch, bytes, [&](CArchive& ar) { object.loadInstrumentationFromArchive(ar); });
        ASSERT_EQ(1u, object.settingsLoadStatus);
        expected = sectionItems(object);
    }
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        MemoryData object(FALSE);
        setSectionValues(object, 1);
        CFile in;
        EXPECT_TRUE(in.Open(scratch.path(), CFile::modeRead | CFile::shareDenyNone));
        CArchive ar(&in, CArchive::load, 4096);
        // Set up after the file and the archive, so that their construction stays out of the
        // count.
        FailingAllocation failing(n);
        bool archiveRaised = false;
        failing.run([&] {
            try {
                object.loadInstrumentationFromArchive(ar);
            } catch (const CArchiveException&) {
                archiveRaised = true;
            }
            return true;
        });
        EXPECT_FALSE(failing.escaped()) << "an exception left the load when allocation " << n << " failed";
        // After an archive exception, or with another status, a half-read object is accepted.
        if (!archiveRaised && object.settingsLoadStatus == 1) {
            EXPECT_EQ(expected, sectionItems(object)) << "status 1, but not every item, when allocation " << n
                                                      << " failed";
        }
        return failing.fired();
    });
}

TEST_F(MemoryDataArchiveOutOfMemoryTest, AStoreRunningOutOfMemoryRaisesNothingButTheArchivesOwn)
{
    MemoryData file(FALSE);
    setSectionValues(file, 0);
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        CFile out;
        EXPECT_TRUE(out.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&out, CArchive::store, 4096);
        FailingAllocation failing(n);
        failing.run([&] {
            try {
                file.storeInstrumentationToArchive(ar);
            } catch (const CArchiveException&) {
            }
            return true;
        });
        EXPECT_FALSE(failing.escaped()) << "an exception left the store when allocation " << n << " failed";
        // Abort closes the archive without writing out its buffer; the destructor would otherwise
        // flush it and could throw.
        ar.Abort();
        return failing.fired();
    });
}

} // namespace
