// The string list's archive load when memory runs out at any one of its allocations: it either
// raises std::bad_alloc or holds every string of the archive; a list shorter than its archive
// never passes for read.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "storage/CPersistStubStringArray.h"
#include "support/AllocationFailure.h"
#include "support/ArchiveScratchFile.h"

using vxtest::ArchiveScratchFile;
using vxtest::FailingAllocation;

TEST(CPersistStubStringArrayOutOfMemory, AnArchiveLoadRaisesOrReadsEveryString)
{
    ArchiveScratchFile scratch;
    CPersistStubStringArray stored;
    for (const wchar_t* text : {L"first", L"", L"a third string, longer than the others"})
        stored.addString(text);
    {
        CFile file;
        ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        stored.storeToArchive(ar);
    }
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        CPersistStubStringArray loaded;
        CFile file;
        EXPECT_TRUE(file.Open(scratch.path(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        FailingAllocation failing(n);
        bool outOfMemory = false;
        failing.run([&] {
            try {
                loaded.loadFromArchive(ar);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            return true;
        });
        EXPECT_FALSE(failing.escaped()) << n;
        if (!outOfMemory) {
            EXPECT_EQ(3u, loaded.GetCount()) << "read without every string when allocation " << n << " failed";
        }
        return failing.fired();
    });
}
