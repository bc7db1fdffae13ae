#include "regFile/regFile.h"

#include "regFileTestKeys.h"
#include "support/AllocationFailure.h"
#include "support/RegistrySandbox.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace regFileTest;
using vxtest::FailingAllocation;

const wchar_t kTop[] = L"Software\\vxRegFileTest\\Product";
const wchar_t kTopPath[] = L"HKEY_CURRENT_USER\\Software\\vxRegFileTest\\Product";

// A few values of each form, a subkey and a wrapped hex line: enough for every allocation of
// both operations, few enough for a run per allocation.
std::vector<valueRow> someOfEachForm()
{
    std::vector<valueRow> rows;
    for (const valueRow& row : everyKind())
        if (row.name.size() < 100 && (row.type != REG_SZ || row.name == L"quotes \"and\" \\backslashes\\" ||
                                      row.name == L"text with a line break" || *row.subKey))
            rows.push_back(row);
    return rows;
}

using regFileOutOfMemory = vxtest::RegistrySandbox;

// Out of memory at any allocation is a false result, never an exception; a true result is the
// whole file, or the whole tree imported.
TEST_F(regFileOutOfMemory, exportAndImportAreFalseOrWhole)
{
    vxtest::ScratchFolder folder(L"vxRegFileMemory");
    writeRows(HKEY_CURRENT_USER, kTop, someOfEachForm());
    const std::wstring file = folder.file(L"tree.reg");

    vxtest::expectFalseOrWhole([&](FailingAllocation& failing) {
        DeleteFileW(file.c_str());
        regFileReport report;
        vxtest::OperationOutcome outcome;
        outcome.result = failing.run([&] { return regFile::exportKey(kTopPath, file.c_str(), report) != FALSE; });
        outcome.made = vxtest::readFileBytes(file);
        if (!outcome.result) {
            EXPECT_NE(regFileFailure::none, report.failure);
        }
        return outcome;
    });
    EXPECT_FALSE(vxtest::readFileBytes(file).empty());

    vxtest::expectFalseOrWhole([&](FailingAllocation& failing) {
        deleteTree(HKEY_CURRENT_USER, kTop);
        regFileReport report;
        vxtest::OperationOutcome outcome;
        outcome.result = failing.run([&] { return regFile::importFile(kTopPath, file.c_str(), report) != FALSE; });
        outcome.made = describe(snapshot(HKEY_CURRENT_USER, kTop));
        if (!outcome.result) {
            EXPECT_NE(regFileFailure::none, report.failure);
        }
        return outcome;
    });
    EXPECT_EQ(describe(expectedSnapshot(someOfEachForm())), describe(snapshot(HKEY_CURRENT_USER, kTop)));
}

} // namespace
