// MemoryData's copy (assign) when memory runs out at any one of its allocations: assign has no
// result, so a copy is either whole or ends with an exception (std::bad_alloc, as its texts'
// copies raise it), never a copy that quietly lacks list entries, DLL statuses or records.
#include "settings/MemoryData.h"

#include "instrumentationSection.h"
#include "support/AllocationFailure.h"
#include "support/ProductFolderSandbox.h"

using vxtest::FailingAllocation;

namespace {

class MemoryDataAssignOutOfMemoryTest : public vxtest::ProductFolderSandbox {};

// Lists of every kind that assign copies, with several entries each.
void fillLists(MemoryData& s, const wchar_t* tag)
{
    vxtest::setSectionValues(s, 0);
    const std::wstring t = tag;
    vxtest::setList(s.hookClassTypes, {t + L"Class1", t + L"Class2", t + L"Class3"});
    vxtest::setList(s.dontHookFiles, {t + L"a.cpp", t + L"b.cpp", t + L"c.cpp", t + L"d.cpp"});
    vxtest::setList(s.uiGlobalHookDLLs, {t + L"one.dll", t + L"two.dll", t + L"three.dll"});
    s.uiGlobalHookDisallow.RemoveAll();
    for (unsigned int flag : {1u, 0u, 1u})
        s.uiGlobalHookDisallow.Add(flag);
    s.dllHookStatus.RemoveAll();
    unsigned int status = 1;
    for (const wchar_t* dll : {L"alpha.dll", L"beta.dll", L"gamma.dll", L"delta.dll"})
        s.dllHookStatus.SetAt((t + dll).c_str(), status++);
}

} // namespace

TEST_F(MemoryDataAssignOutOfMemoryTest, ACopyIsWholeOrEndsWithAnException)
{
    MemoryData source(FALSE);
    fillLists(source, L"source");
    vxtest::fieldTexts expected;
    {
        MemoryData reference(FALSE);
        vxtest::setSectionValues(reference, 1);
        reference.assign(source);
        expected = vxtest::wholeObject(reference);
    }
    unsigned int raised = 0;
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        MemoryData copy(FALSE);
        vxtest::setSectionValues(copy, 1);
        FailingAllocation failing(n);
        const bool whole = failing.run([&] {
            copy.assign(source);
            return true;
        });
        if (whole) {
            EXPECT_EQ(expected, vxtest::wholeObject(copy))
                << "assign returned, but the copy is not whole, when allocation " << n << " failed";
        } else {
            ++raised;
        }
        return failing.fired();
    });
    EXPECT_GT(raised, 0u);
}
