#include "settings/SettingDataPerformance.h"

#include "diagnostics/stubSingleLock.h"
#include "environment/windowsVersion.h"
#include "platform/theme/twlUXThemeColours.h"
#include "settings/settingDataFields.h"
#include "settings/recordingSettings.h"
#include "settings/settingDataFixture.h"
#include "storage/loadSaveDataType.h"
#include "storage/memoryBuffer.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using vxtest::dwordBytes;
using vxtest::queryRawValue;
using vxtest::RawValue;

const wchar_t kProductKeyPath[] = L"Software\\Tarnwell\\Velotracex64";

// A list on one line, "{a,b,c}".
std::wstring shown(const CPersistStubStringArray& list)
{
    std::wstring text = L"{";
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        text += (i ? L"," : L"") + std::wstring(list.GetAt(i) ? list.GetAt(i)->c_str() : L"<null>");
    return text + L"}";
}
std::wstring shown(const CStubVector<unsigned int>& list)
{
    std::wstring text = L"{";
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        text += (i ? L"," : L"") + std::to_wstring(list.GetAt(i));
    return text + L"}";
}

// Every field of the layer, in declaration order, as a text (lists element by element), except
// the fields named in leaveOut.
vxtest::fieldTexts layerFields(const SettingDataPerformance& s, const std::vector<std::string>& leaveOut = {})
{
    vxtest::fieldRenderer r;
    // clang-format off
#define ADD(field) if (std::find(leaveOut.begin(), leaveOut.end(), #field) == leaveOut.end()) r.add(#field, s.field)
    ADD(displayExportConfirmationDialog);
    ADD(unvisitedColour);
    ADD(visitedColour);
    ADD(visitedAllColour);
    ADD(UnhookedColour);
    ADD(resultsUnvisitedColour);
    ADD(resultsVisitedColour);
    ADD(resultsVisitedAllColour);
    ADD(collectorsNormallyOn);
    ADD(collectorNames);
    ADD(collectorOnOff);
    ADD(collectorEnable);
    ADD(memoryMappedFileNumberFunctions);
    ADD(memoryMappedFileHasBeenOpenedFunctions);
    ADD(memoryMappedFileNumberCallstack);
    ADD(memoryMappedFileHasBeenOpenedCallstack);
    ADD(memoryMappedFileNumberLines);
    ADD(memoryMappedFileHasBeenOpenedLines);
    ADD(noMemoryMappedFileCacheDirectory);
    ADD(performanceType);
    ADD(performanceTypeLine);
    ADD(askedForTimingPreferences);
    ADD(samplingInterval);
    ADD(sampleThreadName);
    ADD(collectFunctionTimes);
    ADD(collectLineTimes);
    ADD(collectDotNetFunctionTimes);
    ADD(collectDotNetLineTimes);
#undef ADD
    // clang-format on
    return r.out;
}

// The timing defaults as this machine gives them.
BOOL machineHasQueryThreadCycleTime()
{
    return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "QueryThreadCycleTime") != nullptr;
}
DWORD machinePerformanceType()
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    return SettingDataPerformance::defaultPerformanceType(
        system.dwNumberOfProcessors, windowsVersion::isVersion60OrLater(), machineHasQueryThreadCycleTime());
}
DWORD machinePerformanceTypeLine()
{
    return SettingDataPerformance::defaultPerformanceTypeLine(windowsVersion::isVersion60OrLater(),
                                                              machineHasQueryThreadCycleTime());
}

// Every field set to a value other than its default.
void fillWithOtherValues(SettingDataPerformance& s)
{
    s.displayExportConfirmationDialog = 0;
    s.unvisitedColour = 0x00010203;
    s.visitedColour = 0x00040506;
    s.visitedAllColour = 0x00070809;
    s.UnhookedColour = 0x000A0B0C;
    s.resultsUnvisitedColour = 0x000D0E0F;
    s.resultsVisitedColour = 0x00101112;
    s.resultsVisitedAllColour = 0x00131415;
    s.collectorsNormallyOn = false;
    s.collectorNames.addString(L"cpu");
    s.collectorNames.addString(L"heap");
    s.collectorNames.addString(L"io");
    s.collectorOnOff.Add(1);
    s.collectorOnOff.Add(0);
    s.collectorOnOff.Add(1);
    s.collectorEnable.Add(0);
    s.collectorEnable.Add(1);
    s.collectorEnable.Add(1);
    s.memoryMappedFileNumberFunctions = 11;
    s.memoryMappedFileHasBeenOpenedFunctions = 12;
    s.memoryMappedFileNumberCallstack = 13;
    s.memoryMappedFileHasBeenOpenedCallstack = 14;
    s.memoryMappedFileNumberLines = 15;
    s.memoryMappedFileHasBeenOpenedLines = 16;
    s.noMemoryMappedFileCacheDirectory = L"c:\\cache";
    s.performanceType = 4;
    s.performanceTypeLine = 6;
    s.askedForTimingPreferences = 1;
    s.samplingInterval = 25;
    s.sampleThreadName = L"worker";
    s.collectFunctionTimes = false;
    s.collectLineTimes = true;
    s.collectDotNetFunctionTimes = false;
    s.collectDotNetLineTimes = true;
}

class SettingDataPerformanceTest : public vxtest::SettingDataTest {
protected:
    // The product key of the sandboxed current user, created, open for the whole test.
    HKEY productKey()
    {
        if (!key_) {
            EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                     nullptr, key_.put(), nullptr));
        }
        return key_.get();
    }
    // After the key was deleted: the next productKey() creates it anew.
    void forgetProductKey() { key_.close(); }
    void TearDown() override
    {
        key_.close();
        SettingDataTest::TearDown();
    }
    RawValue raw(const std::wstring& name) { return queryRawValue(HKEY_CURRENT_USER, kProductKeyPath, name); }
    void putDword(const std::wstring& name, DWORD value)
    {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(productKey(), name.c_str(), 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&value), sizeof value));
    }
    void putText(const std::wstring& name, const std::wstring& text)
    {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(productKey(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    }
    void load(SettingDataPerformance& s)
    {
        readWriteSettingsToRegistry reader;
        reader.setKey(productKey());
        EXPECT_TRUE(s.loadSettings(reader));
    }
    void save(SettingDataPerformance& s)
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(productKey());
        EXPECT_TRUE(s.saveSettings(nullptr, writer));
    }

private:
    uniqueKey key_;
};

} // namespace

// --- defaults ---------------------------------------------------------------------------------

TEST_F(SettingDataPerformanceTest, AFreshObjectHasEveryDefault)
{
    SettingDataPerformance s(false);
    auto number = [](DWORD value) { return std::to_wstring(value); };
    const vxtest::fieldTexts expected = {
        {"displayExportConfirmationDialog", L"1"},
        {"unvisitedColour", number(twlUXThemeColours::getCoverageColourUnvisited())},
        {"visitedColour", number(twlUXThemeColours::getCoverageColourVisited())},
        {"visitedAllColour", number(twlUXThemeColours::getCoverageColourVisitedAll())},
        {"UnhookedColour", number(twlUXThemeColours::getCoverageColourUnhooked())},
        {"resultsUnvisitedColour", number(twlUXThemeColours::getDashboardCoverageColourUnvisited())},
        {"resultsVisitedColour", number(twlUXThemeColours::getDashboardCoverageColourVisited())},
        {"resultsVisitedAllColour", number(twlUXThemeColours::getDashboardCoverageColourVisitedAll())},
        {"collectorsNormallyOn", L"true"},
        {"collectorNames.count", L"0"},
        {"collectorOnOff.count", L"0"},
        {"collectorEnable.count", L"0"},
        {"memoryMappedFileNumberFunctions", L"0"},
        {"memoryMappedFileHasBeenOpenedFunctions", L"0"},
        {"memoryMappedFileNumberCallstack", L"0"},
        {"memoryMappedFileHasBeenOpenedCallstack", L"0"},
        {"memoryMappedFileNumberLines", L"0"},
        {"memoryMappedFileHasBeenOpenedLines", L"0"},
        {"noMemoryMappedFileCacheDirectory", L""},
        {"performanceType", number(machinePerformanceType())},
        {"performanceTypeLine", number(machinePerformanceTypeLine())},
        {"askedForTimingPreferences", L"0"},
        {"samplingInterval", L"1"},
        {"sampleThreadName", L""},
        {"collectFunctionTimes", L"true"},
        {"collectLineTimes", L"false"},
        {"collectDotNetFunctionTimes", L"true"},
        {"collectDotNetLineTimes", L"false"},
    };
    EXPECT_EQ(expected, layerFields(s));
    // The layer below is built with its defaults too.
    EXPECT_EQ(45340, s.portNumber);
    EXPECT_EQ(5u, s.uiGlobalHookDLLs.GetCount());
}

TEST_F(SettingDataPerformanceTest, TheMachineHereTimesWithThreadCycles)
{
    // Wine reports Windows 6.x and has QueryThreadCycleTime, so both defaults are 8.
    ASSERT_TRUE(windowsVersion::isVersion60OrLater());
    ASSERT_TRUE(machineHasQueryThreadCycleTime());
    SettingDataPerformance s(false);
    EXPECT_EQ(8u, s.performanceType);
    EXPECT_EQ(8u, s.performanceTypeLine);
}

TEST_F(SettingDataPerformanceTest, TheFourCollectFlagsAreAdjacentBytes)
{
    SettingDataPerformance s(false);
    const char* first = reinterpret_cast<const char*>(&s.collectFunctionTimes);
    EXPECT_EQ(1u, sizeof s.collectFunctionTimes);
    EXPECT_EQ(first + 1, reinterpret_cast<const char*>(&s.collectLineTimes));
    EXPECT_EQ(first + 2, reinterpret_cast<const char*>(&s.collectDotNetFunctionTimes));
    EXPECT_EQ(first + 3, reinterpret_cast<const char*>(&s.collectDotNetLineTimes));
}

TEST(SettingDataPerformanceTiming, DefaultsByProcessorsVersionAndThreadCycleTimes)
{
    const struct {
        DWORD processors;
        BOOL version60OrLater;
        BOOL queryThreadCycleTime;
        DWORD performanceType;
        DWORD performanceTypeLine;
    } cases[] = {
        {1, FALSE, FALSE, 6, 6},                          // a single-processor Windows XP
        {2, FALSE, FALSE, 5, 6},                          // several processors, no thread cycle times
        {8, FALSE, TRUE, 5, 6},                           // thread cycle times count only from Windows 6.0
        {1, TRUE, FALSE, 6, 6},                           // Windows 6.0 without QueryThreadCycleTime
        {4, TRUE, FALSE, 5, 6},  {1, TRUE, TRUE, 8, 8},   // thread cycle times on 6.0 or later
        {16, TRUE, TRUE, 8, 8},  {0, FALSE, FALSE, 6, 6}, // no processor count at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.performanceType, SettingDataPerformance::defaultPerformanceType(c.processors, c.version60OrLater,
                                                                                    c.queryThreadCycleTime))
            << c.processors << " " << c.version60OrLater << " " << c.queryThreadCycleTime;
        EXPECT_EQ(c.performanceTypeLine,
                  SettingDataPerformance::defaultPerformanceTypeLine(c.version60OrLater, c.queryThreadCycleTime))
            << c.version60OrLater << " " << c.queryThreadCycleTime;
    }
}

TEST_F(SettingDataPerformanceTest, ValidationReplacesOnlyTheTimingMethodsItDoesNotKeep)
{
    SettingDataPerformance s(false);
    const struct {
        DWORD stored;
        bool typeKept;
        bool lineKept;
    } cases[] = {
        {0, true, false}, {1, true, false}, {2, false, false}, {3, false, false}, {4, true, false},
        {5, true, false}, {6, true, true},  {7, true, false},  {8, true, true},   {9, true, false},
    };
    for (const auto& c : cases) {
        s.performanceType = c.stored;
        s.performanceTypeLine = c.stored;
        s.validatePerformanceType();
        s.validatePerformanceTypeLine();
        EXPECT_EQ(c.typeKept ? c.stored : machinePerformanceType(), s.performanceType) << c.stored;
        EXPECT_EQ(c.lineKept ? c.stored : machinePerformanceTypeLine(), s.performanceTypeLine) << c.stored;
    }
}

TEST_F(SettingDataPerformanceTest, ResetLeavesTheNumberCountersTheCacheDirectoryAndTheLineTimingAlone)
{
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    s.resetToDefaults(false, false, false);
    SettingDataPerformance fresh(false);
    // Kept: the colours (no theme colours asked for), the three counters of numbers, the cache
    // directory and performanceTypeLine.
    fresh.unvisitedColour = 0x00010203;
    fresh.visitedColour = 0x00040506;
    fresh.visitedAllColour = 0x00070809;
    fresh.UnhookedColour = 0x000A0B0C;
    fresh.resultsUnvisitedColour = 0x000D0E0F;
    fresh.resultsVisitedColour = 0x00101112;
    fresh.resultsVisitedAllColour = 0x00131415;
    fresh.memoryMappedFileNumberFunctions = 11;
    fresh.memoryMappedFileNumberCallstack = 13;
    fresh.memoryMappedFileNumberLines = 15;
    fresh.noMemoryMappedFileCacheDirectory = L"c:\\cache";
    fresh.performanceTypeLine = 6;
    EXPECT_EQ(layerFields(fresh), layerFields(s));

    s.resetToDefaults(true, false, false);
    EXPECT_EQ(DWORD(twlUXThemeColours::getCoverageColourUnvisited()), s.unvisitedColour);
    EXPECT_EQ(DWORD(twlUXThemeColours::getDashboardCoverageColourVisitedAll()), s.resultsVisitedAllColour);
}

// --- save, load ------------------------------------------------------------------------------

TEST_F(SettingDataPerformanceTest, SaveStoresEachValueWithItsTypeAndBytes)
{
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    // Entries of a longer earlier list go before the lists are written.
    putText(L"[collectorNames]SS7", L"old");
    putDword(L"[collectorOnOff]I5", 9);
    putDword(L"[collectorEnable]I999", 9);
    save(s);

    const std::string one(1, '\1'), zero(1, '\0');
    const struct {
        const wchar_t* name;
        DWORD type;
        std::string bytes;
    } stored[] = {
        {L"unvisitedColour", REG_DWORD, dwordBytes(0x00010203)},
        {L"visitedColour", REG_DWORD, dwordBytes(0x00040506)},
        {L"visitedAllColour", REG_DWORD, dwordBytes(0x00070809)},
        {L"UnhookedColour", REG_DWORD, dwordBytes(0x000A0B0C)},
        {L"resultsUnvisitedColour", REG_DWORD, dwordBytes(0x000D0E0F)},
        {L"resultsVisitedColour", REG_DWORD, dwordBytes(0x00101112)},
        {L"resultsVisitedAllColour", REG_DWORD, dwordBytes(0x00131415)},
        {L"displayExportConfirmationDialog", REG_DWORD, dwordBytes(0)},
        {L"collectorsNormallyOn", REG_BINARY, zero},
        {L"[collectorNames]SS0", REG_SZ, vxtest::wideBytes(L"cpu", 4)},
        {L"[collectorNames]SS1", REG_SZ, vxtest::wideBytes(L"heap", 5)},
        {L"[collectorNames]SS2", REG_SZ, vxtest::wideBytes(L"io", 3)},
        {L"[collectorOnOff]I0", REG_DWORD, dwordBytes(1)},
        {L"[collectorOnOff]I1", REG_DWORD, dwordBytes(0)},
        {L"[collectorOnOff]I2", REG_DWORD, dwordBytes(1)},
        {L"[collectorEnable]I0", REG_DWORD, dwordBytes(0)},
        {L"[collectorEnable]I1", REG_DWORD, dwordBytes(1)},
        {L"[collectorEnable]I2", REG_DWORD, dwordBytes(1)},
        {L"noMemoryMappedFileCacheDirectory", REG_SZ, vxtest::wideBytes(L"c:\\cache", 9)},
        {L"performanceType", REG_DWORD, dwordBytes(4)},
        {L"performanceTypeLine", REG_DWORD, dwordBytes(6)},
        {L"askedForTimingPreferences", REG_DWORD, dwordBytes(1)},
        {L"samplingInterval", REG_DWORD, dwordBytes(25)},
        {L"sampleThreadName", REG_SZ, vxtest::wideBytes(L"worker", 7)},
        {L"collectFunctionTimes", REG_BINARY, zero},
        {L"collectLineTimes", REG_BINARY, one},
        {L"collectDotNetFunctionTimes", REG_BINARY, zero},
        {L"collectDotNetLineTimes", REG_BINARY, one},
    };
    for (const auto& value : stored) {
        const RawValue found = raw(value.name);
        EXPECT_TRUE(found.present) << std::string(value.name, value.name + wcslen(value.name));
        EXPECT_EQ(value.type, found.type) << std::string(value.name, value.name + wcslen(value.name));
        EXPECT_EQ(value.bytes, found.bytes) << std::string(value.name, value.name + wcslen(value.name));
    }
    // Not written: the six counters, and the old list entries are gone.
    for (const wchar_t* name :
         {L"memoryMappedFileNumberFunctions", L"memoryMappedFileHasBeenOpenedFunctions",
          L"memoryMappedFileNumberCallstack", L"memoryMappedFileHasBeenOpenedCallstack", L"memoryMappedFileNumberLines",
          L"memoryMappedFileHasBeenOpenedLines", L"[collectorNames]SS7", L"[collectorOnOff]I5",
          L"[collectorEnable]I999", L"[collectorNames]SS3"})
        EXPECT_FALSE(raw(name).present) << std::string(name, name + wcslen(name));
}

// The calls of this layer's save and load, each with its operation, after SettingData's.
TEST_F(SettingDataPerformanceTest, SaveAndLoadRunInTheirOrderWithTheOperationOfEachValue)
{
    auto ownCalls = [](const std::vector<std::wstring>& all, const std::vector<std::wstring>& base) {
        EXPECT_GE(all.size(), base.size());
        if (all.size() < base.size())
            return all;
        EXPECT_TRUE(std::equal(base.begin(), base.end(), all.begin())) << "SettingData runs first";
        return std::vector<std::wstring>(all.begin() + static_cast<std::ptrdiff_t>(base.size()), all.end());
    };
    const std::vector<std::wstring> expectedSave = {
        L"writeDword unvisitedColour", L"writeDword visitedColour", L"writeDword visitedAllColour",
        L"writeDword UnhookedColour", L"writeDword resultsUnvisitedColour", L"writeDword resultsVisitedColour",
        L"writeDword resultsVisitedAllColour", L"writeInt displayExportConfirmationDialog",
        L"writeChar collectorsNormallyOn",
        L"deleteStringArrayValues collectorNames", L"writeStringArray collectorNames",
        L"deleteIValues collectorOnOff", L"writeUIntArray collectorOnOff",
        L"deleteIValues collectorEnable", L"writeUIntArray collectorEnable",
        L"writeStubString noMemoryMappedFileCacheDirectory", L"writeDword performanceType",
        L"writeDword performanceTypeLine", L"writeDword askedForTimingPreferences", L"writeDword samplingInterval",
        L"writeStubString sampleThreadName", L"writeChar collectFunctionTimes", L"writeChar collectLineTimes",
        L"writeChar collectDotNetFunctionTimes", L"writeChar collectDotNetLineTimes",
    };
    const std::vector<std::wstring> expectedLoad = {
        L"readDword unvisitedColour", L"readDword visitedColour", L"readDword visitedAllColour",
        L"readDword UnhookedColour", L"readDword resultsUnvisitedColour", L"readDword resultsVisitedColour",
        L"readDword resultsVisitedAllColour", L"readInt displayExportConfirmationDialog",
        L"readChar collectorsNormallyOn", L"readUIntArray collectorOnOff", L"readUIntArray collectorEnable",
        L"readDword memoryMappedFileNumberFunctions", L"readDword memoryMappedFileHasBeenOpenedFunctions",
        L"readDword memoryMappedFileNumberCallstack", L"readDword memoryMappedFileHasBeenOpenedCallstack",
        L"readDword memoryMappedFileNumberLines", L"readDword memoryMappedFileHasBeenOpenedLines",
        L"readStubString noMemoryMappedFileCacheDirectory", L"readDword performanceType",
        L"readDword performanceTypeLine", L"readDword askedForTimingPreferences", L"readDword samplingInterval",
        L"readStubString sampleThreadName", L"readChar collectFunctionTimes", L"readChar collectLineTimes",
        L"readChar collectDotNetFunctionTimes", L"readChar collectDotNetLineTimes",
    };
    SettingData general(true);
    SettingDataPerformance s(true);
    {
        recordingListRegistrySettings base;
        base.setKey(productKey());
        general.saveSettings(nullptr, base);
        recordingListRegistrySettings writer;
        writer.setKey(productKey());
        s.saveSettings(nullptr, writer);
        EXPECT_EQ(expectedSave, ownCalls(writer.calls, base.calls));
    }
    {
        recordingListRegistrySettings base;
        base.setKey(productKey());
        general.loadSettings(base);
        recordingListRegistrySettings reader;
        reader.setKey(productKey());
        s.loadSettings(reader);
        // The collector names are read by stored index (their name walk is left out here).
        std::vector<std::wstring> own = ownCalls(reader.withoutNameWalks(), base.withoutNameWalks());
        own.erase(std::remove_if(own.begin(), own.end(),
                                 [](const std::wstring& call) {
                                     return call.find(L"collectorNames") != std::wstring::npos;
                                 }),
                  own.end());
        EXPECT_EQ(expectedLoad, own);
    }
}

TEST_F(SettingDataPerformanceTest, SaveReportsSuccessEvenWhenNothingCouldBeWritten)
{
    SettingDataPerformance s(false);
    productKey();
    uniqueKey readOnly;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kProductKeyPath, 0, KEY_READ, readOnly.put()));
    readWriteSettingsToRegistry writer;
    writer.setKey(readOnly.get());
    EXPECT_FALSE(s.SettingData::saveSettings(nullptr, writer)); // what the layer below reports
    EXPECT_TRUE(s.saveSettings(nullptr, writer));
    EXPECT_FALSE(raw(L"performanceType").present);
}

TEST_F(SettingDataPerformanceTest, SaveThenLoadGivesEveryValueBackThroughTheRegistry)
{
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    save(s);
    SettingDataPerformance loaded(false);
    load(loaded);
    // The counters are not saved: the fresh object keeps its own.
    const std::vector<std::string> counters = {
        "memoryMappedFileNumberFunctions", "memoryMappedFileHasBeenOpenedFunctions",
        "memoryMappedFileNumberCallstack", "memoryMappedFileHasBeenOpenedCallstack",
        "memoryMappedFileNumberLines",     "memoryMappedFileHasBeenOpenedLines"};
    EXPECT_EQ(layerFields(s, counters), layerFields(loaded, counters));
    EXPECT_EQ(0u, loaded.memoryMappedFileNumberFunctions);
}

TEST_F(SettingDataPerformanceTest, SaveThenLoadGivesEveryValueBackThroughASettingsFile)
{
    vxtest::ScratchFolder folder;
    const std::wstring file = folder.file(L"settings.vxx");
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    {
        readWriteSettingsToFile writer;
        writer.setFileName(file.c_str());
        EXPECT_TRUE(s.saveSettings(nullptr, writer));
    }
    readWriteSettingsToFile reader;
    ASSERT_TRUE(reader.loadFromFile(file.c_str()));
    SettingDataPerformance loaded(false);
    EXPECT_TRUE(loaded.loadSettings(reader));
    const std::vector<std::string> counters = {
        "memoryMappedFileNumberFunctions", "memoryMappedFileHasBeenOpenedFunctions",
        "memoryMappedFileNumberCallstack", "memoryMappedFileHasBeenOpenedCallstack",
        "memoryMappedFileNumberLines",     "memoryMappedFileHasBeenOpenedLines"};
    EXPECT_EQ(layerFields(s, counters), layerFields(loaded, counters));
}

TEST_F(SettingDataPerformanceTest, LoadReadsTheCountersAndValidatesTheTimingMethods)
{
    const struct {
        DWORD storedType, storedLine;
        DWORD loadedType, loadedLine;
    } cases[] = {
        {4, 7, 4, machinePerformanceTypeLine()}, // 4 stays; 7 is no line timing method
        {2, 6, machinePerformanceType(), 6},     // 2 and 3 are not kept
        {3, 8, machinePerformanceType(), 8},
        {5, 5, 5, machinePerformanceTypeLine()},
    };
    for (const auto& c : cases) {
        putDword(L"performanceType", c.storedType);
        putDword(L"performanceTypeLine", c.storedLine);
        putDword(L"memoryMappedFileNumberLines", 21);
        putDword(L"memoryMappedFileHasBeenOpenedCallstack", 22);
        SettingDataPerformance s(false);
        load(s);
        EXPECT_EQ(c.loadedType, s.performanceType) << c.storedType;
        EXPECT_EQ(c.loadedLine, s.performanceTypeLine) << c.storedLine;
        EXPECT_EQ(21u, s.memoryMappedFileNumberLines);
        EXPECT_EQ(22u, s.memoryMappedFileHasBeenOpenedCallstack);
    }
}

TEST_F(SettingDataPerformanceTest, LoadingFromAnEmptyKeyKeepsEveryDefault)
{
    productKey();
    SettingDataPerformance s(false);
    load(s);
    SettingDataPerformance fresh(false);
    EXPECT_EQ(layerFields(fresh), layerFields(s));
}

TEST_F(SettingDataPerformanceTest, TwoLoadsDoubleTheNamesButNotTheListsReadByIndex)
{
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    save(s);
    SettingDataPerformance loaded(false);
    load(loaded);
    load(loaded);
    EXPECT_EQ(L"{cpu,heap,io,cpu,heap,io}", shown(loaded.collectorNames));
    EXPECT_EQ(L"{1,0,1}", shown(loaded.collectorOnOff));
    EXPECT_EQ(L"{0,1,1}", shown(loaded.collectorEnable));
}

TEST_F(SettingDataPerformanceTest, NamesComeBackInStoredIndexOrderBesideTheirFlags)
{
    // Entry i of collectorOnOff belongs to name i: the names keep their stored order.
    SettingDataPerformance s(false);
    for (int i = 0; i < 40; ++i) {
        s.collectorNames.addString((L"collector" + std::to_wstring(i)).c_str());
        s.collectorOnOff.Add(static_cast<unsigned int>(i));
    }
    save(s);
    SettingDataPerformance loaded(false);
    load(loaded);
    EXPECT_EQ(shown(s.collectorNames), shown(loaded.collectorNames));
    EXPECT_EQ(shown(s.collectorOnOff), shown(loaded.collectorOnOff));
}

TEST_F(SettingDataPerformanceTest, RepeatedLoadsStopAtTheLongestListASaveRewrites)
{
    // 600 stored names: a second load would make 1200, of which a save could rewrite only the
    // first 1000 (and the next load would find the rest again).
    for (int i = 0; i < 600; ++i)
        putText(L"[collectorNames]SS" + std::to_wstring(i), L"n" + std::to_wstring(i));
    SettingDataPerformance s(false);
    load(s);
    EXPECT_EQ(600u, s.collectorNames.GetCount());
    load(s);
    ASSERT_EQ(1000u, s.collectorNames.GetCount());
    EXPECT_EQ(std::wstring(L"n399"), s.collectorNames.GetAt(999)->c_str());
    load(s);
    EXPECT_EQ(1000u, s.collectorNames.GetCount());
}

// --- describe, clear, copy, text -------------------------------------------------------------

TEST_F(SettingDataPerformanceTest, DescribeAddsTheLayersItemsAfterTheBaseItems)
{
    SettingDataPerformance s(false);
    loadSaveDataTypeSet base;
    s.SettingData::describeSettings(base);
    loadSaveDataTypeSet set;
    EXPECT_TRUE(s.describeSettings(set));

    typedef std::function<void*(SettingDataPerformance&)> addressOf;
#define ITEM(field, code)                                                                                              \
    {                                                                                                                  \
#field, code, [](SettingDataPerformance & p) -> void* { return &p.field; }                                     \
    }
    const struct {
        const char* name;
        unsigned int code;
        addressOf address;
    } items[] = {
        ITEM(displayExportConfirmationDialog, 3),
        ITEM(collectorsNormallyOn, 1),
        ITEM(collectorNames, 17),
        ITEM(collectorOnOff, 18),
        ITEM(collectorEnable, 18),
        ITEM(memoryMappedFileNumberFunctions, 6),
        ITEM(memoryMappedFileHasBeenOpenedFunctions, 6),
        ITEM(memoryMappedFileNumberCallstack, 6),
        ITEM(memoryMappedFileHasBeenOpenedCallstack, 6),
        ITEM(memoryMappedFileNumberLines, 6),
        ITEM(memoryMappedFileHasBeenOpenedLines, 6),
        ITEM(noMemoryMappedFileCacheDirectory, 16),
        ITEM(performanceType, 8),
        ITEM(performanceTypeLine, 8),
        ITEM(askedForTimingPreferences, 8),
        ITEM(samplingInterval, 6),
        ITEM(sampleThreadName, 16),
        ITEM(collectFunctionTimes, 1),
        ITEM(collectLineTimes, 1),
        ITEM(collectDotNetFunctionTimes, 1),
        ITEM(collectDotNetLineTimes, 1),
    };
#undef ITEM
    const unsigned int first = base.GetCount();
    ASSERT_EQ(first + sizeof items / sizeof items[0], set.GetCount());
    for (unsigned int i = 0; i < first; ++i)
        EXPECT_STREQ(base.GetAt(i)->name, set.GetAt(i)->name);
    for (size_t i = 0; i < sizeof items / sizeof items[0]; ++i) {
        const loadSaveDataType* item = set.GetAt(first + static_cast<unsigned int>(i));
        EXPECT_STREQ(items[i].name, item->name);
        EXPECT_EQ(items[i].code, item->typeCode) << items[i].name;
        EXPECT_EQ(items[i].address(s), item->address) << items[i].name;
        EXPECT_EQ(0u, item->value1);
        EXPECT_EQ(0u, item->value2);
    }
}

TEST_F(SettingDataPerformanceTest, TheDescribedItemsCarryTheLayerThroughTheItemText)
{
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    memoryBuffer text;
    {
        loadSaveDataTypeSet set;
        s.describeSettings(set);
        writeItems(set, text);
    }
    SettingDataPerformance read(false);
    loadSaveDataTypeSet set;
    read.describeSettings(set);
    EXPECT_TRUE(readItems(set, text));
    // The colours are not described, so they keep the defaults.
    const std::vector<std::string> colours = {
        "unvisitedColour",        "visitedColour",        "visitedAllColour",       "UnhookedColour",
        "resultsUnvisitedColour", "resultsVisitedColour", "resultsVisitedAllColour"};
    EXPECT_EQ(layerFields(s, colours), layerFields(read, colours));
}

TEST_F(SettingDataPerformanceTest, ClearingTheHookDllListsEmptiesTheCollectorListsToo)
{
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    s.clearHookDllLists();
    EXPECT_EQ(0u, s.collectorNames.GetCount());
    EXPECT_EQ(0u, s.collectorOnOff.GetCount());
    EXPECT_EQ(0u, s.collectorEnable.GetCount());
    EXPECT_EQ(0u, s.uiGlobalHookDLLs.GetCount());
}

TEST_F(SettingDataPerformanceTest, AssignCopiesEveryFieldAndReplacesTheLists)
{
    SettingDataPerformance from(false);
    fillWithOtherValues(from);
    from.portNumber = 1234; // a value of the layer below
    SettingDataPerformance to(false);
    to.collectorNames.addString(L"left over");
    to.collectorOnOff.Add(7);
    to.collectorEnable.Add(7);
    to.assign(from);
    EXPECT_EQ(layerFields(from), layerFields(to));
    EXPECT_EQ(1234, to.portNumber);

    const vxtest::fieldTexts before = layerFields(to);
    to.assign(to);
    EXPECT_EQ(before, layerFields(to));
}

TEST_F(SettingDataPerformanceTest, TheTextFormsListTheLayersValuesLineByLine)
{
    SettingDataPerformance s(false);
    fillWithOtherValues(s);
    s.performanceType = 8;
    const std::string expected = "collectorsNormallyOn:b:false\r\n"
                                 "collectorNames:sstring:cpu\r\n"
                                 "collectorNames:sstring:heap\r\n"
                                 "collectorNames:sstring:io\r\n"
                                 "collectorOnOff:dw:0x00000001\r\n"
                                 "collectorOnOff:dw:0x00000000\r\n"
                                 "collectorOnOff:dw:0x00000001\r\n"
                                 "collectorEnable:dw:0x00000000\r\n"
                                 "collectorEnable:dw:0x00000001\r\n"
                                 "collectorEnable:dw:0x00000001\r\n"
                                 "memoryMappedFileNumberFunctions:dw:0x0000000b\r\n"
                                 "memoryMappedFileHasBeenOpenedFunctions:dw:0x0000000c\r\n"
                                 "memoryMappedFileNumberCallstack:dw:0x0000000d\r\n"
                                 "memoryMappedFileHasBeenOpenedCallstack:dw:0x0000000e\r\n"
                                 "memoryMappedFileNumberLines:dw:0x0000000f\r\n"
                                 "memoryMappedFileHasBeenOpenedLines:dw:0x00000010\r\n"
                                 "noMemoryMappedFileCacheDirectory:sstring:c:\\cache\r\n"
                                 "performanceType:en:8\r\n"
                                 "performanceTypeLine:en:6\r\n"
                                 "askedForTimingPreferences:en:1\r\n"
                                 "samplingInterval:dw:0x00000019\r\n"
                                 "sampleThreadName:sstring:worker\r\n"
                                 "collectFunctionTimes:b:false\r\n"
                                 "collectLineTimes:b:true\r\n"
                                 "collectDotNetFunctionTimes:b:false\r\n"
                                 "collectDotNetLineTimes:b:true\r\n";
    memoryBuffer buffer;
    buffer.appendText("before\r\n");
    EXPECT_TRUE(s.writeSettingsText(buffer));
    EXPECT_EQ("before\r\n" + expected,
              std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength()));

    stubString text = L"before\r\n";
    EXPECT_TRUE(s.appendSettingsText(text));
    EXPECT_EQ(L"before\r\n" + std::wstring(expected.begin(), expected.end()), std::wstring(text.c_str()));
}

// --- the memory-mapped file counters ------------------------------------------------------------

namespace {

const wchar_t kDefaultUserKeyPath[] = L".DEFAULT\\Software\\Tarnwell\\Velotracex64";

RawValue defaultUserValue(const wchar_t* name)
{
    return queryRawValue(HKEY_USERS, kDefaultUserKeyPath, name);
}
RawValue currentUserValue(const wchar_t* name)
{
    return queryRawValue(HKEY_CURRENT_USER, kProductKeyPath, name);
}

// A key that cannot have a lasting subkey, so opening the product key below it fails.
void makeVolatile(HKEY root, const wchar_t* path)
{
    uniqueKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                             key.put(), nullptr));
}

typedef BOOL (SettingDataPerformance::*counterWrite)(const wchar_t*, bool, bool);
typedef BOOL (SettingDataPerformance::*counterRead)(const wchar_t*);

const struct counterOperations {
    const wchar_t* name;
    DWORD SettingDataPerformance::*field;
    counterWrite write;
    counterRead read;
} kCounters[] = {
    {L"memoryMappedFileNumberFunctions", &SettingDataPerformance::memoryMappedFileNumberFunctions,
     &SettingDataPerformance::writeMemoryMappedFileNumberFunctions,
     &SettingDataPerformance::readMemoryMappedFileNumberFunctions},
    {L"memoryMappedFileNumberLines", &SettingDataPerformance::memoryMappedFileNumberLines,
     &SettingDataPerformance::writeMemoryMappedFileNumberLines,
     &SettingDataPerformance::readMemoryMappedFileNumberLines},
    {L"memoryMappedFileNumberCallstack", &SettingDataPerformance::memoryMappedFileNumberCallstack,
     &SettingDataPerformance::writeMemoryMappedFileNumberCallstack,
     &SettingDataPerformance::readMemoryMappedFileNumberCallstack},
};

std::string narrow(const wchar_t* text)
{
    return std::string(text, text + wcslen(text));
}

} // namespace

TEST_F(SettingDataPerformanceTest, EachCounterWriteGoesToTheTargetsItIsGiven)
{
    const struct {
        bool currentUser, defaultUser;
    } targets[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& counter : kCounters) {
        for (const auto& target : targets) {
            SCOPED_TRACE(narrow(counter.name) + (target.currentUser ? " current user" : "") +
                         (target.defaultUser ? " default user" : ""));
            RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarnwell");
            RegDeleteTreeW(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell");
            forgetProductKey();
            SettingDataPerformance s(false);
            s.memoryMappedFileNumberFunctions = 1;
            s.memoryMappedFileNumberLines = 2;
            s.memoryMappedFileNumberCallstack = 3;
            const DWORD value = s.*counter.field;
            EXPECT_TRUE((s.*counter.write)(nullptr, target.currentUser, target.defaultUser));
            EXPECT_EQ(target.currentUser ? dwordBytes(value) : "", currentUserValue(counter.name).bytes);
            EXPECT_EQ(target.defaultUser ? dwordBytes(value) : "", defaultUserValue(counter.name).bytes);
            // Only the counter the operation is named after.
            for (const auto& other : kCounters) {
                if (other.name != counter.name) {
                    EXPECT_FALSE(currentUserValue(other.name).present);
                    EXPECT_FALSE(defaultUserValue(other.name).present);
                }
            }
            // With neither target nothing is even opened.
            if (!target.currentUser) {
                EXPECT_FALSE(vxtest::keyExists(HKEY_CURRENT_USER, kProductKeyPath));
            }
            if (!target.defaultUser) {
                EXPECT_FALSE(vxtest::keyExists(HKEY_USERS, kDefaultUserKeyPath));
            }
            EXPECT_EQ(nullptr, s.registryKeys[SettingData::productKey]);
        }
    }
}

TEST_F(SettingDataPerformanceTest, ACounterWriteThatCannotOpenAKeyReportsFailureAndStillWritesTheOther)
{
    makeVolatile(HKEY_USERS, L".DEFAULT\\Software\\Tarnwell");
    SettingDataPerformance s(false);
    s.memoryMappedFileNumberLines = 5;
    EXPECT_FALSE(s.writeMemoryMappedFileNumberLines(nullptr, true, true));
    EXPECT_EQ(dwordBytes(5), currentUserValue(L"memoryMappedFileNumberLines").bytes);
    EXPECT_FALSE(defaultUserValue(L"memoryMappedFileNumberLines").present);
    for (HKEY key : s.registryKeys)
        EXPECT_EQ(nullptr, key); // the levels that opened are closed again
    EXPECT_FALSE(s.writeMemoryMappedFileNumberLines(nullptr, false, true));
    EXPECT_TRUE(s.writeMemoryMappedFileNumberLines(nullptr, true, false));
}

TEST_F(SettingDataPerformanceTest, CounterReadsTakeTheStoredValueOrLeaveTheCounter)
{
    for (const auto& counter : kCounters) {
        SCOPED_TRACE(narrow(counter.name));
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tarnwell");
        forgetProductKey();
        SettingDataPerformance s(false);
        s.*counter.field = 77;
        EXPECT_FALSE((s.*counter.read)(nullptr)); // nothing stored
        EXPECT_EQ(77u, s.*counter.field);
        putDword(counter.name, 1234);
        EXPECT_TRUE((s.*counter.read)(nullptr));
        EXPECT_EQ(1234u, s.*counter.field);
    }
}

TEST_F(SettingDataPerformanceTest, CounterReadsFailWhenTheKeyDoesNotOpen)
{
    makeVolatile(HKEY_CURRENT_USER, L"Software\\Tarnwell");
    SettingDataPerformance s(false);
    s.memoryMappedFileNumberCallstack = 3;
    s.memoryMappedFileHasBeenOpenedFunctions = 4;
    EXPECT_FALSE(s.readMemoryMappedFileNumberCallstack(nullptr));
    EXPECT_EQ(0, s.readMemoryMappedFileHasBeenOpened(nullptr));
    EXPECT_FALSE(s.writeMemoryMappedFileHasBeenOpened(nullptr));
    EXPECT_FALSE(s.writeMemoryMappedFileNumberCallstack(nullptr, true, false));
    EXPECT_EQ(3u, s.memoryMappedFileNumberCallstack);
    EXPECT_EQ(4u, s.memoryMappedFileHasBeenOpenedFunctions);
}

TEST_F(SettingDataPerformanceTest, TheOpenedCounterGoesToTheCurrentUserOnlyAndComesBackIntoItsField)
{
    SettingDataPerformance s(false);
    // Nothing stored yet: 0, and the field keeps its value.
    s.memoryMappedFileHasBeenOpenedFunctions = 9;
    EXPECT_EQ(0, s.readMemoryMappedFileHasBeenOpened(nullptr));
    EXPECT_EQ(9u, s.memoryMappedFileHasBeenOpenedFunctions);

    s.memoryMappedFileHasBeenOpenedFunctions = 3;
    s.memoryMappedFileHasBeenOpenedLines = 4;
    EXPECT_TRUE(s.writeMemoryMappedFileHasBeenOpened(nullptr));
    EXPECT_EQ(dwordBytes(3), currentUserValue(L"memoryMappedFileHasBeenOpenedFunctions").bytes);
    EXPECT_FALSE(vxtest::keyExists(HKEY_USERS, kDefaultUserKeyPath));
    EXPECT_FALSE(currentUserValue(L"memoryMappedFileHasBeenOpenedLines").present);

    SettingDataPerformance other(false);
    EXPECT_NE(0, other.readMemoryMappedFileHasBeenOpened(nullptr));
    EXPECT_EQ(3u, other.memoryMappedFileHasBeenOpenedFunctions);
    for (HKEY key : other.registryKeys)
        EXPECT_EQ(nullptr, key);
}

TEST_F(SettingDataPerformanceTest, CounterOperationsWaitForTheSettingsLock)
{
    SettingDataPerformance s(false);
    s.memoryMappedFileNumberFunctions = 8;
    const uniqueKernelHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE done = finished.get();
    std::thread writer;
    {
        stubSingleLock held(s.getSettingsLock(), TRUE);
        writer = std::thread([&] {
            s.writeMemoryMappedFileNumberFunctions(nullptr, true, false);
            SetEvent(done);
        });
        // While another thread holds the lock, the write does not happen.
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(done, 300));
        EXPECT_FALSE(currentUserValue(L"memoryMappedFileNumberFunctions").present);
    }
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(done, 10000));
    writer.join();
    EXPECT_EQ(dwordBytes(8), currentUserValue(L"memoryMappedFileNumberFunctions").bytes);
}
