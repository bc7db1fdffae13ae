#include "options/profilerHookDebugData.h"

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
struct phiValue {
    const wchar_t* name;
    int _profilerHookDebugData::*field;
};
const phiValue kSwitches[] = {
    {L"phiDisassembleLineHooking", &_profilerHookDebugData::disassembleLineHooking},
    {L"phiTrackFunctionCallsEntryExit", &_profilerHookDebugData::trackFunctionCallsEntryExit},
    {L"phiTrackFunctionCallsExtra", &_profilerHookDebugData::trackFunctionCallsExtra},
    {L"phiTrackFunctionCallParentList", &_profilerHookDebugData::trackFunctionCallParentList},
    {L"phiTrackFunctionHooking", &_profilerHookDebugData::trackFunctionHooking},
    {L"phiTrackFileLineHooks", &_profilerHookDebugData::trackFileLineHooks},
    {L"phiDoHeapValidate", &_profilerHookDebugData::doHeapValidate},
    {L"phiHideSymbolNames", &_profilerHookDebugData::hideSymbolNames},
    {L"phiHideFilenames", &_profilerHookDebugData::hideFilenames},
    {L"phiTrackMemoryMappedFiles", &_profilerHookDebugData::trackMemoryMappedFiles},
    {L"phiTrackDotNetProfiler", &_profilerHookDebugData::trackDotNetProfiler},
};

const std::vector<std::wstring> kLoadOrder = {
    L"phiBreakpointLogFile",
    L"phiDisassembleLineHooking",
    L"phiTrackFunctionCallsEntryExit",
    L"phiTrackFunctionCallsExtra",
    L"phiTrackFunctionCallParentList",
    L"phiTrackFunctionHooking",
    L"phiTrackFileLineHooks",
    L"phiDoHeapValidate",
    L"phiTrackMemoryMappedFiles",
    L"phiTrackDotNetProfiler",
    L"phiHideSymbolNames",
    L"phiHideFilenames",
};
const std::vector<std::wstring> kStandardSaveOrder = {
    L"phiBreakpointLogFile",
    L"phiDisassembleLineHooking",
    L"phiTrackFunctionCallsEntryExit",
    L"phiTrackFunctionCallsExtra",
    L"phiTrackFunctionCallParentList",
    L"phiTrackFunctionHooking",
    L"phiTrackFileLineHooks",
    L"phiHideSymbolNames",
    L"phiHideFilenames",
    L"phiTrackDotNetProfiler",
};
const std::vector<std::wstring> kDeveloperSaveOrder = {L"phiDoHeapValidate", L"phiTrackMemoryMappedFiles"};

// A record with a distinct value in every field.
_profilerHookDebugData distinctRecord(const wchar_t* path)
{
    _profilerHookDebugData record;
    record.reset();
    wcscpy(record.hookingLogFile, path);
    int value = 11;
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

class ProfilerHookDebugData : public vxtest::RegistrySandbox {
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

TEST(ProfilerHookDebugDataRecord, LayoutIsThePathThenElevenSwitches)
{
    EXPECT_EQ(564u, sizeof(_profilerHookDebugData));
    EXPECT_EQ(520u, offsetof(_profilerHookDebugData, disassembleLineHooking));
    EXPECT_EQ(560u, offsetof(_profilerHookDebugData, trackDotNetProfiler));
}

TEST(ProfilerHookDebugDataRecord, ResetEmptiesThePathAndClearsEverySwitch)
{
    _profilerHookDebugData record = distinctRecord(L"C:\\hook.log");
    record.reset();
    EXPECT_EQ(L'\0', record.hookingLogFile[0]);
    for (const auto& entry : kSwitches)
        EXPECT_EQ(0, record.*entry.field) << entry.name;
}

TEST(ProfilerHookDebugDataRecord, AssignmentCopiesThePathUpToItsNulAndEverySwitch)
{
    const _profilerHookDebugData source = distinctRecord(L"C:\\a.log");
    _profilerHookDebugData target;
    std::memset(static_cast<void*>(&target), 0x41, sizeof target); // 'AA' in every character
    target = source;
    EXPECT_STREQ(L"C:\\a.log", target.hookingLogFile);
    // The characters after the NUL are left as they were.
    EXPECT_EQ(static_cast<wchar_t>(0x4141), target.hookingLogFile[9]);
    EXPECT_EQ(static_cast<wchar_t>(0x4141), target.hookingLogFile[259]);
    for (const auto& entry : kSwitches)
        EXPECT_EQ(source.*entry.field, target.*entry.field) << entry.name;
}

TEST(ProfilerHookDebugDataRecord, AssignmentOfAnUnterminatedPathStaysInsideTheBuffer)
{
    _profilerHookDebugData source = distinctRecord(L"");
    std::fill(std::begin(source.hookingLogFile), std::end(source.hookingLogFile), L'x');
    _profilerHookDebugData target = distinctRecord(L"");
    target = source;
    EXPECT_EQ(259u, wcsnlen(target.hookingLogFile, 260));
    EXPECT_EQ(source.trackDotNetProfiler, target.trackDotNetProfiler);
}

TEST(ProfilerHookDebugDataRecord, OnlyTheTrackingSwitchesCountAsTracing)
{
    _profilerHookDebugData record = distinctRecord(L"C:\\hook.log");
    record.reset();
    wcscpy(record.hookingLogFile, L"C:\\hook.log");
    record.disassembleLineHooking = 1;
    record.doHeapValidate = 1;
    record.hideSymbolNames = 1;
    record.hideFilenames = 1;
    EXPECT_FALSE(record.isTracingOn());

    int _profilerHookDebugData::*const tracing[] = {
        &_profilerHookDebugData::trackFunctionCallsEntryExit, &_profilerHookDebugData::trackFunctionCallsExtra,
        &_profilerHookDebugData::trackFunctionCallParentList, &_profilerHookDebugData::trackFunctionHooking,
        &_profilerHookDebugData::trackFileLineHooks,          &_profilerHookDebugData::trackMemoryMappedFiles,
        &_profilerHookDebugData::trackDotNetProfiler,
    };
    for (auto field : tracing) {
        _profilerHookDebugData one = record;
        one.*field = -1; // any non-zero value is on
        EXPECT_TRUE(one.isTracingOn());
    }
}

TEST_F(ProfilerHookDebugData, BothGroupsStoreEveryValueInSaveOrderAndReadBackInLoadOrder)
{
    const _profilerHookDebugData written = distinctRecord(L"C:\\logs\\hook.log");
    EXPECT_TRUE(writeProfilerHookDebugData(written, nullptr, store_, TRUE, TRUE));
    std::vector<std::wstring> expected = kStandardSaveOrder;
    expected.insert(expected.end(), kDeveloperSaveOrder.begin(), kDeveloperSaveOrder.end());
    EXPECT_EQ(expected, store_.calls);

    // The path is the whole 260-character buffer; the switches are 4-byte REG_DWORDs.
    const auto path = queryRawValue(HKEY_CURRENT_USER, kProductPath, L"phiBreakpointLogFile");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), path.type);
    EXPECT_EQ(wideBytes(L"C:\\logs\\hook.log", 260), path.bytes);
    for (const auto& entry : kSwitches) {
        const auto value = queryRawValue(HKEY_CURRENT_USER, kProductPath, entry.name);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), value.type) << entry.name;
        EXPECT_EQ(dwordBytes(static_cast<DWORD>(written.*entry.field)), value.bytes) << entry.name;
    }

    store_.calls.clear();
    _profilerHookDebugData read;
    read.reset();
    EXPECT_TRUE(readProfilerHookDebugData(read, store_));
    EXPECT_EQ(kLoadOrder, store_.calls);
    EXPECT_EQ(0, std::memcmp(&written, &read, sizeof read));
}

TEST_F(ProfilerHookDebugData, SaveGroupsWriteExactlyTheirOwnValues)
{
    struct {
        BOOL developer, standard;
        std::vector<std::wstring> expected;
    } const cases[] = {
        {FALSE, FALSE, {}},                 // nothing selected: nothing written, still TRUE
        {TRUE, FALSE, kDeveloperSaveOrder}, // the two developer values only
        {FALSE, TRUE, kStandardSaveOrder},  // the path and the nine standard switches
    };
    for (const auto& c : cases) {
        RegDeleteTreeW(key_.get(), nullptr);
        store_.calls.clear();
        EXPECT_TRUE(writeProfilerHookDebugData(distinctRecord(L"x"), nullptr, store_, c.developer, c.standard));
        EXPECT_EQ(c.expected, store_.calls);
        EXPECT_EQ(sorted(c.expected), sorted(storedValueNames(key_.get())));
    }
}

TEST_F(ProfilerHookDebugData, FailedWritesAreAllAttemptedAndReportFalse)
{
    recordingRegistry noKey; // no key: every write fails
    EXPECT_FALSE(writeProfilerHookDebugData(distinctRecord(L"x"), nullptr, noKey, TRUE, TRUE));
    EXPECT_EQ(kStandardSaveOrder.size() + kDeveloperSaveOrder.size(), noKey.calls.size());
}

TEST_F(ProfilerHookDebugData, KeyHoldingOnlyFunctionHookingLoadsThatAndEmptiesThePath)
{
    setDword(L"phiTrackFunctionHooking", 1);
    _profilerHookDebugData record = distinctRecord(L"C:\\before.log");
    const _profilerHookDebugData before = record;
    EXPECT_FALSE(readProfilerHookDebugData(record, store_));
    EXPECT_EQ(kLoadOrder, store_.calls); // every read is still made
    EXPECT_EQ(L'\0', record.hookingLogFile[0]);
    for (const auto& entry : kSwitches) {
        const int expected = entry.field == &_profilerHookDebugData::trackFunctionHooking ? 1 : before.*entry.field;
        EXPECT_EQ(expected, record.*entry.field) << entry.name;
    }
}
