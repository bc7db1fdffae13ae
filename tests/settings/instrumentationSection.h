#pragma once
// The instrumentation layer's archive section for tests, written independently of the code
// under test: two sets of values for every item (a file's and an object's, both away from the
// defaults and from each other), the section built byte by byte for any version, the items as
// texts, and the whole object as texts (to show that a load left nothing of a file behind).
#include "settings/MemoryData.h"

#include "archiveBytes.h"
#include "settingDataFields.h"

#include <string>
#include <vector>

namespace vxtest {

inline std::vector<std::wstring> texts(const CPersistStubStringArray& list)
{
    std::vector<std::wstring> result;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        result.push_back(list.GetAt(i) ? list.GetAt(i)->c_str() : L"<null>");
    return result;
}

inline void setList(CPersistStubStringArray& list, const std::vector<std::wstring>& entries)
{
    list.removeAllStrings();
    for (const std::wstring& entry : entries)
        list.addString(entry.c_str());
}

// Every item of the section, and some values of the layers below that their sections hold and
// a failed load's reset leaves alone, away from the defaults. `variant` 0 gives a file's values,
// 1 an object's before it loads one; the two differ in every item.
inline void setSectionValues(MemoryData& s, int variant)
{
    const bool a = variant == 0; // a flag that differs between the variants
    const DWORD n = variant == 0 ? 10 : 20;
    const std::wstring tag = variant == 0 ? L"file" : L"object";
    // The layers below (their sections; left alone by resetToDefaults(0, 0, 1)).
    s.hostName = (tag + L"Host").c_str();
    s.ipAddress = 0x0A000001 + n;
    s.portNumber = static_cast<WORD>(1000 + n);
    s.sourceColour = 0x00102030 + n;
    s.selectedColour = 0x00405060 + n;
    setList(s.uiGlobalHookDLLs, {tag + L"Hook.dll"});
    s.uiGlobalHookDisallow.RemoveAll();
    s.uiGlobalHookDisallow.Add(n);
    s.unvisitedColour = 0x00708090 + n;
    // This layer's section, in its order.
    s.dontHookDelayLoadedDLLs = !a;
    setList(s.hookClassTypes, {tag + L"::Class", L"ns::"});
    setList(s.hookLineTypes, {tag + L"Line", L"Line::*", L""});
    setList(s.hookFileExts, {L"cpp", tag});
    setList(s.dontHookFiles, {L"c:\\" + tag + L"\\", L"gen.h"});
    setList(s.sourceCodePaths, {L"c:\\src\\" + tag});
    setList(s.sourceCode3rdPartyPaths, {L"c:\\3rd\\" + tag, L"d:\\3rd"});
    s.useMapFilesPolicy = n + 1;
    setList(s.mapPaths, {L"c:\\maps\\" + tag});
    setList(s.pdbPaths, {L"c:\\pdb1\\" + tag, L"c:\\pdb2"});
    s.track3rdPartySource = !a;
    s.trackSource = a;
    s.trackOtherSource = !a;
    s.useGeneralDLLHooks = a;
    s.hookMFCdll = !a;
    s.hookMSVCdll = a;
    s.hookSTLdll = !a;
    s.hookSystemdll = a;
    s.useGeneralDLLHooks_LineTiming = !a;
    s.hookMFCdll_LineTiming = a;
    s.hookMSVCdll_LineTiming = !a;
    s.hookSTLdll_LineTiming = a;
    s.hookSystemdll_LineTiming = !a;
    s.hookMethod = n + 2;
    s.hookInsertionMethod = n + 3;
    s.aggressiveHookingOfReturnInstructions = !a;
    s.aggressiveHookingOfJMPInstructions = a;
    s.aggressiveHookingOfShortBranchInstructions = !a;
    s.aggressiveHookingOfLongBranchInstructions = a;
    s.aggressiveHookingOf234ByteInstructions = !a;
    s.pessimisticEndAddress = a;
    s.sendDiagnosticAssembly = !a;
    s.pauseOtherThreads = a;
    s.dontHookIfCantDisassemble = !a;
    s.hookClassType = n + 4;
    s.hookLineType = n + 5;
    s.UMRdisallowOutOfFunctionJMP = a;
    s.UMRdisallowUnCondJMPBeforeBranch = !a;
    s.languageReturnBehaviour = 0x12340000 + n;
    s.ignoreASMWhenMultipleReturns = n + 6;
    s.collectScriptCFunctionTimes = !a;
    s.hookControl = n + 7;
    s.hookControlExts = n + 8;
    s.dontRecurseDirectories = !a;
    s.hookWin32API = n + 9;
    s.timeTransitions = a;
    s.timeJIT = !a;
    s.timeGC = a;
    s.dumpClassFilesBeforeInstrumentation = !a;
    s.extraSafetyChecks = a;
    s.feedbackOnConsole = !a;
    s.inliningControl = -static_cast<int>(n);
    setList(s.inlineNames, {tag + L"Inline"});
    s.cachingControl = n + 11;
    setList(s.cacheNames, {tag + L"Cache", L"c2"});
    s.ignoreDotNetFramework = a;
    s.webRoot = (L"c:\\inetpub\\" + tag).c_str();
    s.dotNetInstrumentationLoggingEnable = !a;
    s.dotNetInstrumentationOutputDebugString = a;
    s.dotNetInstrumentationLogfile = !a;
    s.useCachedInstrumentationDataLines = a;
    s.useCachedInstrumentationDataFunctions = !a;
    s.FORTRAN95_dontHook_CALLBACKS = a;
    s.FORTRAN95_CALLBACK_signature = (tag + L"CALL").c_str();
    s.includeInstrumentationTiming = !a;
    s.dontInstrumentx64ExceptionHandler = a;
    s.dontInstrumentx64ExceptionThrower = !a;
    s.hookDLLRule = n + 12;
    s.serviceApplicationName = (tag + L"Service.exe").c_str();
    s.logInstrumentationBehaviour = !a;
    s.dbgHelpUsage = n + 13;
    s.visualStudioDbgHelp = (L"c:\\vs\\" + tag + L"\\dbghelp.dll").c_str();
    s.visualStudioVCPath = (L"c:\\vs\\" + tag + L"\\vc").c_str();
    s.specificDbgHelp = (L"c:\\own\\" + tag + L"\\dbghelp.dll").c_str();
    s.symServerDbgHelp = (L"c:\\sym\\" + tag + L"\\dbghelp.dll").c_str();
    s.visualStudioChosen = static_cast<int>(n + 14);
    s.startupWizardHasRun = static_cast<int>(n + 15);
}

#define VX_ITEM(field) r.add(#field, s.field)

// The 77 items after the version, in the section's order.
inline fieldTexts sectionItems(const MemoryData& s)
{
    fieldRenderer r;
    VX_ITEM(dontHookDelayLoadedDLLs);
    VX_ITEM(hookClassTypes);
    VX_ITEM(hookLineTypes);
    VX_ITEM(hookFileExts);
    VX_ITEM(dontHookFiles);
    VX_ITEM(sourceCodePaths);
    VX_ITEM(sourceCode3rdPartyPaths);
    VX_ITEM(useMapFilesPolicy);
    VX_ITEM(mapPaths);
    VX_ITEM(pdbPaths);
    VX_ITEM(track3rdPartySource);
    VX_ITEM(trackSource);
    VX_ITEM(trackOtherSource);
    VX_ITEM(useGeneralDLLHooks);
    VX_ITEM(hookMFCdll);
    VX_ITEM(hookMSVCdll);
    VX_ITEM(hookSTLdll);
    VX_ITEM(hookSystemdll);
    VX_ITEM(useGeneralDLLHooks_LineTiming);
    VX_ITEM(hookMFCdll_LineTiming);
    VX_ITEM(hookMSVCdll_LineTiming);
    VX_ITEM(hookSTLdll_LineTiming);
    VX_ITEM(hookSystemdll_LineTiming);
    VX_ITEM(hookMethod);
    VX_ITEM(hookInsertionMethod);
    VX_ITEM(aggressiveHookingOfReturnInstructions);
    VX_ITEM(aggressiveHookingOfJMPInstructions);
    VX_ITEM(aggressiveHookingOfShortBranchInstructions);
    VX_ITEM(aggressiveHookingOfLongBranchInstructions);
    VX_ITEM(aggressiveHookingOf234ByteInstructions);
    VX_ITEM(pessimisticEndAddress);
    VX_ITEM(sendDiagnosticAssembly);
    VX_ITEM(pauseOtherThreads);
    VX_ITEM(dontHookIfCantDisassemble);
    VX_ITEM(hookClassType);
    VX_ITEM(hookLineType);
    VX_ITEM(UMRdisallowOutOfFunctionJMP);
    VX_ITEM(UMRdisallowUnCondJMPBeforeBranch);
    VX_ITEM(languageReturnBehaviour);
    VX_ITEM(ignoreASMWhenMultipleReturns);
    VX_ITEM(collectScriptCFunctionTimes);
    VX_ITEM(hookControl);
    VX_ITEM(hookControlExts);
    VX_ITEM(dontRecurseDirectories);
    VX_ITEM(hookWin32API);
    VX_ITEM(timeTransitions);
    VX_ITEM(timeJIT);
    VX_ITEM(timeGC);
    VX_ITEM(dumpClassFilesBeforeInstrumentation);
    VX_ITEM(extraSafetyChecks);
    VX_ITEM(feedbackOnConsole);
    VX_ITEM(inliningControl);
    VX_ITEM(inlineNames);
    VX_ITEM(cachingControl);
    VX_ITEM(cacheNames);
    VX_ITEM(ignoreDotNetFramework);
    VX_ITEM(webRoot);
    VX_ITEM(dotNetInstrumentationLoggingEnable);
    VX_ITEM(dotNetInstrumentationOutputDebugString);
    VX_ITEM(dotNetInstrumentationLogfile);
    VX_ITEM(useCachedInstrumentationDataLines);
    VX_ITEM(useCachedInstrumentationDataFunctions);
    VX_ITEM(FORTRAN95_dontHook_CALLBACKS);
    VX_ITEM(FORTRAN95_CALLBACK_signature);
    VX_ITEM(includeInstrumentationTiming);
    VX_ITEM(dontInstrumentx64ExceptionHandler);
    VX_ITEM(dontInstrumentx64ExceptionThrower);
    VX_ITEM(hookDLLRule);
    VX_ITEM(serviceApplicationName);
    VX_ITEM(logInstrumentationBehaviour);
    VX_ITEM(dbgHelpUsage);
    VX_ITEM(visualStudioDbgHelp);
    VX_ITEM(visualStudioVCPath);
    VX_ITEM(specificDbgHelp);
    VX_ITEM(symServerDbgHelp);
    VX_ITEM(visualStudioChosen);
    VX_ITEM(startupWizardHasRun);
    return r.out;
}

// Every field of the object: the SettingData fields, the typed items of every layer, and the
// fields of the upper layers that no item describes.
inline fieldTexts wholeObject(MemoryData& s)
{
    fieldTexts all = everyField(s);
    stubString items;
    s.saveToItemText(items);
    const std::wstring text = items.c_str();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        all.emplace_back("item", text.substr(start, end - start));
        start = end + 2;
    }
    fieldRenderer r;
    VX_ITEM(unvisitedColour);
    VX_ITEM(visitedColour);
    VX_ITEM(visitedAllColour);
    VX_ITEM(UnhookedColour);
    VX_ITEM(resultsUnvisitedColour);
    VX_ITEM(resultsVisitedColour);
    VX_ITEM(resultsVisitedAllColour);
    VX_ITEM(hookMethod);
    VX_ITEM(instrumentationSettingsLastTime);
    VX_ITEM(logInstrumentationBehaviour);
    VX_ITEM(dbgHelpUsage);
    VX_ITEM(visualStudioDbgHelp);
    VX_ITEM(visualStudioVCPath);
    VX_ITEM(specificDbgHelp);
    VX_ITEM(symServerDbgHelp);
    VX_ITEM(visualStudioChosen);
    VX_ITEM(startupWizardHasRun);
    all.insert(all.end(), r.out.begin(), r.out.end());
    return all;
}

#undef VX_ITEM

// The section of `version` with the values of `v`, element by element in the order of the
// section's version table. Below version 23 `oneMode` is the DWORD that stands for hookControl
// and hookControlExts; in version 18 `win32Byte` is the byte that stands for hookWin32API.
inline std::string handMadeSection(DWORD version, const MemoryData& v, DWORD oneMode = 0, unsigned int win32Byte = 0)
{
    archiveBytes b;
    b.dword(version);
    b.flag(v.dontHookDelayLoadedDLLs);
    b.stringList(texts(v.hookClassTypes));
    if (version >= 8)
        b.stringList(texts(v.hookLineTypes));
    b.stringList(texts(v.hookFileExts));
    b.stringList(texts(v.dontHookFiles));
    b.stringList(texts(v.sourceCodePaths));
    b.stringList(texts(v.sourceCode3rdPartyPaths));
    if (version >= 22)
        b.dword(v.useMapFilesPolicy);
    b.stringList(texts(v.mapPaths));
    b.stringList(texts(v.pdbPaths));
    b.flag(v.track3rdPartySource).flag(v.trackSource).flag(v.trackOtherSource);
    b.flag(v.useGeneralDLLHooks).flag(v.hookMFCdll).flag(v.hookMSVCdll).flag(v.hookSTLdll).flag(v.hookSystemdll);
    b.flag(v.useGeneralDLLHooks_LineTiming).flag(v.hookMFCdll_LineTiming).flag(v.hookMSVCdll_LineTiming);
    b.flag(v.hookSTLdll_LineTiming).flag(v.hookSystemdll_LineTiming);
    b.dword(v.hookMethod);
    b.dword(v.hookInsertionMethod);
    b.flag(v.aggressiveHookingOfReturnInstructions).flag(v.aggressiveHookingOfJMPInstructions);
    b.flag(v.aggressiveHookingOfShortBranchInstructions).flag(v.aggressiveHookingOfLongBranchInstructions);
    b.flag(v.aggressiveHookingOf234ByteInstructions);
    b.flag(v.pessimisticEndAddress).flag(v.sendDiagnosticAssembly).flag(v.pauseOtherThreads);
    b.flag(v.dontHookIfCantDisassemble);
    b.dword(v.hookClassType);
    if (version >= 8)
        b.dword(v.hookLineType);
    b.flag(v.UMRdisallowOutOfFunctionJMP).flag(v.UMRdisallowUnCondJMPBeforeBranch);
    if (version >= 20)
        b.dword(v.languageReturnBehaviour);
    if (version >= 21)
        b.dword(v.ignoreASMWhenMultipleReturns);
    b.flag(v.collectScriptCFunctionTimes);
    if (version >= 23)
        b.dword(v.hookControl).dword(v.hookControlExts);
    else
        b.dword(oneMode);
    if (version >= 17)
        b.flag(v.dontRecurseDirectories);
    if (version >= 19)
        b.dword(v.hookWin32API);
    else if (version == 18)
        b.byte(win32Byte);
    if (version >= 6) {
        b.flag(v.timeTransitions).flag(v.timeJIT).flag(v.timeGC).flag(v.dumpClassFilesBeforeInstrumentation);
        b.flag(v.extraSafetyChecks).flag(v.feedbackOnConsole);
        b.dword(static_cast<std::uint32_t>(v.inliningControl));
        b.stringList(texts(v.inlineNames));
        b.dword(v.cachingControl);
        b.stringList(texts(v.cacheNames));
        b.flag(v.ignoreDotNetFramework);
        b.string(v.webRoot.c_str());
        b.flag(v.dotNetInstrumentationLoggingEnable).flag(v.dotNetInstrumentationOutputDebugString);
        b.flag(v.dotNetInstrumentationLogfile);
    }
    b.flag(v.useCachedInstrumentationDataLines).flag(v.useCachedInstrumentationDataFunctions);
    b.flag(v.FORTRAN95_dontHook_CALLBACKS);
    b.string(v.FORTRAN95_CALLBACK_signature.c_str());
    b.flag(v.includeInstrumentationTiming);
    if (version >= 4)
        b.flag(v.dontInstrumentx64ExceptionHandler).flag(v.dontInstrumentx64ExceptionThrower);
    b.dword(v.hookDLLRule);
    if (version >= 3)
        b.string(v.serviceApplicationName.c_str());
    if (version >= 16)
        b.flag(v.logInstrumentationBehaviour);
    if (version >= 2) {
        b.dword(v.dbgHelpUsage);
        b.string(v.visualStudioDbgHelp.c_str());
        if (version >= 9)
            b.string(v.visualStudioVCPath.c_str());
        b.string(v.specificDbgHelp.c_str());
        b.string(v.symServerDbgHelp.c_str());
        b.dword(static_cast<std::uint32_t>(v.visualStudioChosen));
    }
    if (version >= 7)
        b.dword(static_cast<std::uint32_t>(v.startupWizardHasRun));
    return b.bytes();
}

} // namespace vxtest
