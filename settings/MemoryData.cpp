#include "settings/MemoryData.h"

#include "diagnostics/stubSingleLock.h"
#include "location/productRegistryKey.h"
#include "settings/MemoryDataMember.h"
#include "storage/loadSaveDataType.h"
#include "storage/readWriteSettingsToRegistry.h"

namespace {

typedef memoryDataMember M;

// How a row's value goes through the reader/writer when its type alone does not say.
enum valueWay {
    byType,      // flag readChar/writeChar, DWORD readDword/writeDword, int readInt/writeInt,
                 // string readStubString/writeStubString, DLL map readDllMap, tracing record
    intAsDword,  // an int read and written with readDword / writeDword
    appendList,  // readStringArray onto what the list holds
    replaceList, // the list emptied, then readStringArray
    lowHalf,     // the low DWORD of a FILETIME
    highHalf,    // the high DWORD of a FILETIME
    wholeList,   // save: deleteStringArrayValues (1000 old entries), then writeStringArray; results ignored
};

struct valueRow {
    const wchar_t* name;
    memoryDataMember member;
    valueWay way;
};

#define FIELD(f) L## #f, &MemoryData::f

// loadSettings, after the layer below.
const valueRow kLoadOrder[] = {
    {FIELD(dontHookDelayLoadedDLLs), byType},
    {FIELD(hookClassTypes), appendList},
    {FIELD(hookLineTypes), appendList},
    {FIELD(hookFileExts), replaceList},
    {FIELD(dontHookFiles), replaceList},
    {FIELD(dllHookStatus), byType},
    {FIELD(sourceCodePaths), appendList},
    {FIELD(sourceCode3rdPartyPaths), appendList},
    {FIELD(useMapFilesPolicy), byType},
    {FIELD(mapPaths), appendList},
    {FIELD(pdbPaths), appendList},
    {FIELD(track3rdPartySource), byType},
    {FIELD(trackSource), byType},
    {FIELD(trackOtherSource), byType},
    {FIELD(useGeneralDLLHooks), byType},
    {FIELD(hookMFCdll), byType},
    {FIELD(hookMSVCdll), byType},
    {FIELD(hookSTLdll), byType},
    {FIELD(hookSystemdll), byType},
    {L"useGeneralDLLHooks_lineTiming", &MemoryData::useGeneralDLLHooks_LineTiming, byType},
    {L"hookMFCdll_lineTiming", &MemoryData::hookMFCdll_LineTiming, byType},
    {L"hookMSVCdll_lineTiming", &MemoryData::hookMSVCdll_LineTiming, byType},
    {L"hookSTLdll_lineTiming", &MemoryData::hookSTLdll_LineTiming, byType},
    {L"hookSystemdll_lineTiming", &MemoryData::hookSystemdll_LineTiming, byType},
    {FIELD(hookInsertionMethod), byType},
    {FIELD(aggressiveHookingOfReturnInstructions), byType},
    {FIELD(aggressiveHookingOfJMPInstructions), byType},
    {FIELD(aggressiveHookingOfShortBranchInstructions), byType},
    {FIELD(aggressiveHookingOfLongBranchInstructions), byType},
    {FIELD(aggressiveHookingOf234ByteInstructions), byType},
    {FIELD(pessimisticEndAddress), byType},
    {FIELD(pauseOtherThreads), byType},
    {FIELD(dontHookIfCantDisassemble), byType},
    {FIELD(sendDiagnosticAssembly), byType},
    {FIELD(hookClassType), byType},
    {FIELD(hookLineType), byType},
    {FIELD(useCachedInstrumentationDataLines), byType},
    {FIELD(useCachedInstrumentationDataFunctions), byType},
    {FIELD(instrumentationSettingsLastTime), byType},
    {FIELD(hookDLLRule), byType},
    {FIELD(FORTRAN95_dontHook_CALLBACKS), byType},
    {FIELD(FORTRAN95_CALLBACK_signature), byType},
    {FIELD(includeInstrumentationTiming), byType},
    {FIELD(dontInstrumentx64ExceptionHandler), byType},
    {FIELD(dontInstrumentx64ExceptionThrower), byType},
    {L"settingsUpdateDateLowFunctions", &MemoryData::settingsUpdateDateFunctions, lowHalf},
    {L"settingsUpdateDateHighFunctions", &MemoryData::settingsUpdateDateFunctions, highHalf},
    {L"settingsUpdateDateLowLines", &MemoryData::settingsUpdateDateLines, lowHalf},
    {L"settingsUpdateDateHighLines", &MemoryData::settingsUpdateDateLines, highHalf},
    {FIELD(hookControl), byType},
    {FIELD(hookControlExts), byType},
    {FIELD(dontRecurseDirectories), byType},
    {FIELD(hookWin32API), byType},
    {FIELD(timeTransitions), byType},
    {FIELD(timeJIT), byType},
    {FIELD(timeGC), byType},
    {FIELD(dumpClassFilesBeforeInstrumentation), byType},
    {FIELD(extraSafetyChecks), byType},
    {FIELD(feedbackOnConsole), byType},
    {FIELD(inliningControl), intAsDword},
    {FIELD(inlineNames), appendList},
    {FIELD(cachingControl), byType},
    {FIELD(cacheNames), appendList},
    {FIELD(ignoreDotNetFramework), byType},
    {FIELD(webRoot), byType},
    {FIELD(dotNetInstrumentationLoggingEnable), byType},
    {FIELD(dotNetInstrumentationOutputDebugString), byType},
    {FIELD(dotNetInstrumentationLogfile), byType},
    {FIELD(UMRdisallowOutOfFunctionJMP), byType},
    {FIELD(UMRdisallowUnCondJMPBeforeBranch), byType},
    {FIELD(languageReturnBehaviour), byType},
    {FIELD(ignoreASMWhenMultipleReturns), byType},
    {FIELD(phdd), byType},
    {FIELD(logInstrumentationBehaviour), byType},
    {FIELD(dbgHelpUsage), byType},
    {FIELD(visualStudioDbgHelp), byType},
    {FIELD(visualStudioVCPath), byType},
    {FIELD(symServerDbgHelp), byType},
    {FIELD(specificDbgHelp), byType},
    {FIELD(visualStudioChosen), intAsDword},
    {FIELD(startupWizardHasRun), byType},
};

// saveSettings, after the layer below. The filter and path lists, the DLL map, the last time,
// the update dates, hookMethod, collectScriptCFunctionTimes, serviceApplicationName and phdd
// have writers of their own.
const valueRow kSaveOrder[] = {
    {FIELD(dontHookDelayLoadedDLLs), byType},
    {FIELD(track3rdPartySource), byType},
    {FIELD(trackSource), byType},
    {FIELD(trackOtherSource), byType},
    {FIELD(useGeneralDLLHooks), byType},
    {FIELD(hookMFCdll), byType},
    {FIELD(hookMSVCdll), byType},
    {FIELD(hookSTLdll), byType},
    {FIELD(hookSystemdll), byType},
    {L"useGeneralDLLHooks_lineTiming", &MemoryData::useGeneralDLLHooks_LineTiming, byType},
    {L"hookMFCdll_lineTiming", &MemoryData::hookMFCdll_LineTiming, byType},
    {L"hookMSVCdll_lineTiming", &MemoryData::hookMSVCdll_LineTiming, byType},
    {L"hookSTLdll_lineTiming", &MemoryData::hookSTLdll_LineTiming, byType},
    {L"hookSystemdll_lineTiming", &MemoryData::hookSystemdll_LineTiming, byType},
    {FIELD(hookInsertionMethod), byType},
    {FIELD(aggressiveHookingOfReturnInstructions), byType},
    {FIELD(aggressiveHookingOfJMPInstructions), byType},
    {FIELD(aggressiveHookingOfShortBranchInstructions), byType},
    {FIELD(aggressiveHookingOfLongBranchInstructions), byType},
    {FIELD(aggressiveHookingOf234ByteInstructions), byType},
    {FIELD(pessimisticEndAddress), byType},
    {FIELD(pauseOtherThreads), byType},
    {FIELD(dontHookIfCantDisassemble), byType},
    {FIELD(sendDiagnosticAssembly), byType},
    {FIELD(hookClassType), byType},
    {FIELD(hookLineType), byType},
    {FIELD(useCachedInstrumentationDataLines), byType},
    {FIELD(useCachedInstrumentationDataFunctions), byType},
    {FIELD(hookDLLRule), byType},
    {FIELD(FORTRAN95_dontHook_CALLBACKS), byType},
    {FIELD(FORTRAN95_CALLBACK_signature), byType},
    {FIELD(includeInstrumentationTiming), byType},
    {FIELD(dontInstrumentx64ExceptionHandler), byType},
    {FIELD(dontInstrumentx64ExceptionThrower), byType},
    {FIELD(hookControl), byType},
    {FIELD(hookControlExts), byType},
    {FIELD(dontRecurseDirectories), byType},
    {FIELD(hookWin32API), byType},
    {FIELD(timeTransitions), byType},
    {FIELD(timeJIT), byType},
    {FIELD(timeGC), byType},
    {FIELD(dumpClassFilesBeforeInstrumentation), byType},
    {FIELD(extraSafetyChecks), byType},
    {FIELD(feedbackOnConsole), byType},
    {FIELD(inliningControl), intAsDword},
    {FIELD(inlineNames), wholeList},
    {FIELD(cachingControl), byType},
    {FIELD(cacheNames), wholeList},
    {FIELD(ignoreDotNetFramework), byType},
    {FIELD(webRoot), byType},
    {FIELD(dotNetInstrumentationLoggingEnable), byType},
    {FIELD(dotNetInstrumentationOutputDebugString), byType},
    {FIELD(dotNetInstrumentationLogfile), byType},
    {FIELD(UMRdisallowOutOfFunctionJMP), byType},
    {FIELD(UMRdisallowUnCondJMPBeforeBranch), byType},
    {FIELD(languageReturnBehaviour), byType},
    {FIELD(ignoreASMWhenMultipleReturns), byType},
    {FIELD(logInstrumentationBehaviour), byType},
    {FIELD(dbgHelpUsage), byType},
    {FIELD(visualStudioDbgHelp), byType},
    {FIELD(visualStudioVCPath), byType},
    {FIELD(symServerDbgHelp), byType},
    {FIELD(specificDbgHelp), byType},
    {FIELD(visualStudioChosen), intAsDword},
    {FIELD(startupWizardHasRun), byType},
};

struct itemRow {
    const wchar_t* name;
    memoryDataMember member;
    loadSaveItemType typeCode;
};

// describeSettings, after the layers below; the item name is the field name.
const itemRow kItemOrder[] = {
    {FIELD(serviceApplicationName), loadSaveStubString},
    {FIELD(dontHookDelayLoadedDLLs), loadSaveBool},
    {FIELD(hookClassType), loadSaveEnum},
    {FIELD(hookClassTypes), loadSaveStringList},
    {FIELD(hookLineType), loadSaveEnum},
    {FIELD(hookLineTypes), loadSaveStringList},
    {FIELD(hookFileExts), loadSaveStringList},
    {FIELD(hookControl), loadSaveEnum},
    {FIELD(hookControlExts), loadSaveEnum},
    {FIELD(dontRecurseDirectories), loadSaveBool},
    {FIELD(hookWin32API), loadSaveEnum},
    {FIELD(timeTransitions), loadSaveBool},
    {FIELD(timeJIT), loadSaveBool},
    {FIELD(timeGC), loadSaveBool},
    {FIELD(dumpClassFilesBeforeInstrumentation), loadSaveBool},
    {FIELD(extraSafetyChecks), loadSaveBool},
    {FIELD(feedbackOnConsole), loadSaveBool},
    {FIELD(inliningControl), loadSaveInt},
    {FIELD(inlineNames), loadSaveStringList},
    {FIELD(cachingControl), loadSaveEnum},
    {FIELD(cacheNames), loadSaveStringList},
    {FIELD(ignoreDotNetFramework), loadSaveBool},
    {FIELD(webRoot), loadSaveStubString},
    {FIELD(dotNetInstrumentationLoggingEnable), loadSaveBool},
    {FIELD(dotNetInstrumentationOutputDebugString), loadSaveBool},
    {FIELD(dotNetInstrumentationLogfile), loadSaveBool},
    {FIELD(dontHookFiles), loadSaveStringList},
    {FIELD(useMapFilesPolicy), loadSaveEnum},
    {FIELD(mapPaths), loadSaveStringList},
    {FIELD(pdbPaths), loadSaveStringList},
    {FIELD(dllHookStatus), loadSaveDllMap},
    {FIELD(hookDLLRule), loadSaveEnum},
    {FIELD(track3rdPartySource), loadSaveBool},
    {FIELD(trackSource), loadSaveBool},
    {FIELD(trackOtherSource), loadSaveBool},
    {FIELD(useGeneralDLLHooks), loadSaveBool},
    {FIELD(hookMFCdll), loadSaveBool},
    {FIELD(hookMSVCdll), loadSaveBool},
    {FIELD(hookSTLdll), loadSaveBool},
    {FIELD(hookSystemdll), loadSaveBool},
    {FIELD(useGeneralDLLHooks_LineTiming), loadSaveBool},
    {FIELD(hookMFCdll_LineTiming), loadSaveBool},
    {FIELD(hookMSVCdll_LineTiming), loadSaveBool},
    {FIELD(hookSTLdll_LineTiming), loadSaveBool},
    {FIELD(hookSystemdll_LineTiming), loadSaveBool},
    {FIELD(hookInsertionMethod), loadSaveEnum},
    {FIELD(hookMethod), loadSaveEnum},
    {FIELD(pessimisticEndAddress), loadSaveBool},
    {FIELD(pauseOtherThreads), loadSaveBool},
    {FIELD(aggressiveHookingOfReturnInstructions), loadSaveBool},
    {FIELD(aggressiveHookingOfJMPInstructions), loadSaveBool},
    {FIELD(aggressiveHookingOfShortBranchInstructions), loadSaveBool},
    {FIELD(aggressiveHookingOfLongBranchInstructions), loadSaveBool},
    {FIELD(aggressiveHookingOf234ByteInstructions), loadSaveBool},
    {FIELD(sendDiagnosticAssembly), loadSaveBool},
    {FIELD(dontHookIfCantDisassemble), loadSaveBool},
    {FIELD(useCachedInstrumentationDataLines), loadSaveBool},
    {FIELD(useCachedInstrumentationDataFunctions), loadSaveBool},
    {FIELD(UMRdisallowOutOfFunctionJMP), loadSaveBool},
    {FIELD(UMRdisallowUnCondJMPBeforeBranch), loadSaveBool},
    {FIELD(languageReturnBehaviour), loadSaveDword},
    {FIELD(ignoreASMWhenMultipleReturns), loadSaveDword},
    {FIELD(collectScriptCFunctionTimes), loadSaveBool},
    {FIELD(FORTRAN95_dontHook_CALLBACKS), loadSaveBool},
    {FIELD(FORTRAN95_CALLBACK_signature), loadSaveStubString},
    {FIELD(includeInstrumentationTiming), loadSaveBool},
    {FIELD(dontInstrumentx64ExceptionHandler), loadSaveBool},
    {FIELD(dontInstrumentx64ExceptionThrower), loadSaveBool},
    {FIELD(settingsUpdateDateFunctions), loadSaveFileTime},
    {FIELD(settingsUpdateDateLines), loadSaveFileTime},
};

// Then the tracing record, member by member.
struct tracingItemRow {
    const wchar_t* name;
    loadSaveItemType typeCode;
    size_t offset; // in _profilerHookDebugData
};
const tracingItemRow kTracingItemOrder[] = {
    {L"phdd.hookingLogFile", loadSaveWCharBuffer, offsetof(_profilerHookDebugData, hookingLogFile)},
    {L"phdd.disassembleLineHooking", loadSaveInt, offsetof(_profilerHookDebugData, disassembleLineHooking)},
    {L"phdd.trackFunctionCallsEntryExit", loadSaveInt, offsetof(_profilerHookDebugData, trackFunctionCallsEntryExit)},
    {L"phdd.trackFunctionCallsExtra", loadSaveInt, offsetof(_profilerHookDebugData, trackFunctionCallsExtra)},
    {L"phdd.trackFunctionCallParentList", loadSaveInt, offsetof(_profilerHookDebugData, trackFunctionCallParentList)},
    {L"phdd.trackFunctionHooking", loadSaveInt, offsetof(_profilerHookDebugData, trackFunctionHooking)},
    {L"phdd.trackFileLineHooks", loadSaveInt, offsetof(_profilerHookDebugData, trackFileLineHooks)},
    {L"phdd.doHeapValidate", loadSaveInt, offsetof(_profilerHookDebugData, doHeapValidate)},
};

// assign, after the layer below.
const memoryDataMember kCopyOrder[] = {
    &MemoryData::dontHookDelayLoadedDLLs,
    &MemoryData::dllHookStatus,
    &MemoryData::hookClassTypes,
    &MemoryData::hookLineTypes,
    &MemoryData::hookFileExts,
    &MemoryData::dontHookFiles,
    &MemoryData::sourceCodePaths,
    &MemoryData::sourceCode3rdPartyPaths,
    &MemoryData::useMapFilesPolicy,
    &MemoryData::mapPaths,
    &MemoryData::pdbPaths,
    &MemoryData::track3rdPartySource,
    &MemoryData::trackSource,
    &MemoryData::trackOtherSource,
    &MemoryData::useGeneralDLLHooks,
    &MemoryData::hookMFCdll,
    &MemoryData::hookMSVCdll,
    &MemoryData::hookSTLdll,
    &MemoryData::hookSystemdll,
    &MemoryData::useGeneralDLLHooks_LineTiming,
    &MemoryData::hookMFCdll_LineTiming,
    &MemoryData::hookMSVCdll_LineTiming,
    &MemoryData::hookSTLdll_LineTiming,
    &MemoryData::hookSystemdll_LineTiming,
    &MemoryData::hookMethod,
    &MemoryData::hookInsertionMethod,
    &MemoryData::sendDiagnosticAssembly,
    &MemoryData::pauseOtherThreads,
    &MemoryData::dontHookIfCantDisassemble,
    &MemoryData::pessimisticEndAddress,
    &MemoryData::aggressiveHookingOfReturnInstructions,
    &MemoryData::aggressiveHookingOfJMPInstructions,
    &MemoryData::aggressiveHookingOfShortBranchInstructions,
    &MemoryData::aggressiveHookingOfLongBranchInstructions,
    &MemoryData::aggressiveHookingOf234ByteInstructions,
    &MemoryData::UMRdisallowOutOfFunctionJMP,
    &MemoryData::UMRdisallowUnCondJMPBeforeBranch,
    &MemoryData::hookClassType,
    &MemoryData::hookLineType,
    &MemoryData::ignoreASMWhenMultipleReturns,
    &MemoryData::languageReturnBehaviour,
    &MemoryData::hookDLLRule,
    &MemoryData::useCachedInstrumentationDataLines,
    &MemoryData::useCachedInstrumentationDataFunctions,
    &MemoryData::instrumentationSettingsLastTime,
    &MemoryData::FORTRAN95_dontHook_CALLBACKS,
    &MemoryData::FORTRAN95_CALLBACK_signature,
    &MemoryData::includeInstrumentationTiming,
    &MemoryData::dontInstrumentx64ExceptionHandler,
    &MemoryData::dontInstrumentx64ExceptionThrower,
    &MemoryData::settingsUpdateDateFunctions,
    &MemoryData::settingsUpdateDateLines,
    &MemoryData::hookControl,
    &MemoryData::hookControlExts,
    &MemoryData::dontRecurseDirectories,
    &MemoryData::hookWin32API,
    &MemoryData::timeTransitions,
    &MemoryData::timeJIT,
    &MemoryData::timeGC,
    &MemoryData::dumpClassFilesBeforeInstrumentation,
    &MemoryData::extraSafetyChecks,
    &MemoryData::feedbackOnConsole,
    &MemoryData::inliningControl,
    &MemoryData::inlineNames,
    &MemoryData::cachingControl,
    &MemoryData::cacheNames,
    &MemoryData::ignoreDotNetFramework,
    &MemoryData::webRoot,
    &MemoryData::dotNetInstrumentationLoggingEnable,
    &MemoryData::dotNetInstrumentationOutputDebugString,
    &MemoryData::dotNetInstrumentationLogfile,
    &MemoryData::logInstrumentationBehaviour,
    &MemoryData::dbgHelpUsage,
    &MemoryData::visualStudioDbgHelp,
    &MemoryData::visualStudioVCPath,
    &MemoryData::specificDbgHelp,
    &MemoryData::symServerDbgHelp,
    &MemoryData::visualStudioChosen,
    &MemoryData::startupWizardHasRun,
};

struct defaultRow {
    memoryDataMember member;
    long long number;   // flags, numbers, both halves of a FILETIME
    const wchar_t* text; // strings
};

// resetToDefaults, after the layer below. Lists and the DLL map are emptied (their storage
// released). Not reset: serviceApplicationName, webRoot, phdd, the debug help strings,
// visualStudioChosen and startupWizardHasRun.
const defaultRow kResetOrder[] = {
    {&MemoryData::logInstrumentationBehaviour, 0, nullptr},
    {&MemoryData::dbgHelpUsage, 1, nullptr},
    {&MemoryData::dontHookDelayLoadedDLLs, 1, nullptr},
    {&MemoryData::dllHookStatus, 0, nullptr},
    {&MemoryData::hookClassTypes, 0, nullptr},
    {&MemoryData::hookLineTypes, 0, nullptr},
    {&MemoryData::hookFileExts, 0, nullptr},
    {&MemoryData::dontHookFiles, 0, nullptr},
    {&MemoryData::sourceCodePaths, 0, nullptr},
    {&MemoryData::sourceCode3rdPartyPaths, 0, nullptr},
    {&MemoryData::useMapFilesPolicy, 0, nullptr},
    {&MemoryData::mapPaths, 0, nullptr},
    {&MemoryData::pdbPaths, 0, nullptr},
    {&MemoryData::hookClassType, MemoryData::listModeOff, nullptr},
    {&MemoryData::hookLineType, MemoryData::listModeOff, nullptr},
    {&MemoryData::hookControlExts, MemoryData::listModeOff, nullptr},
    {&MemoryData::hookControl, MemoryData::listModeOff, nullptr},
    {&MemoryData::dontRecurseDirectories, 0, nullptr},
    {&MemoryData::hookDLLRule, MemoryData::hookAllDlls, nullptr},
    {&MemoryData::hookWin32API, 4, nullptr},
    {&MemoryData::track3rdPartySource, 1, nullptr},
    {&MemoryData::trackSource, 1, nullptr},
    {&MemoryData::trackOtherSource, 1, nullptr},
    {&MemoryData::useGeneralDLLHooks, 1, nullptr},
    {&MemoryData::hookMFCdll, 0, nullptr},
    {&MemoryData::hookMSVCdll, 0, nullptr},
    {&MemoryData::hookSTLdll, 0, nullptr},
    {&MemoryData::hookSystemdll, 0, nullptr},
    {&MemoryData::useGeneralDLLHooks_LineTiming, 1, nullptr},
    {&MemoryData::hookMFCdll_LineTiming, 0, nullptr},
    {&MemoryData::hookMSVCdll_LineTiming, 0, nullptr},
    {&MemoryData::hookSTLdll_LineTiming, 0, nullptr},
    {&MemoryData::hookSystemdll_LineTiming, 0, nullptr},
    {&MemoryData::hookInsertionMethod, 2, nullptr},
    {&MemoryData::hookMethod, 3, nullptr},
    {&MemoryData::sendDiagnosticAssembly, 1, nullptr},
    {&MemoryData::pauseOtherThreads, 0, nullptr},
    {&MemoryData::dontHookIfCantDisassemble, 1, nullptr},
    {&MemoryData::pessimisticEndAddress, 1, nullptr},
    {&MemoryData::aggressiveHookingOfReturnInstructions, 1, nullptr},
    {&MemoryData::aggressiveHookingOfJMPInstructions, 1, nullptr},
    {&MemoryData::aggressiveHookingOfShortBranchInstructions, 1, nullptr},
    {&MemoryData::aggressiveHookingOfLongBranchInstructions, 1, nullptr},
    {&MemoryData::aggressiveHookingOf234ByteInstructions, 1, nullptr},
    {&MemoryData::UMRdisallowOutOfFunctionJMP, 1, nullptr},
    {&MemoryData::UMRdisallowUnCondJMPBeforeBranch, 1, nullptr},
    {&MemoryData::ignoreASMWhenMultipleReturns, 1, nullptr},
    {&MemoryData::languageReturnBehaviour, 0, nullptr},
    {&MemoryData::dontInstrumentx64ExceptionHandler, 0, nullptr},
    {&MemoryData::dontInstrumentx64ExceptionThrower, 0, nullptr},
    {&MemoryData::useCachedInstrumentationDataLines, 1, nullptr},
    {&MemoryData::useCachedInstrumentationDataFunctions, 1, nullptr},
    {&MemoryData::instrumentationSettingsLastTime, 0xFFFFFFFF, nullptr},
    {&MemoryData::collectScriptCFunctionTimes, 0, nullptr},
    {&MemoryData::FORTRAN95_dontHook_CALLBACKS, 1, nullptr},
    {&MemoryData::includeInstrumentationTiming, 1, nullptr},
    {&MemoryData::settingsUpdateDateFunctions, 0, nullptr},
    {&MemoryData::settingsUpdateDateLines, 0, nullptr},
    {&MemoryData::timeTransitions, 0, nullptr},
    {&MemoryData::timeJIT, 0, nullptr},
    {&MemoryData::timeGC, 1, nullptr},
    {&MemoryData::dumpClassFilesBeforeInstrumentation, 0, nullptr},
    {&MemoryData::extraSafetyChecks, 1, nullptr},
    {&MemoryData::feedbackOnConsole, 1, nullptr},
    {&MemoryData::inliningControl, 6, nullptr},
    {&MemoryData::cachingControl, 6, nullptr},
    {&MemoryData::ignoreDotNetFramework, 1, nullptr},
    {&MemoryData::dotNetInstrumentationLoggingEnable, 0, nullptr},
    {&MemoryData::dotNetInstrumentationOutputDebugString, 0, nullptr},
    {&MemoryData::dotNetInstrumentationLogfile, 0, nullptr},
    {&MemoryData::FORTRAN95_CALLBACK_signature, 0, L"CALLBACK"},
    {&MemoryData::inlineNames, 0, nullptr},
    {&MemoryData::cacheNames, 0, nullptr},
};

#undef FIELD

// Each load appends to some lists; none grows past the number of entries that a rewrite
// deletes first, or old entries would come back after the next save.
void keepAtMostMaxItems(CPersistStubStringArray& list)
{
    const unsigned int most = readWriteSettings::getMaxArrayItems();
    while (list.GetCount() > most) {
        const unsigned int last = list.GetCount() - 1;
        delete list.GetAt(last);
        list.RemoveAt(last);
    }
}

void loadValue(readWriteSettings& reader, MemoryData& settings, const valueRow& row)
{
    const memoryDataMember& m = row.member;
    switch (m.type) {
    case M::flagMember: {
        char stored = 0;
        if (reader.readChar(row.name, stored))
            settings.*m.flag = stored != 0;
        break;
    }
    case M::dwordMember:
        reader.readDword(row.name, settings.*m.dword);
        break;
    case M::intMember:
        if (row.way == intAsDword) {
            DWORD stored = 0;
            if (reader.readDword(row.name, stored))
                settings.*m.integer = static_cast<int>(stored);
        } else {
            reader.readInt(row.name, settings.*m.integer);
        }
        break;
    case M::textMember:
        reader.readStubString(row.name, settings.*m.text);
        break;
    case M::listMember:
        if (row.way == replaceList)
            (settings.*m.list).removeAllStrings();
        reader.readStringArray(settings.*m.list, row.name);
        keepAtMostMaxItems(settings.*m.list);
        break;
    case M::dllMapMember:
        reader.readDllMap(settings.*m.dllMap);
        break;
    case M::fileTimeMember: {
        FILETIME& time = settings.*m.fileTime;
        reader.readDword(row.name, row.way == lowHalf ? time.dwLowDateTime : time.dwHighDateTime);
        break;
    }
    case M::tracingRecordMember:
        readProfilerHookDebugData(settings.*m.tracingRecord, reader);
        break;
    }
}

// The write's result, or true for a list (whose delete and write are not counted).
bool saveValue(const wchar_t* log, readWriteSettings& writer, const MemoryData& settings, const valueRow& row)
{
    const memoryDataMember& m = row.member;
    switch (m.type) {
    case M::flagMember:
        return writer.writeChar(log, row.name, static_cast<char>(settings.*m.flag ? 1 : 0));
    case M::dwordMember:
        return writer.writeDword(log, row.name, settings.*m.dword);
    case M::intMember:
        if (row.way == intAsDword)
            return writer.writeDword(log, row.name, static_cast<DWORD>(settings.*m.integer));
        return writer.writeInt(log, row.name, settings.*m.integer);
    case M::textMember:
        return writer.writeStubString(log, row.name, settings.*m.text);
    case M::listMember:
        writer.deleteStringArrayValues(row.name, readWriteSettings::getMaxArrayItems());
        writer.writeStringArray(log, settings.*m.list, row.name);
        return true;
    case M::dllMapMember:
    case M::fileTimeMember:
    case M::tracingRecordMember:
        break; // not saved through this table
    }
    return true;
}

void copyDllMap(MemoryData::dllStatusMap& to, const MemoryData::dllStatusMap& from)
{
    to.RemoveAll();
    HASHMAP_POSITION position = from.GetStartPosition();
    while (position != nullptr) {
        const stubString* name = nullptr;
        const unsigned int* status = nullptr;
        from.GetNextAssoc(position, name, status);
        to.SetAt(name->c_str(), *status);
    }
}

void copyValue(MemoryData& to, const MemoryData& from, const memoryDataMember& m)
{
    switch (m.type) {
    case M::flagMember:
        to.*m.flag = from.*m.flag;
        break;
    case M::dwordMember:
        to.*m.dword = from.*m.dword;
        break;
    case M::intMember:
        to.*m.integer = from.*m.integer;
        break;
    case M::textMember:
        to.*m.text = from.*m.text;
        break;
    case M::listMember:
        (to.*m.list).copyStrings(from.*m.list);
        break;
    case M::dllMapMember:
        copyDllMap(to.*m.dllMap, from.*m.dllMap);
        break;
    case M::fileTimeMember:
        to.*m.fileTime = from.*m.fileTime;
        break;
    case M::tracingRecordMember:
        to.*m.tracingRecord = from.*m.tracingRecord;
        break;
    }
}

void resetValue(MemoryData& settings, const defaultRow& row)
{
    const memoryDataMember& m = row.member;
    switch (m.type) {
    case M::flagMember:
        settings.*m.flag = row.number != 0;
        break;
    case M::dwordMember:
        settings.*m.dword = static_cast<DWORD>(row.number);
        break;
    case M::intMember:
        settings.*m.integer = static_cast<int>(row.number);
        break;
    case M::textMember:
        settings.*m.text = row.text;
        break;
    case M::listMember:
        (settings.*m.list).removeAllStrings();
        break;
    case M::dllMapMember:
        (settings.*m.dllMap).RemoveAll();
        break;
    case M::fileTimeMember:
        (settings.*m.fileTime).dwLowDateTime = static_cast<DWORD>(row.number);
        (settings.*m.fileTime).dwHighDateTime = static_cast<DWORD>(row.number);
        break;
    case M::tracingRecordMember:
        (settings.*m.tracingRecord).reset();
        break;
    }
}

} // namespace

MemoryData::MemoryData(BOOL discoverDebugHelp) : SettingDataPerformance(true)
{
    (void)discoverDebugHelp; // the debug help library choice joins this layer later
    logInstrumentationBehaviour = false;
    dbgHelpUsage = 1;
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

void MemoryData::resetToDefaults(BOOL themeColours, BOOL hookDllLists, BOOL symbolSettings)
{
    SettingDataPerformance::resetToDefaults(themeColours != FALSE, hookDllLists != FALSE, symbolSettings != FALSE);
    for (const auto& row : kResetOrder)
        resetValue(*this, row);
}

void MemoryData::assign(const MemoryData& other)
{
    SettingDataPerformance::assign(other);
    if (&other == this)
        return;
    for (const auto& member : kCopyOrder)
        copyValue(*this, other, member);
    collectScriptCFunctionTimes = false;
}

BOOL MemoryData::loadSettings(readWriteSettings& reader)
{
    const BOOL result = SettingDataPerformance::loadSettings(reader);
    for (const auto& row : kLoadOrder)
        loadValue(reader, *this, row);
    return result;
}

BOOL MemoryData::saveSettings(const wchar_t* log, readWriteSettings& writer)
{
    bool ok = SettingDataPerformance::saveSettings(log, writer) != FALSE;
    for (const auto& row : kSaveOrder)
        ok = saveValue(log, writer, *this, row) && ok;
    return ok ? TRUE : FALSE;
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
    bool added = SettingDataPerformance::describeSettings(set) != FALSE;
    for (const auto& row : kItemOrder)
        added = addItem(set, row.typeCode, row.name, row.member.in(*this));
    for (const auto& row : kTracingItemOrder)
        added = addItem(set, row.typeCode, row.name, reinterpret_cast<BYTE*>(&phdd) + row.offset);
    return added ? TRUE : FALSE;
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
