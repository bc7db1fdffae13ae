// SettingDataPerformance: defaults, copy, the fixed orders of load, save and describe (each a
// table of rows in the order it runs), the text forms and the memory-mapped file counters.
#include "settings/SettingDataPerformance.h"

#include "diagnostics/stubSingleLock.h"
#include "environment/windowsVersion.h"
#include "location/productRegistryKey.h"
#include "platform/theme/twlUXThemeColours.h"
#include "storage/loadSaveDataType.h"
#include "storage/memoryBuffer.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "storage/settingFields.h"
#include "storage/stringListInIndexOrder.h"

#include <vector>

namespace {

typedef SettingDataPerformance layer;
typedef settingField<layer> field;
#define FIELD(name) SETTING_FIELD(SettingDataPerformance, name)

const wchar_t kCollectorNames[] = L"collectorNames";
const wchar_t kCollectorOnOff[] = L"collectorOnOff";
const wchar_t kCollectorEnable[] = L"collectorEnable";

// Load: after SettingData's values, up to the collector lists.
const field kLoadColoursAndSwitches[] = {
    {FIELD(unvisitedColour)},         {FIELD(visitedColour)},
    {FIELD(visitedAllColour)},        {FIELD(UnhookedColour)},
    {FIELD(resultsUnvisitedColour)},  {FIELD(resultsVisitedColour)},
    {FIELD(resultsVisitedAllColour)}, {FIELD(displayExportConfirmationDialog)},
    {FIELD(collectorsNormallyOn)},
};
// (collectorNames appended to, collectorOnOff and collectorEnable set by stored index.)

// Load: the counters, the cache directory and the timing methods (validated after this).
const field kLoadCountersAndTiming[] = {
    {FIELD(memoryMappedFileNumberFunctions)},
    {FIELD(memoryMappedFileHasBeenOpenedFunctions)},
    {FIELD(memoryMappedFileNumberCallstack)},
    {FIELD(memoryMappedFileHasBeenOpenedCallstack)},
    {FIELD(memoryMappedFileNumberLines)},
    {FIELD(memoryMappedFileHasBeenOpenedLines)},
    {FIELD(noMemoryMappedFileCacheDirectory)},
    {FIELD(performanceType)},
    {FIELD(performanceTypeLine)},
    {FIELD(askedForTimingPreferences)},
};

// Load: sampling and collection.
const field kLoadSampling[] = {
    {FIELD(samplingInterval)}, {FIELD(sampleThreadName)},           {FIELD(collectFunctionTimes)},
    {FIELD(collectLineTimes)}, {FIELD(collectDotNetFunctionTimes)}, {FIELD(collectDotNetLineTimes)},
};

// Save, after SettingData's values. The memory-mapped file counters have their own operations.
const field kSave[] = {
    {FIELD(unvisitedColour)},
    {FIELD(visitedColour)},
    {FIELD(visitedAllColour)},
    {FIELD(UnhookedColour)},
    {FIELD(resultsUnvisitedColour)},
    {FIELD(resultsVisitedColour)},
    {FIELD(resultsVisitedAllColour)},
    {FIELD(displayExportConfirmationDialog)},
    {FIELD(collectorsNormallyOn)},
    {FIELD(collectorNames), rewritten},
    {FIELD(collectorOnOff), rewritten},
    {FIELD(collectorEnable), rewritten},
    {FIELD(noMemoryMappedFileCacheDirectory)},
    {FIELD(performanceType)},
    {FIELD(performanceTypeLine)},
    {FIELD(askedForTimingPreferences)},
    {FIELD(samplingInterval)},
    {FIELD(sampleThreadName)},
    {FIELD(collectFunctionTimes)},
    {FIELD(collectLineTimes)},
    {FIELD(collectDotNetFunctionTimes)},
    {FIELD(collectDotNetLineTimes)},
};

// Item type codes of the typed item set: kBool, kDword ... (storage/settingFields.h).
using namespace settingItemType;

// Describe, after SettingData's items. The colours are not described.
const field kDescribe[] = {
    {FIELD(displayExportConfirmationDialog), kInt},
    {FIELD(collectorsNormallyOn), kBool},
    {FIELD(collectorNames), kStringList},
    {FIELD(collectorOnOff), kUIntList},
    {FIELD(collectorEnable), kUIntList},
    {FIELD(memoryMappedFileNumberFunctions), kDword},
    {FIELD(memoryMappedFileHasBeenOpenedFunctions), kDword},
    {FIELD(memoryMappedFileNumberCallstack), kDword},
    {FIELD(memoryMappedFileHasBeenOpenedCallstack), kDword},
    {FIELD(memoryMappedFileNumberLines), kDword},
    {FIELD(memoryMappedFileHasBeenOpenedLines), kDword},
    {FIELD(noMemoryMappedFileCacheDirectory), kString},
    {FIELD(performanceType), kEnum},
    {FIELD(performanceTypeLine), kEnum},
    {FIELD(askedForTimingPreferences), kEnum},
    {FIELD(samplingInterval), kDword},
    {FIELD(sampleThreadName), kString},
    {FIELD(collectFunctionTimes), kBool},
    {FIELD(collectLineTimes), kBool},
    {FIELD(collectDotNetFunctionTimes), kBool},
    {FIELD(collectDotNetLineTimes), kBool},
};

// Copy: every field of the layer (lists emptied first).
const field kCopy[] = {
    {FIELD(displayExportConfirmationDialog)},
    {FIELD(unvisitedColour)},
    {FIELD(visitedColour)},
    {FIELD(visitedAllColour)},
    {FIELD(UnhookedColour)},
    {FIELD(resultsUnvisitedColour)},
    {FIELD(resultsVisitedColour)},
    {FIELD(resultsVisitedAllColour)},
    {FIELD(collectorsNormallyOn)},
    {FIELD(collectorNames)},
    {FIELD(collectorOnOff)},
    {FIELD(collectorEnable)},
    {FIELD(memoryMappedFileNumberFunctions)},
    {FIELD(memoryMappedFileHasBeenOpenedFunctions)},
    {FIELD(memoryMappedFileNumberCallstack)},
    {FIELD(memoryMappedFileHasBeenOpenedCallstack)},
    {FIELD(memoryMappedFileNumberLines)},
    {FIELD(memoryMappedFileHasBeenOpenedLines)},
    {FIELD(noMemoryMappedFileCacheDirectory)},
    {FIELD(performanceType)},
    {FIELD(performanceTypeLine)},
    {FIELD(askedForTimingPreferences)},
    {FIELD(samplingInterval)},
    {FIELD(sampleThreadName)},
    {FIELD(collectFunctionTimes)},
    {FIELD(collectLineTimes)},
    {FIELD(collectDotNetFunctionTimes)},
    {FIELD(collectDotNetLineTimes)},
};

// The text forms: one line per value (one per entry for the lists), with the line kind of
// each row. The base's values, the colours and displayExportConfirmationDialog are not in it.
const field kText[] = {
    {FIELD(collectorsNormallyOn), kBool},
    {FIELD(collectorNames), kString}, // one string line per entry
    {FIELD(collectorOnOff), kDword},  // one DWORD line per entry
    {FIELD(collectorEnable), kDword},
    {FIELD(memoryMappedFileNumberFunctions), kDword},
    {FIELD(memoryMappedFileHasBeenOpenedFunctions), kDword},
    {FIELD(memoryMappedFileNumberCallstack), kDword},
    {FIELD(memoryMappedFileHasBeenOpenedCallstack), kDword},
    {FIELD(memoryMappedFileNumberLines), kDword},
    {FIELD(memoryMappedFileHasBeenOpenedLines), kDword},
    {FIELD(noMemoryMappedFileCacheDirectory), kString},
    {FIELD(performanceType), kEnum},
    {FIELD(performanceTypeLine), kEnum},
    {FIELD(askedForTimingPreferences), kEnum},
    {FIELD(samplingInterval), kDword},
    {FIELD(sampleThreadName), kString},
    {FIELD(collectFunctionTimes), kBool},
    {FIELD(collectLineTimes), kBool},
    {FIELD(collectDotNetFunctionTimes), kBool},
    {FIELD(collectDotNetLineTimes), kBool},
};

#undef FIELD

// The line(s) of one text row: a list gives one line per entry under the row's name.
void writeTextRow(memoryBuffer& buffer, const layer& settings, const field& row)
{
    switch (row.kind) {
    case settingStringList: {
        const CPersistStubStringArray& list = settings.*row.member.stringList;
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const stubString* text = list.GetAt(i);
            const stubString empty;
            writeItemLine(buffer, row.itemType, row.name, text != nullptr ? text : &empty);
        }
        break;
    }
    case settingUIntList: {
        const CStubVector<unsigned int>& list = settings.*row.member.uints;
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const DWORD value = list.GetAt(i);
            writeItemLine(buffer, row.itemType, row.name, &value);
        }
        break;
    }
    default:
        writeItemLine(buffer, row.itemType, row.name, row.address(const_cast<layer&>(settings)));
        break;
    }
}

BOOL hasQueryThreadCycleTime()
{
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    return kernel32 != nullptr && GetProcAddress(kernel32, "QueryThreadCycleTime") != nullptr ? TRUE : FALSE;
}

} // namespace

SettingDataPerformance::SettingDataPerformance(bool resetSymbolSettings) : SettingData(resetSymbolSettings)
{
    resetToDefaults(true, true, false);
    memoryMappedFileNumberFunctions = 0;
    memoryMappedFileHasBeenOpenedFunctions = 0;
    memoryMappedFileNumberCallstack = 0;
    memoryMappedFileHasBeenOpenedCallstack = 0;
    memoryMappedFileNumberLines = 0;
    memoryMappedFileHasBeenOpenedLines = 0;
    // Saved and archived like every other value, so it gets its default here too.
    setDefaultPerformanceTypeLine();
}

SettingDataPerformance::~SettingDataPerformance() = default;

// One line per value, in the order of the defaults' list.
void SettingDataPerformance::resetToDefaults(bool themeColours, bool hookDllLists, bool symbolSettings)
{
    SettingData::resetToDefaults(themeColours, hookDllLists, symbolSettings);
    if (themeColours) {
        unvisitedColour = twlUXThemeColours::getCoverageColourUnvisited();
        visitedColour = twlUXThemeColours::getCoverageColourVisited();
        visitedAllColour = twlUXThemeColours::getCoverageColourVisitedAll();
        UnhookedColour = twlUXThemeColours::getCoverageColourUnhooked();
        resultsUnvisitedColour = twlUXThemeColours::getDashboardCoverageColourUnvisited();
        resultsVisitedColour = twlUXThemeColours::getDashboardCoverageColourVisited();
        resultsVisitedAllColour = twlUXThemeColours::getDashboardCoverageColourVisitedAll();
    }
    displayExportConfirmationDialog = 1;
    collectorsNormallyOn = true;
    collectorNames.removeAllStrings();
    collectorOnOff.RemoveAll();
    collectorEnable.RemoveAll();
    memoryMappedFileHasBeenOpenedFunctions = 0;
    memoryMappedFileHasBeenOpenedCallstack = 0;
    memoryMappedFileHasBeenOpenedLines = 0;
    setDefaultPerformanceType();
    samplingInterval = 1;
    sampleThreadName.Empty();
    askedForTimingPreferences = 0;
    collectFunctionTimes = true;
    collectLineTimes = false;
    collectDotNetFunctionTimes = true;
    collectDotNetLineTimes = false;
}

void SettingDataPerformance::assign(const SettingDataPerformance& other)
{
    SettingData::assign(other);
    if (&other == this)
        return;
    copyFields(*this, other, kCopy);
}

DWORD SettingDataPerformance::defaultPerformanceType(DWORD processorCount, BOOL version60OrLater,
                                                     BOOL hasQueryThreadCycleTime)
{
    DWORD type = 6;
    if (processorCount > 1)
        type = 5;
    if (version60OrLater && hasQueryThreadCycleTime)
        type = 8;
    return type;
}

DWORD SettingDataPerformance::defaultPerformanceTypeLine(BOOL version60OrLater, BOOL hasQueryThreadCycleTime)
{
    return version60OrLater && hasQueryThreadCycleTime ? 8 : 6;
}

void SettingDataPerformance::setDefaultPerformanceType()
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    performanceType = defaultPerformanceType(system.dwNumberOfProcessors, windowsVersion::isVersion60OrLater(),
                                             hasQueryThreadCycleTime());
}

void SettingDataPerformance::setDefaultPerformanceTypeLine()
{
    performanceTypeLine = defaultPerformanceTypeLine(windowsVersion::isVersion60OrLater(), hasQueryThreadCycleTime());
}

void SettingDataPerformance::validatePerformanceType()
{
    if (performanceType == 2 || performanceType == 3)
        setDefaultPerformanceType();
}

void SettingDataPerformance::validatePerformanceTypeLine()
{
    if (performanceTypeLine != 6 && performanceTypeLine != 8)
        setDefaultPerformanceTypeLine();
}

BOOL SettingDataPerformance::loadSettings(readWriteSettings& reader)
{
    SettingData::loadSettings(reader);
    readFields(*this, reader, kLoadColoursAndSwitches);
    // The names are appended to what the list holds, in stored index order (so that entry i
    // still goes with entry i of the two lists below), as long as the list is shorter than the
    // engine's maximum list length: a save rewrites no more than that.
    {
        CPersistStubStringArray stored;
        std::vector<unsigned long> indexes;
        readStringListInIndexOrder(reader, kCollectorNames, stored, indexes);
        const unsigned int maximum = readWriteSettings::getMaxArrayItems();
        for (unsigned int i = 0; i < stored.GetCount() && collectorNames.GetCount() < maximum; ++i)
            collectorNames.addString(*stored.GetAt(i));
    }
    reader.readUIntArray(collectorOnOff, kCollectorOnOff);
    reader.readUIntArray(collectorEnable, kCollectorEnable);
    readFields(*this, reader, kLoadCountersAndTiming);
    validatePerformanceType();
    validatePerformanceTypeLine();
    readFields(*this, reader, kLoadSampling);
    return TRUE;
}

BOOL SettingDataPerformance::saveSettings(const wchar_t* log, readWriteSettings& writer)
{
    SettingData::saveSettings(log, writer);
    writeFields(*this, log, writer, kSave);
    return TRUE;
}

void SettingDataPerformance::clearHookDllLists()
{
    SettingData::clearHookDllLists();
    collectorNames.removeAllStrings();
    collectorOnOff.RemoveAll();
    collectorEnable.RemoveAll();
}

BOOL SettingDataPerformance::describeSettings(loadSaveDataTypeSet& set)
{
    SettingData::describeSettings(set);
    return describeFields(*this, set, kDescribe) ? TRUE : FALSE;
}

BOOL SettingDataPerformance::writeSettingsText(memoryBuffer& buffer) const
{
    for (const field& row : kText)
        writeTextRow(buffer, *this, row);
    return TRUE;
}

BOOL SettingDataPerformance::appendSettingsText(stubString& text) const
{
    memoryBuffer buffer;
    writeSettingsText(buffer);
    appendItemText(text, buffer);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// The memory-mapped file counters

BOOL SettingDataPerformance::writeCounter(const wchar_t* log, const wchar_t* name, DWORD value, bool currentUser,
                                          bool defaultUser)
{
    stubSingleLock lock(&settingsLock, TRUE);
    BOOL result = TRUE;
    if (currentUser) {
        const BOOL written =
            writeValuesToTarget(saveToCurrentUser, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName,
                                log, [name, value](const wchar_t* writeLog, readWriteSettings& writer) {
                                    return writer.writeDword(writeLog, name, value);
                                });
        result = written && result;
    }
    // The default profile's key directly, whoever the user is.
    if (defaultUser) {
        stubString errorText;
        const BOOL opened =
            openDefaultUserKey(log, 1, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, errorText);
        BOOL written = FALSE;
        if (opened) {
            readWriteSettingsToRegistry writer;
            writer.setKey(registryKeys[productKey]);
            written = writer.writeDword(log, name, value) ? TRUE : FALSE;
        }
        // A failed open leaves the levels it opened until the keys are closed.
        const BOOL closed = closeRegistryKeys(log);
        result = opened && written && closed && result;
    }
    return result ? TRUE : FALSE;
}

BOOL SettingDataPerformance::readCounter(const wchar_t* log, const wchar_t* name, DWORD& value)
{
    stubSingleLock lock(&settingsLock, TRUE);
    stubString errorText;
    stubString keyPath;
    const BOOL opened =
        openSettingsKey(log, 0, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, errorText, keyPath);
    BOOL read = FALSE;
    if (opened) {
        readWriteSettingsToRegistry reader;
        reader.setKey(registryKeys[productKey]);
        read = reader.readDword(name, value) ? TRUE : FALSE;
    }
    const BOOL closed = closeRegistryKeys(log);
    return opened && read && closed ? TRUE : FALSE;
}

BOOL SettingDataPerformance::writeMemoryMappedFileNumberFunctions(const wchar_t* log, bool currentUser,
                                                                  bool defaultUser)
{
    return writeCounter(log, L"memoryMappedFileNumberFunctions", memoryMappedFileNumberFunctions, currentUser,
                        defaultUser);
}

BOOL SettingDataPerformance::writeMemoryMappedFileNumberLines(const wchar_t* log, bool currentUser, bool defaultUser)
{
    return writeCounter(log, L"memoryMappedFileNumberLines", memoryMappedFileNumberLines, currentUser, defaultUser);
}

BOOL SettingDataPerformance::writeMemoryMappedFileNumberCallstack(const wchar_t* log, bool currentUser,
                                                                  bool defaultUser)
{
    return writeCounter(log, L"memoryMappedFileNumberCallstack", memoryMappedFileNumberCallstack, currentUser,
                        defaultUser);
}

BOOL SettingDataPerformance::readMemoryMappedFileNumberFunctions(const wchar_t* log)
{
    return readCounter(log, L"memoryMappedFileNumberFunctions", memoryMappedFileNumberFunctions);
}

BOOL SettingDataPerformance::readMemoryMappedFileNumberLines(const wchar_t* log)
{
    return readCounter(log, L"memoryMappedFileNumberLines", memoryMappedFileNumberLines);
}

BOOL SettingDataPerformance::readMemoryMappedFileNumberCallstack(const wchar_t* log)
{
    return readCounter(log, L"memoryMappedFileNumberCallstack", memoryMappedFileNumberCallstack);
}

BOOL SettingDataPerformance::writeMemoryMappedFileHasBeenOpened(const wchar_t* log)
{
    return writeCounter(log, L"memoryMappedFileHasBeenOpenedFunctions", memoryMappedFileHasBeenOpenedFunctions, true,
                        false);
}

int SettingDataPerformance::readMemoryMappedFileHasBeenOpened(const wchar_t* log)
{
    return readCounter(log, L"memoryMappedFileHasBeenOpenedFunctions", memoryMappedFileHasBeenOpenedFunctions) ? 1 : 0;
}
