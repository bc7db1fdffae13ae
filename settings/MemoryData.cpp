// MemoryData: construction, defaults, copy and the fixed orders of load, save and describe.
// Each order is a table of rows in the order it runs (storage/settingFields.h).
#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "environment/debugHelpChoice.h"
#include "location/productRegistryKey.h"
#include "storage/loadSaveDataType.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "storage/settingFields.h"

namespace {

typedef settingField<MemoryData> field;
#define FIELD(name) SETTING_FIELD(MemoryData, name)

// Load, steps 1 to 16, after the layers below. hookFileExts and dontHookFiles are emptied and
// then read; the appended lists keep what they held. The line-timing flags are stored under
// names with a small l.
const field kLoadSteps1To16[] = {
    {FIELD(dontHookDelayLoadedDLLs)},
    {FIELD(hookClassTypes), appended},
    {FIELD(hookLineTypes), appended},
    {FIELD(hookFileExts)},
    {FIELD(dontHookFiles)},
    {FIELD(dllHookStatus)},
    {FIELD(sourceCodePaths), appended},
    {FIELD(sourceCode3rdPartyPaths), appended},
    {FIELD(useMapFilesPolicy)},
    {FIELD(mapPaths), appended},
    {FIELD(pdbPaths), appended},
    {FIELD(track3rdPartySource)},
    {FIELD(trackSource)},
    {FIELD(trackOtherSource)},
    {FIELD(useGeneralDLLHooks)},
    {FIELD(hookMFCdll)},
    {FIELD(hookMSVCdll)},
    {FIELD(hookSTLdll)},
    {FIELD(hookSystemdll)},
    {L"useGeneralDLLHooks_lineTiming", &MemoryData::useGeneralDLLHooks_LineTiming},
    {L"hookMFCdll_lineTiming", &MemoryData::hookMFCdll_LineTiming},
    {L"hookMSVCdll_lineTiming", &MemoryData::hookMSVCdll_LineTiming},
    {L"hookSTLdll_lineTiming", &MemoryData::hookSTLdll_LineTiming},
    {L"hookSystemdll_lineTiming", &MemoryData::hookSystemdll_LineTiming},
    {FIELD(hookInsertionMethod)},
    {FIELD(aggressiveHookingOfReturnInstructions)},
    {FIELD(aggressiveHookingOfJMPInstructions)},
    {FIELD(aggressiveHookingOfShortBranchInstructions)},
    {FIELD(aggressiveHookingOfLongBranchInstructions)},
    {FIELD(aggressiveHookingOf234ByteInstructions)},
    {FIELD(pessimisticEndAddress)},
    {FIELD(pauseOtherThreads)},
    {FIELD(dontHookIfCantDisassemble)},
    {FIELD(sendDiagnosticAssembly)},
    {FIELD(hookClassType)},
    {FIELD(hookLineType)},
    {FIELD(useCachedInstrumentationDataLines)},
    {FIELD(useCachedInstrumentationDataFunctions)},
    {FIELD(instrumentationSettingsLastTime)},
    {FIELD(hookDLLRule)},
    {FIELD(FORTRAN95_dontHook_CALLBACKS)},
    {FIELD(FORTRAN95_CALLBACK_signature)},
    {FIELD(includeInstrumentationTiming)},
    {FIELD(dontInstrumentx64ExceptionHandler)},
    {FIELD(dontInstrumentx64ExceptionThrower)},
    {L"settingsUpdateDateLowFunctions", &MemoryData::settingsUpdateDateFunctions, lowHalf},
    {L"settingsUpdateDateHighFunctions", &MemoryData::settingsUpdateDateFunctions, highHalf},
    {L"settingsUpdateDateLowLines", &MemoryData::settingsUpdateDateLines, lowHalf},
    {L"settingsUpdateDateHighLines", &MemoryData::settingsUpdateDateLines, highHalf},
    {FIELD(hookControl)},
    {FIELD(hookControlExts)},
    {FIELD(dontRecurseDirectories)},
    {FIELD(hookWin32API)},
    {FIELD(timeTransitions)},
    {FIELD(timeJIT)},
    {FIELD(timeGC)},
    {FIELD(dumpClassFilesBeforeInstrumentation)},
    {FIELD(extraSafetyChecks)},
    {FIELD(feedbackOnConsole)},
    {FIELD(inliningControl), storedAsDword},
    {FIELD(inlineNames), appended},
    {FIELD(cachingControl)},
    {FIELD(cacheNames), appended},
    {FIELD(ignoreDotNetFramework)},
    {FIELD(webRoot)},
    {FIELD(dotNetInstrumentationLoggingEnable)},
    {FIELD(dotNetInstrumentationOutputDebugString)},
    {FIELD(dotNetInstrumentationLogfile)},
    {FIELD(UMRdisallowOutOfFunctionJMP)},
    {FIELD(UMRdisallowUnCondJMPBeforeBranch)},
    {FIELD(languageReturnBehaviour)},
    {FIELD(ignoreASMWhenMultipleReturns)},
};
// (17: the profiler hook tracing record.)

// Load, step 18.
const field kLoadStep18[] = {
    {FIELD(logInstrumentationBehaviour)},
    {FIELD(dbgHelpUsage)},
    {FIELD(visualStudioDbgHelp)},
    {FIELD(visualStudioVCPath)},
    {FIELD(symServerDbgHelp)},
    {FIELD(specificDbgHelp)},
    {FIELD(visualStudioChosen), storedAsDword},
    {FIELD(startupWizardHasRun)},
};

// Save, after the layers below. The filter and path lists, the DLL map, the last time, the
// update dates, hookMethod, collectScriptCFunctionTimes, serviceApplicationName and phdd have
// writers of their own.
const field kSave[] = {
    {FIELD(dontHookDelayLoadedDLLs)},
    {FIELD(track3rdPartySource)},
    {FIELD(trackSource)},
    {FIELD(trackOtherSource)},
    {FIELD(useGeneralDLLHooks)},
    {FIELD(hookMFCdll)},
    {FIELD(hookMSVCdll)},
    {FIELD(hookSTLdll)},
    {FIELD(hookSystemdll)},
    {L"useGeneralDLLHooks_lineTiming", &MemoryData::useGeneralDLLHooks_LineTiming},
    {L"hookMFCdll_lineTiming", &MemoryData::hookMFCdll_LineTiming},
    {L"hookMSVCdll_lineTiming", &MemoryData::hookMSVCdll_LineTiming},
    {L"hookSTLdll_lineTiming", &MemoryData::hookSTLdll_LineTiming},
    {L"hookSystemdll_lineTiming", &MemoryData::hookSystemdll_LineTiming},
    {FIELD(hookInsertionMethod)},
    {FIELD(aggressiveHookingOfReturnInstructions)},
    {FIELD(aggressiveHookingOfJMPInstructions)},
    {FIELD(aggressiveHookingOfShortBranchInstructions)},
    {FIELD(aggressiveHookingOfLongBranchInstructions)},
    {FIELD(aggressiveHookingOf234ByteInstructions)},
    {FIELD(pessimisticEndAddress)},
    {FIELD(pauseOtherThreads)},
    {FIELD(dontHookIfCantDisassemble)},
    {FIELD(sendDiagnosticAssembly)},
    {FIELD(hookClassType)},
    {FIELD(hookLineType)},
    {FIELD(useCachedInstrumentationDataLines)},
    {FIELD(useCachedInstrumentationDataFunctions)},
    {FIELD(hookDLLRule)},
    {FIELD(FORTRAN95_dontHook_CALLBACKS)},
    {FIELD(FORTRAN95_CALLBACK_signature)},
    {FIELD(includeInstrumentationTiming)},
    {FIELD(dontInstrumentx64ExceptionHandler)},
    {FIELD(dontInstrumentx64ExceptionThrower)},
    {FIELD(hookControl)},
    {FIELD(hookControlExts)},
    {FIELD(dontRecurseDirectories)},
    {FIELD(hookWin32API)},
    {FIELD(timeTransitions)},
    {FIELD(timeJIT)},
    {FIELD(timeGC)},
    {FIELD(dumpClassFilesBeforeInstrumentation)},
    {FIELD(extraSafetyChecks)},
    {FIELD(feedbackOnConsole)},
    {FIELD(inliningControl), storedAsDword},
    {FIELD(inlineNames), rewritten},
    {FIELD(cachingControl)},
    {FIELD(cacheNames), rewritten},
    {FIELD(ignoreDotNetFramework)},
    {FIELD(webRoot)},
    {FIELD(dotNetInstrumentationLoggingEnable)},
    {FIELD(dotNetInstrumentationOutputDebugString)},
    {FIELD(dotNetInstrumentationLogfile)},
    {FIELD(UMRdisallowOutOfFunctionJMP)},
    {FIELD(UMRdisallowUnCondJMPBeforeBranch)},
    {FIELD(languageReturnBehaviour)},
    {FIELD(ignoreASMWhenMultipleReturns)},
    {FIELD(logInstrumentationBehaviour)},
    {FIELD(dbgHelpUsage)},
    {FIELD(visualStudioDbgHelp)},
    {FIELD(visualStudioVCPath)},
    {FIELD(symServerDbgHelp)},
    {FIELD(specificDbgHelp)},
    {FIELD(visualStudioChosen), storedAsDword},
    {FIELD(startupWizardHasRun)},
};

// Item type codes of the typed item set: kBool, kDword ... (storage/settingFields.h).
using namespace settingItemType;

// Describe, after the layers below; the item name is the field name.
const field kDescribe[] = {
    {FIELD(serviceApplicationName), kString},
    {FIELD(dontHookDelayLoadedDLLs), kBool},
    {FIELD(hookClassType), kEnum},
    {FIELD(hookClassTypes), kStringList},
    {FIELD(hookLineType), kEnum},
    {FIELD(hookLineTypes), kStringList},
    {FIELD(hookFileExts), kStringList},
    {FIELD(hookControl), kEnum},
    {FIELD(hookControlExts), kEnum},
    {FIELD(dontRecurseDirectories), kBool},
    {FIELD(hookWin32API), kEnum},
    {FIELD(timeTransitions), kBool},
    {FIELD(timeJIT), kBool},
    {FIELD(timeGC), kBool},
    {FIELD(dumpClassFilesBeforeInstrumentation), kBool},
    {FIELD(extraSafetyChecks), kBool},
    {FIELD(feedbackOnConsole), kBool},
    {FIELD(inliningControl), kInt},
    {FIELD(inlineNames), kStringList},
    {FIELD(cachingControl), kEnum},
    {FIELD(cacheNames), kStringList},
    {FIELD(ignoreDotNetFramework), kBool},
    {FIELD(webRoot), kString},
    {FIELD(dotNetInstrumentationLoggingEnable), kBool},
    {FIELD(dotNetInstrumentationOutputDebugString), kBool},
    {FIELD(dotNetInstrumentationLogfile), kBool},
    {FIELD(dontHookFiles), kStringList},
    {FIELD(useMapFilesPolicy), kEnum},
    {FIELD(mapPaths), kStringList},
    {FIELD(pdbPaths), kStringList},
    {FIELD(dllHookStatus), kDllMap},
    {FIELD(hookDLLRule), kEnum},
    {FIELD(track3rdPartySource), kBool},
    {FIELD(trackSource), kBool},
    {FIELD(trackOtherSource), kBool},
    {FIELD(useGeneralDLLHooks), kBool},
    {FIELD(hookMFCdll), kBool},
    {FIELD(hookMSVCdll), kBool},
    {FIELD(hookSTLdll), kBool},
    {FIELD(hookSystemdll), kBool},
    {FIELD(useGeneralDLLHooks_LineTiming), kBool},
    {FIELD(hookMFCdll_LineTiming), kBool},
    {FIELD(hookMSVCdll_LineTiming), kBool},
    {FIELD(hookSTLdll_LineTiming), kBool},
    {FIELD(hookSystemdll_LineTiming), kBool},
    {FIELD(hookInsertionMethod), kEnum},
    {FIELD(hookMethod), kEnum},
    {FIELD(pessimisticEndAddress), kBool},
    {FIELD(pauseOtherThreads), kBool},
    {FIELD(aggressiveHookingOfReturnInstructions), kBool},
    {FIELD(aggressiveHookingOfJMPInstructions), kBool},
    {FIELD(aggressiveHookingOfShortBranchInstructions), kBool},
    {FIELD(aggressiveHookingOfLongBranchInstructions), kBool},
    {FIELD(aggressiveHookingOf234ByteInstructions), kBool},
    {FIELD(sendDiagnosticAssembly), kBool},
    {FIELD(dontHookIfCantDisassemble), kBool},
    {FIELD(useCachedInstrumentationDataLines), kBool},
    {FIELD(useCachedInstrumentationDataFunctions), kBool},
    {FIELD(UMRdisallowOutOfFunctionJMP), kBool},
    {FIELD(UMRdisallowUnCondJMPBeforeBranch), kBool},
    {FIELD(languageReturnBehaviour), kDword},
    {FIELD(ignoreASMWhenMultipleReturns), kDword},
    {FIELD(collectScriptCFunctionTimes), kBool},
    {FIELD(FORTRAN95_dontHook_CALLBACKS), kBool},
    {FIELD(FORTRAN95_CALLBACK_signature), kString},
    {FIELD(includeInstrumentationTiming), kBool},
    {FIELD(dontInstrumentx64ExceptionHandler), kBool},
    {FIELD(dontInstrumentx64ExceptionThrower), kBool},
    {FIELD(settingsUpdateDateFunctions), kFileTime},
    {FIELD(settingsUpdateDateLines), kFileTime},
};

// Then the tracing record, member by member; an item's name is "phdd." and the member's name.
#define TRACING_ITEM(name) SETTING_FIELD_TEXT("phdd." #name), &_profilerHookDebugData::name
const settingField<_profilerHookDebugData> kDescribeTracingRecord[] = {
    {TRACING_ITEM(hookingLogFile), kPath},
    {TRACING_ITEM(disassembleLineHooking), kInt},
    {TRACING_ITEM(trackFunctionCallsEntryExit), kInt},
    {TRACING_ITEM(trackFunctionCallsExtra), kInt},
    {TRACING_ITEM(trackFunctionCallParentList), kInt},
    {TRACING_ITEM(trackFunctionHooking), kInt},
    {TRACING_ITEM(trackFileLineHooks), kInt},
    {TRACING_ITEM(doHeapValidate), kInt},
};
#undef TRACING_ITEM

// Copy, after the layer below (lists and the DLL map emptied first).
const field kCopy[] = {
    {FIELD(dontHookDelayLoadedDLLs)},
    {FIELD(dllHookStatus)},
    {FIELD(hookClassTypes)},
    {FIELD(hookLineTypes)},
    {FIELD(hookFileExts)},
    {FIELD(dontHookFiles)},
    {FIELD(sourceCodePaths)},
    {FIELD(sourceCode3rdPartyPaths)},
    {FIELD(useMapFilesPolicy)},
    {FIELD(mapPaths)},
    {FIELD(pdbPaths)},
    {FIELD(track3rdPartySource)},
    {FIELD(trackSource)},
    {FIELD(trackOtherSource)},
    {FIELD(useGeneralDLLHooks)},
    {FIELD(hookMFCdll)},
    {FIELD(hookMSVCdll)},
    {FIELD(hookSTLdll)},
    {FIELD(hookSystemdll)},
    {FIELD(useGeneralDLLHooks_LineTiming)},
    {FIELD(hookMFCdll_LineTiming)},
    {FIELD(hookMSVCdll_LineTiming)},
    {FIELD(hookSTLdll_LineTiming)},
    {FIELD(hookSystemdll_LineTiming)},
    {FIELD(hookMethod)},
    {FIELD(hookInsertionMethod)},
    {FIELD(sendDiagnosticAssembly)},
    {FIELD(pauseOtherThreads)},
    {FIELD(dontHookIfCantDisassemble)},
    {FIELD(pessimisticEndAddress)},
    {FIELD(aggressiveHookingOfReturnInstructions)},
    {FIELD(aggressiveHookingOfJMPInstructions)},
    {FIELD(aggressiveHookingOfShortBranchInstructions)},
    {FIELD(aggressiveHookingOfLongBranchInstructions)},
    {FIELD(aggressiveHookingOf234ByteInstructions)},
    {FIELD(UMRdisallowOutOfFunctionJMP)},
    {FIELD(UMRdisallowUnCondJMPBeforeBranch)},
    {FIELD(hookClassType)},
    {FIELD(hookLineType)},
    {FIELD(ignoreASMWhenMultipleReturns)},
    {FIELD(languageReturnBehaviour)},
    {FIELD(hookDLLRule)},
    {FIELD(useCachedInstrumentationDataLines)},
    {FIELD(useCachedInstrumentationDataFunctions)},
    {FIELD(instrumentationSettingsLastTime)},
    {FIELD(FORTRAN95_dontHook_CALLBACKS)},
    {FIELD(FORTRAN95_CALLBACK_signature)},
    {FIELD(includeInstrumentationTiming)},
    {FIELD(dontInstrumentx64ExceptionHandler)},
    {FIELD(dontInstrumentx64ExceptionThrower)},
    {FIELD(settingsUpdateDateFunctions)},
    {FIELD(settingsUpdateDateLines)},
    {FIELD(hookControl)},
    {FIELD(hookControlExts)},
    {FIELD(dontRecurseDirectories)},
    {FIELD(hookWin32API)},
    {FIELD(timeTransitions)},
    {FIELD(timeJIT)},
    {FIELD(timeGC)},
    {FIELD(dumpClassFilesBeforeInstrumentation)},
    {FIELD(extraSafetyChecks)},
    {FIELD(feedbackOnConsole)},
    {FIELD(inliningControl)},
    {FIELD(inlineNames)},
    {FIELD(cachingControl)},
    {FIELD(cacheNames)},
    {FIELD(ignoreDotNetFramework)},
    {FIELD(webRoot)},
    {FIELD(dotNetInstrumentationLoggingEnable)},
    {FIELD(dotNetInstrumentationOutputDebugString)},
    {FIELD(dotNetInstrumentationLogfile)},
    {FIELD(logInstrumentationBehaviour)},
    {FIELD(dbgHelpUsage)},
    {FIELD(visualStudioDbgHelp)},
    {FIELD(visualStudioVCPath)},
    {FIELD(specificDbgHelp)},
    {FIELD(symServerDbgHelp)},
    {FIELD(visualStudioChosen)},
    {FIELD(startupWizardHasRun)},
};

#undef FIELD

} // namespace

MemoryData::MemoryData(BOOL discoverDebugHelp) : SettingDataPerformance(true)
{
    logInstrumentationBehaviour = false;
    dbgHelpUsage = 1;
    if (discoverDebugHelp) {
        stubString description; // the choice's display text is not kept
        chooseDebugHelpLibrary(L"", L"Velotrace x64", visualStudioDbgHelp, description);
    }
    visualStudioVCPath.Empty();
    specificDbgHelp.Empty();
    symServerDbgHelp = visualStudioDbgHelp;
    visualStudioChosen = -1;
    startupWizardHasRun = 0;
    resetToDefaults(TRUE, TRUE, FALSE);
    setDefaultWorkerSettings();
    setDefaultSendSettings();
    setDefaultDelayedTransferSettings();
    // Last construction step: the profiler hook tracing record.
    phdd.reset();
}

MemoryData::~MemoryData() = default;

// One line per value, in the order of the defaults' list. Lists and the DLL map are emptied
// (their storage released).
void MemoryData::resetToDefaults(BOOL themeColours, BOOL hookDllLists, BOOL symbolSettings)
{
    SettingDataPerformance::resetToDefaults(themeColours != FALSE, hookDllLists != FALSE, symbolSettings != FALSE);
    logInstrumentationBehaviour = false;
    dbgHelpUsage = 1;
    dontHookDelayLoadedDLLs = true;
    dllHookStatus.RemoveAll();
    hookClassTypes.removeAllStrings();
    hookLineTypes.removeAllStrings();
    hookFileExts.removeAllStrings();
    dontHookFiles.removeAllStrings();
    sourceCodePaths.removeAllStrings();
    sourceCode3rdPartyPaths.removeAllStrings();
    useMapFilesPolicy = 0;
    mapPaths.removeAllStrings();
    pdbPaths.removeAllStrings();
    hookClassType = listModeOff;
    hookLineType = listModeOff;
    hookControlExts = listModeOff;
    hookControl = listModeOff;
    dontRecurseDirectories = false;
    hookDLLRule = hookAllDlls;
    hookWin32API = 4;
    track3rdPartySource = true;
    trackSource = true;
    trackOtherSource = true;
    useGeneralDLLHooks = true;
    hookMFCdll = false;
    hookMSVCdll = false;
    hookSTLdll = false;
    hookSystemdll = false;
    useGeneralDLLHooks_LineTiming = true;
    hookMFCdll_LineTiming = false;
    hookMSVCdll_LineTiming = false;
    hookSTLdll_LineTiming = false;
    hookSystemdll_LineTiming = false;
    hookInsertionMethod = 2;
    hookMethod = 3;
    sendDiagnosticAssembly = true;
    pauseOtherThreads = false;
    dontHookIfCantDisassemble = true;
    pessimisticEndAddress = true;
    aggressiveHookingOfReturnInstructions = true;
    aggressiveHookingOfJMPInstructions = true;
    aggressiveHookingOfShortBranchInstructions = true;
    aggressiveHookingOfLongBranchInstructions = true;
    aggressiveHookingOf234ByteInstructions = true;
    UMRdisallowOutOfFunctionJMP = true;
    UMRdisallowUnCondJMPBeforeBranch = true;
    ignoreASMWhenMultipleReturns = 1;
    languageReturnBehaviour = 0;
    dontInstrumentx64ExceptionHandler = false;
    dontInstrumentx64ExceptionThrower = false;
    useCachedInstrumentationDataLines = true;
    useCachedInstrumentationDataFunctions = true;
    instrumentationSettingsLastTime = 0xFFFFFFFF;
    collectScriptCFunctionTimes = false;
    FORTRAN95_dontHook_CALLBACKS = true;
    includeInstrumentationTiming = true;
    settingsUpdateDateFunctions = FILETIME{0, 0};
    settingsUpdateDateLines = FILETIME{0, 0};
    timeTransitions = false;
    timeJIT = false;
    timeGC = true;
    dumpClassFilesBeforeInstrumentation = false;
    extraSafetyChecks = true;
    feedbackOnConsole = true;
    inliningControl = 6;
    cachingControl = 6;
    ignoreDotNetFramework = true;
    dotNetInstrumentationLoggingEnable = false;
    dotNetInstrumentationOutputDebugString = false;
    dotNetInstrumentationLogfile = false;
    FORTRAN95_CALLBACK_signature = L"CALLBACK";
    inlineNames.removeAllStrings();
    cacheNames.removeAllStrings();
}

void MemoryData::assign(const MemoryData& other)
{
    SettingDataPerformance::assign(other);
    if (&other == this)
        return;
    copyFields(*this, other, kCopy);
    collectScriptCFunctionTimes = false;
}

BOOL MemoryData::loadSettings(readWriteSettings& reader)
{
    const BOOL result = SettingDataPerformance::loadSettings(reader);
    readFields(*this, reader, kLoadSteps1To16);
    readProfilerTracingSettings(reader);
    readFields(*this, reader, kLoadStep18);
    return result;
}

BOOL MemoryData::saveSettings(const wchar_t* log, readWriteSettings& writer)
{
    const bool base = SettingDataPerformance::saveSettings(log, writer) != FALSE;
    const bool own = writeFields(*this, log, writer, kSave);
    return base && own ? TRUE : FALSE;
}

void MemoryData::clearHookDllLists()
{
    SettingDataPerformance::clearHookDllLists();
    hookClassTypes.removeAllStrings();
    hookLineTypes.removeAllStrings();
    hookFileExts.removeAllStrings();
    dontHookFiles.removeAllStrings();
    mapPaths.removeAllStrings();
    pdbPaths.removeAllStrings();
    dllHookStatus.RemoveAll();
}

BOOL MemoryData::describeSettings(loadSaveDataTypeSet& set)
{
    SettingDataPerformance::describeSettings(set);
    describeFields(*this, set, kDescribe);
    return describeFields(phdd, set, kDescribeTracingRecord) ? TRUE : FALSE;
}

BOOL MemoryData::readProfilerTracingSettings(readWriteSettings& reader)
{
    return readProfilerHookDebugData(phdd, reader);
}

BOOL MemoryData::writeProfilerTracingSettings(const wchar_t* log, readWriteSettings& writer, BOOL saveDeveloperOptions,
                                              BOOL saveStandardOptions)
{
    return writeProfilerHookDebugData(phdd, log, writer, saveDeveloperOptions, saveStandardOptions);
}

int MemoryData::loadProfilerTracingSettings(_profilerHookDebugData& settings)
{
    stubSingleLock lock(&settingsLock, TRUE);
    stubString errorText;
    stubString keyPath;
    if (!openSettingsKey(nullptr, 0, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, errorText,
                         keyPath)) {
        return 0;
    }
    {
        readWriteSettingsToRegistry reader;
        reader.setKey(registryKeys[productKey]);
        readProfilerTracingSettings(reader);
        settings = phdd;
    }
    closeRegistryKeys(nullptr);
    return 1;
}

BOOL MemoryData::saveInstrumentationSettingsLastTime()
{
    stubSingleLock lock(&settingsLock, TRUE);
    stubString errorText;
    stubString keyPath;
    if (!openSettingsKey(nullptr, 1, kSoftwareKeyName, kMakerKeyName, kProductKeyName, kDefaultHiveName, errorText,
                         keyPath)) {
        return FALSE;
    }
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(registryKeys[productKey]);
        writer.writeDword(nullptr, L"instrumentationSettingsLastTime", instrumentationSettingsLastTime);
    }
    closeRegistryKeys(nullptr);
    return TRUE;
}
