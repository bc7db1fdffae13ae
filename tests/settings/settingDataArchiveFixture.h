#pragma once
// The archive tests of the general and profiler layers: the fixture (the settings sandboxes
// and a scratch archive file), objects whose archived values are all away from their defaults,
// and the comparison of what an archive carries.
#include "settings/SettingDataPerformance.h"
#include "settings/archiveCause.h"
#include "settings/settingDataFields.h"
#include "settings/settingDataFixture.h"
#include "settings/settingDataValues.h"

#include <string>
#include <vector>

namespace vxtest {

class SettingDataArchiveTest : public SettingDataTest {
protected:
    ArchiveScratchFile scratch;

    // The whole object's sections, as storeToArchive writes them.
    std::string stored(SettingData& settings)
    {
        return storeArchive(scratch, [&](CArchive& ar) { settings.storeToArchive(ar); });
    }
    // loadFromArchive over the bytes; the exception's cause, -1 for none.
    int load(SettingData& settings, const std::string& bytes)
    {
        return loadCause(scratch, bytes, [&](CArchive& ar) { settings.loadFromArchive(ar); });
    }
};

// The fields that neither section carries (and the load status).
const char* const kNotArchived[] = {
    "nexorID",           "stubStartLow",       "stubStartHigh",       "suppressPipeWarnings",
    "terminatePipeWarnings", "isGlobalSharedMemory", "doNotInteractWithUser",
    "dontReportWrongArchitectureDLLs", "uxTheme", "fhiDebugData", "sourceCodePaths",
    "sourceCode3rdPartyPaths", "debugLogFile", "debugLogFile_WriteNewFile", "debugDataTransfer",
    "debugStartupOrder", "debugHookControl", "debugBreakpoint", "debugTrace", "debugDelayLoad",
    "debugSendPackage", "debugStubReceive", "debugDllMainHook", "debugHookCoordinator",
    "debugImportDescriptor", "debugDoAfterHook", "debugEnableBreakpoints", "debugLogComputerInfo",
    "debugResetLogFileAtStartup", "debugLastError", "debugSync",
    "debugReportIATFunctionsThatHaveBeenHooked", "settingsLoadStatus",
    // A loaded archive disables every symbol server and sets the lookup behaviour to 3.
    "symbolSettingsData.server0.enable", "symbolSettingsData.server1.enable",
    "symbolSettingsData.server2.enable", "symbolSettingsData.server3.enable",
    "symbolSettingsData.symbolServerLookupBehaviour",
};

inline bool isArchived(const std::string& rendered)
{
    for (const char* field : kNotArchived)
        if (belongsTo(rendered, field))
            return false;
    return true;
}

// The rendered fields that the general section carries.
inline fieldTexts archivedFields(const SettingData& s)
{
    fieldTexts out;
    for (const auto& field : everyField(s))
        if (isArchived(field.first))
            out.push_back(field);
    return out;
}

// Every value that the two sections carry, away from its default (and within its range).
inline void setEveryArchivedValue(SettingDataPerformance& s)
{
    setEverySavedValue(s);
    s.uiGlobalHookDLLs.removeAllStrings();
    s.uiGlobalHookDisallow.RemoveAll();
    s.addGlobalHookDll(L"first.dll", 1);
    s.addGlobalHookDll(L"second.dll", 0);
    s.stubGlobalHookDLLs.removeAllStrings();
    s.stubGlobalHookDLLs.addString(L"stub.dll");
    s.resetGuiTabDisplay(4);
    s.clearGuiTabDisplayed(2);
    s.displayExportConfirmationDialog = 0;
    s.unvisitedColour = 0x00010203;
    s.visitedColour = 0x00040506;
    s.visitedAllColour = 0x00070809;
    s.UnhookedColour = 0x000A0B0C;
    s.resultsUnvisitedColour = 0x000D0E0F;
    s.resultsVisitedColour = 0x00101112;
    s.resultsVisitedAllColour = 0x00131415;
    s.collectorsNormallyOn = !s.collectorsNormallyOn;
    s.collectorNames.removeAllStrings();
    s.collectorNames.addString(L"heap");
    s.collectorNames.addString(L"handles");
    s.collectorOnOff.RemoveAll();
    s.collectorOnOff.Add(1);
    s.collectorOnOff.Add(0);
    s.collectorEnable.RemoveAll();
    s.collectorEnable.Add(0);
    s.collectorEnable.Add(1);
    s.noMemoryMappedFileCacheDirectory = L"c:\\cache";
    s.performanceType = 7;
    s.performanceTypeLine = 6;
    s.askedForTimingPreferences = 0x5A;
    s.samplingInterval = 250;
    s.sampleThreadName = L"worker thread";
    s.collectFunctionTimes = !s.collectFunctionTimes;
    s.collectLineTimes = !s.collectLineTimes;
    s.collectDotNetFunctionTimes = true;
    s.collectDotNetLineTimes = true;
}

// The profiler section's fields, as texts.
inline fieldTexts profilerFields(const SettingDataPerformance& s)
{
    fieldRenderer r;
#define VX_PROFILER_FIELD(field) r.add(#field, s.field)
    VX_PROFILER_FIELD(unvisitedColour);
    VX_PROFILER_FIELD(visitedColour);
    VX_PROFILER_FIELD(visitedAllColour);
    VX_PROFILER_FIELD(UnhookedColour);
    VX_PROFILER_FIELD(resultsUnvisitedColour);
    VX_PROFILER_FIELD(resultsVisitedColour);
    VX_PROFILER_FIELD(resultsVisitedAllColour);
    VX_PROFILER_FIELD(displayExportConfirmationDialog);
    VX_PROFILER_FIELD(collectorsNormallyOn);
    VX_PROFILER_FIELD(collectorNames);
    VX_PROFILER_FIELD(collectorOnOff);
    VX_PROFILER_FIELD(collectorEnable);
    VX_PROFILER_FIELD(noMemoryMappedFileCacheDirectory);
    VX_PROFILER_FIELD(performanceType);
    VX_PROFILER_FIELD(performanceTypeLine);
    VX_PROFILER_FIELD(askedForTimingPreferences);
    VX_PROFILER_FIELD(samplingInterval);
    VX_PROFILER_FIELD(sampleThreadName);
    VX_PROFILER_FIELD(collectFunctionTimes);
    VX_PROFILER_FIELD(collectLineTimes);
    VX_PROFILER_FIELD(collectDotNetFunctionTimes);
    VX_PROFILER_FIELD(collectDotNetLineTimes);
#undef VX_PROFILER_FIELD
    return r.out;
}

// `loaded` carries every archived value of `saved`.
inline void expectArchivedValuesEqual(const SettingDataPerformance& saved, const SettingDataPerformance& loaded)
{
    for (const auto& name : differences(archivedFields(saved), archivedFields(loaded)))
        ADD_FAILURE() << "archived, but came back otherwise: " << name;
    for (const auto& name : differences(profilerFields(saved), profilerFields(loaded)))
        ADD_FAILURE() << "archived, but came back otherwise: " << name;
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(loaded.symbolSettingsData.symbolServers[i].enableSymbolServer) << i;
    EXPECT_EQ(3u, loaded.symbolSettingsData.symbolServerLookupBehaviour);
}

} // namespace vxtest
