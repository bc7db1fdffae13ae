// The service's check of a settings file on its own: only a real size limit is "file too
// large", and running out of memory during the check is a failure of the service.
#include "updateService/settingsFileCheck.h"

#include "support/AllocationFailure.h"
#include "support/SettingsFileBytes.h"

#include <gtest/gtest.h>

#include <string>

using vxtest::dwordBytes;
using vxtest::FailingAllocation;
using vxtest::settingsRecord;
using vxtest::textBytes;

namespace {

updateStatus check(const std::string& bytes, DWORD& names)
{
    return settingsFileCheck::check(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), names);
}

const std::string kFile = dwordBytes(3) + settingsRecord(L"first", REG_SZ, textBytes(L"one")) +
                          settingsRecord(L"second", REG_DWORD, dwordBytes(2)) +
                          settingsRecord(L"first", REG_SZ, textBytes(L"again"));

} // namespace

TEST(settingsFileCheck, OnlyTheBoundsOfSizeAndRecordsMakeAFileTooLarge)
{
    struct Case {
        const char* what;
        std::string bytes;
        updateStatus expected;
    } cases[] = {
        {"a whole file", kFile, updateStatusSuccess},
        {"more bytes than the service takes", std::string(settingsFileCheck::maxFileBytes + 1, '\0'),
         updateStatusFileTooLarge},
        {"a count above the most records", dwordBytes(settingsFileCheck::maxRecords + 1), updateStatusFileTooLarge},
        {"the most records promised, none there", dwordBytes(settingsFileCheck::maxRecords), updateStatusFileDamaged},
        {"a file cut short", kFile.substr(0, kFile.size() - 1), updateStatusFileDamaged},
        {"a byte after the last record", kFile + "x", updateStatusFileDamaged},
        {"no count", std::string(3, '\0'), updateStatusFileDamaged},
    };
    for (const Case& c : cases) {
        DWORD names = 0;
        EXPECT_EQ(c.expected, check(c.bytes, names)) << c.what;
    }
    DWORD names = 0;
    ASSERT_EQ(updateStatusSuccess, check(kFile, names));
    EXPECT_EQ(2u, names);
}

// At whichever allocation memory runs out, the check says so (a failure of the service) or
// passes the file with the right count; a sound file is never called too large or damaged.
TEST(settingsFileCheck, RunningOutOfMemoryIsAServiceFailureNotAFileTooLarge)
{
    bool sawFailure = false;
    vxtest::untilNoAllocationFails([&](unsigned int n) {
        FailingAllocation failing(n);
        DWORD names = 0;
        updateStatus status = updateStatusSuccess;
        failing.run([&] {
            status = check(kFile, names);
            return true;
        });
        EXPECT_FALSE(failing.escaped()) << "allocation " << n;
        if (status == updateStatusSuccess) {
            EXPECT_EQ(2u, names) << "allocation " << n;
        } else {
            EXPECT_EQ(updateStatusServiceFailure, status) << "allocation " << n;
            sawFailure = true;
        }
        return failing.fired();
    });
    EXPECT_TRUE(sawFailure);
}
