#include "options/fhiDebugData.h"

#include "options/recordingRegistry.h"
#include "support/RegistrySandbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using vxtest::dwordBytes;
using vxtest::queryRawValue;
using vxtest::wideBytes;

namespace {

const wchar_t kProductPath[] = L"Software\\Tarnwell\\Velotracex64";

// Value names and fields in field order.
struct fhiValue {
    const wchar_t* name;
    int _fhiDebugData::*field;
};
const fhiValue kSwitches[] = {
    {L"fhiDebugDoDisassembly", &_fhiDebugData::fhiDebugDoDisassembly},
    {L"fhiDebugWriteDisassemblyToLog", &_fhiDebugData::fhiDebugWriteDisassemblyToLog},
    {L"fhiDebugShowDisassembly", &_fhiDebugData::fhiDebugShowDisassembly},
    {L"fhiDebugCheckCalls", &_fhiDebugData::fhiDebugCheckCalls},
    {L"fhiDebugLogVMProtect", &_fhiDebugData::fhiDebugLogVMProtect},
    {L"fhiDebugHeapValidate", &_fhiDebugData::fhiDebugHeapValidate},
    {L"fhiDebugChangedEpilogueOrder", &_fhiDebugData::fhiDebugChangedEpilogueOrder},
    {L"fhiDebugDumpHookedMemoryAddresses", &_fhiDebugData::fhiDebugDumpHookedMemoryAddresses},
    {L"fhiDebugRetCodeBreakpoint", &_fhiDebugData::fhiDebugRetCodeBreakpoint},
    {L"fhiDebugScanFail", &_fhiDebugData::fhiDebugScanFail},
    {L"fhiDebugFHI", &_fhiDebugData::fhiDebugFHI},
    {L"fhiDebugTrackFHIInLogFile", &_fhiDebugData::fhiDebugTrackFHIInLogFile},
    {L"fhiDebugValidateFHI", &_fhiDebugData::fhiDebugValidateFHI},
    {L"fhiDebugEnableBreakpoints", &_fhiDebugData::fhiDebugEnableBreakpoints},
    {L"fhiDebugTrackExceptions", &_fhiDebugData::fhiDebugTrackExceptions},
};

const std::vector<std::wstring> kLoadOrder = {
    L"fhiDebugLogFileName",
    L"fhiDebugDoDisassembly",
    L"fhiDebugWriteDisassemblyToLog",
    L"fhiDebugShowDisassembly",
    L"fhiDebugCheckCalls",
    L"fhiDebugLogVMProtect",
    L"fhiDebugHeapValidate",
    L"fhiDebugChangedEpilogueOrder",
    L"fhiDebugDumpHookedMemoryAddresses",
    L"fhiDebugRetCodeBreakpoint",
    L"fhiDebugScanFail",
    L"fhiDebugEnableBreakpoints",
    L"fhiDebugTrackExceptions",
    L"fhiDebugFHI",
    L"fhiDebugTrackFHIInLogFile",
    L"fhiDebugValidateFHI",
};
const std::vector<std::wstring> kStandardSaveOrder = {
    L"fhiDebugLogFileName",     L"fhiDebugDoDisassembly",     L"fhiDebugWriteDisassemblyToLog",
    L"fhiDebugShowDisassembly", L"fhiDebugTrackFHIInLogFile",
};
const std::vector<std::wstring> kDeveloperSaveOrder = {
    L"fhiDebugCheckCalls",
    L"fhiDebugLogVMProtect",
    L"fhiDebugHeapValidate",
    L"fhiDebugChangedEpilogueOrder",
    L"fhiDebugDumpHookedMemoryAddresses",
    L"fhiDebugRetCodeBreakpoint",
    L"fhiDebugScanFail",
    L"fhiDebugEnableBreakpoints",
    L"fhiDebugTrackExceptions",
    L"fhiDebugFHI",
    L"fhiDebugValidateFHI",
};

_fhiDebugData distinctRecord(const wchar_t* path)
{
    _fhiDebugData record;
    record.reset(path);
    int value = 21;
    for (const auto& entry : kSwitches)
        record.*entry.field = value++;
    return record;
}

std::vector<std::wstring> sorted(std::vector<std::wstring> names)
{
    for (auto& name : names)
        std::transform(name.begin(), name.end(), name.begin(), ::towlower);
    std::sort(names.begin(), names.end());
    return names;
}

class FhiDebugData : public vxtest::RegistrySandbox {
protected:
    void SetUp() override
    {
        RegistrySandbox::SetUp();
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, key_.put(), nullptr));
        store_.setKey(key_.get());
    }
    void TearDown() override
    {
        key_.close();
        RegistrySandbox::TearDown();
    }
    void setDword(const wchar_t* name, DWORD value)
    {
        RegSetValueExW(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    uniqueKey key_;
    recordingRegistry store_;
};

} // namespace

TEST(FhiDebugDataRecord, LayoutIsThePathThenFifteenSwitches)
{
    EXPECT_EQ(580u, sizeof(_fhiDebugData));
    EXPECT_EQ(520u, offsetof(_fhiDebugData, fhiDebugDoDisassembly));
    EXPECT_EQ(576u, offsetof(_fhiDebugData, fhiDebugTrackExceptions));
}

TEST(FhiDebugDataRecord, ResetSetsThePathWithinTheBufferAndClearsEverySwitch)
{
    _fhiDebugData record = distinctRecord(L"C:\\x.log");
    record.reset(L"C:\\vxLog_x64.txt");
    EXPECT_STREQ(L"C:\\vxLog_x64.txt", record.fhiDebugLogFileName);
    for (const auto& entry : kSwitches)
        EXPECT_EQ(0, record.*entry.field) << entry.name;

    const std::wstring tooLong(300, L'p');
    record.reset(tooLong.c_str());
    EXPECT_EQ(259u, wcsnlen(record.fhiDebugLogFileName, 260));
    EXPECT_EQ(0, record.fhiDebugDoDisassembly); // the switches after the path are intact
    record.reset(nullptr);
    EXPECT_EQ(L'\0', record.fhiDebugLogFileName[0]);
}

TEST_F(FhiDebugData, BothGroupsStoreEveryValueInSaveOrderAndReadBackInLoadOrder)
{
    const _fhiDebugData written = distinctRecord(L"C:\\logs\\fhi.log");
    EXPECT_TRUE(writeFhiDebugData(written, nullptr, &store_, TRUE, TRUE));
    std::vector<std::wstring> expected = kStandardSaveOrder;
    expected.insert(expected.end(), kDeveloperSaveOrder.begin(), kDeveloperSaveOrder.end());
    EXPECT_EQ(expected, store_.calls);

    const auto path = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"fhiDebugLogFileName");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), path.type);
    EXPECT_EQ(wideBytes(L"C:\\logs\\fhi.log", 260), path.bytes);
    for (const auto& entry : kSwitches) {
        const auto value = queryRawValue(HKEY_CURRENT_USER, kProductPath, entry.name);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type) << entry.name;
        EXPECT_EQ(dwordBytes(static_cast<DWORD>(written.*entry.field)), value.bytes) << entry.name;
    }

    store_.calls.clear();
    _fhiDebugData read;
    read.reset(L"");
    EXPECT_TRUE(readFhiDebugData(read, &store_));
    EXPECT_EQ(kLoadOrder, store_.calls);
    EXPECT_EQ(0, std::memcmp(&written, &read, sizeof read));
}

TEST_F(FhiDebugData, SaveGroupsWriteExactlyTheirOwnValues)
{
    struct {
        BOOL developer, standard;
        std::vector<std::wstring> expected;
    } const cases[] = {
        {FALSE, FALSE, {}},                 // nothing selected: nothing written, still TRUE
        {TRUE, FALSE, kDeveloperSaveOrder}, // the eleven developer values, not the path
        {FALSE, TRUE, kStandardSaveOrder},  // the path and the four standard switches
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(key_.get(), nullptr);
        store_.calls.clear();
        EXPECT_TRUE(writeFhiDebugData(distinctRecord(L"x"), nullptr, &store_, c.developer, c.standard));
        EXPECT_EQ(c.expected, store_.calls);
        EXPECT_EQ(sorted(c.expected), sorted(storedValueNames(key_.get())));
    }
}

TEST_F(FhiDebugData, NullReaderOrWriterGivesFalseAndTouchesNothing)
{
    _fhiDebugData record = distinctRecord(L"C:\\kept.log");
    const _fhiDebugData before = record;
    EXPECT_FALSE(writeFhiDebugData(record, nullptr, nullptr, FALSE, FALSE));
    EXPECT_FALSE(writeFhiDebugData(record, nullptr, nullptr, TRUE, TRUE));
    EXPECT_FALSE(readFhiDebugData(record, nullptr));
    EXPECT_EQ(0, std::memcmp(&before, &record, sizeof record));
}

TEST_F(FhiDebugData, FailedWritesAreAllAttemptedAndReportFalse)
{
    recordingRegistry noKey;
    EXPECT_FALSE(writeFhiDebugData(distinctRecord(L"x"), nullptr, &noKey, TRUE, TRUE));
    EXPECT_EQ(kStandardSaveOrder.size() + kDeveloperSaveOrder.size(), noKey.calls.size());
}

TEST_F(FhiDebugData, KeyWithoutThePathLoadsTheSwitchesAndEmptiesThePath)
{
    const _fhiDebugData stored = distinctRecord(L"unused");
    for (const auto& entry : kSwitches)
        setDword(entry.name, static_cast<DWORD>(stored.*entry.field));
    _fhiDebugData record;
    record.reset(L"C:\\product\\vxLog_x64.txt");
    EXPECT_FALSE(readFhiDebugData(record, &store_));
    EXPECT_EQ(L'\0', record.fhiDebugLogFileName[0]);
    for (const auto& entry : kSwitches)
        EXPECT_EQ(stored.*entry.field, record.*entry.field) << entry.name;
}
