// The registry copy writer while memory runs out: no exception leaves a write or the flush,
// and when they all say true the file holds every record.
#include "storage/readWriteSettingsToRegistryCopy.h"

#include "containers/CVector.h"
#include "containers/hashMap.h"
#include "platform/framework/CString.h"
#include "platform/support/stubString.h"
#include "support/AllocationFailure.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vxtest::FailingAllocation;

TEST(readWriteSettingsToRegistryCopyOutOfMemory, WritesAndFlushFailOrWriteTheWholeCopy)
{
    vxtest::ScratchFolder folder;
    const std::wstring file = folder.file(L"copy.vxx");
    vxtest::expectFalseOrWhole([&](FailingAllocation& failing) {
        stubString first(L"item0"), second(L"item1"), text(std::wstring(300, L'L').c_str());
        CVector<stubString*> list;
        list.Add(&first);
        list.Add(&second);
        readWriteSettings::dllMap dlls(10);
        dlls.SetAt(L"a.dll", 1);
        dlls.SetAt(L"b.dll", 2);
        std::vector<CString> vector = {CString(L"v0"), CString(L"v1")};
        DeleteFileW(file.c_str());
        vxtest::OperationOutcome outcome;
        {
            readWriteSettingsToRegistryCopy writer;
            outcome.result = failing.run([&] {
                bool ok = writer.setFileName(file.c_str());
                ok = writer.writeStubString(nullptr, L"long", text) && ok;
                ok = writer.writeStubStringA(nullptr, "narrowName", text) && ok;
                ok = writer.writeStringA(nullptr, "narrowText", "a narrow text") && ok;
                ok = writer.writeStringVector(nullptr, L"vec", vector) && ok;
                ok = writer.deleteStringArrayValues(L"list", 1000) && ok;
                ok = writer.writeStringArray(nullptr, list, L"list") && ok;
                ok = writer.writeDllMap(nullptr, dlls) && ok;
                return writer.flush() && ok;
            });
        }
        outcome.made = vxtest::readFileBytes(file);
        return outcome;
    });
}
