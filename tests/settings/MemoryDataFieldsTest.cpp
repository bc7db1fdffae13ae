// MemoryData's own fields: defaults, reset, copy, load and save through both back-ends, the
// list writers, the typed items and item files, the list editing operations.
#include "settings/MemoryData.h"

#include "settings/recordingSettings.h"
#include "settings/settingDataItems.h"
#include "storage/loadSaveDataType.h"
#include "storage/memoryBuffer.h"
#include "storage/readWriteSettingsToFile.h"
#include "storage/readWriteSettingsToRegistry.h"
#include "settings/settingDataFields.h"
#include "support/ProductFolderSandbox.h"
#include "support/RegistryCallCounter.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using vxtest::queryRawValue;

namespace {

const wchar_t kProductPath[] = L"Software\\Tarnwell\\Velotracex64";

std::vector<std::wstring> texts(const CPersistStubStringArray& list)
{
    std::vector<std::wstring> result;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        result.push_back(list.GetAt(i) ? list.GetAt(i)->c_str() : L"<null>");
    return result;
}

std::vector<std::wstring> sorted(std::vector<std::wstring> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

void fill(CPersistStubStringArray& list, std::initializer_list<const wchar_t*> entries)
{
    list.removeAllStrings();
    for (const wchar_t* entry : entries)
        list.addString(entry);
}

std::vector<std::pair<std::wstring, unsigned int>> entries(const MemoryData::dllStatusMap& map)
{
    std::vector<std::pair<std::wstring, unsigned int>> result;
    for (HASHMAP_POSITION position = map.GetStartPosition(); position != nullptr;) {
        stubString name;
        unsigned int status = 0;
        map.GetNextAssoc(position, name, status);
        result.emplace_back(name.c_str(), status);
    }
    std::sort(result.begin(), result.end());
    return result;
}

bool sameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Every field of this layer away from its default (and every list filled).
void setEveryField(MemoryData& s)
{
    s.serviceApplicationName = L"svcHost.exe";
    s.dontHookDelayLoadedDLLs = false;
    s.hookClassType = 1;
    fill(s.hookClassTypes, {L"Shape::*", L"ns::"});
    s.hookLineType = 2;
    fill(s.hookLineTypes, {L"draw", L"Line::*", L"x"});
    s.hookControlExts = 1;
    fill(s.hookFileExts, {L"cpp", L"*.g.cs"});
    s.hookControl = 2;
    s.dontRecurseDirectories = true;
    fill(s.dontHookFiles, {L"c:\\src\\", L"gen.h"});
    fill(s.sourceCodePaths, {L"c:\\src", L"d:\\src"});
    fill(s.sourceCode3rdPartyPaths, {L"c:\\3rd"});
    s.useMapFilesPolicy = 3;
    fill(s.mapPaths, {L"c:\\maps"});
    fill(s.pdbPaths, {L"c:\\pdb1", L"c:\\pdb2"});
    s.dllHookStatus.SetAt(L"c:\\app\\x.dll", 5);
    s.dllHookStatus.SetAt(L"*\\sys\\*", 0);
    s.hookDLLRule = 1;
    s.hookWin32API = 9;
    s.track3rdPartySource = false;
    s.trackSource = false;
    s.trackOtherSource = false;
    s.useGeneralDLLHooks = false;
    s.hookMFCdll = true;
    s.hookMSVCdll = true;
    s.hookSTLdll = true;
    s.hookSystemdll = true;
    s.useGeneralDLLHooks_LineTiming = false;
    s.hookMFCdll_LineTiming = true;
    s.hookMSVCdll_LineTiming = true;
    s.hookSTLdll_LineTiming = true;
    s.hookSystemdll_LineTiming = true;
    s.hookInsertionMethod = 7;
    s.hookMethod = 8;
    s.sendDiagnosticAssembly = false;
    s.pauseOtherThreads = true;
    s.dontHookIfCantDisassemble = false;
    s.pessimisticEndAddress = false;
    s.aggressiveHookingOfReturnInstructions = false;
    s.aggressiveHookingOfJMPInstructions = false;
    s.aggressiveHookingOfShortBranchInstructions = false;
    s.aggressiveHookingOfLongBranchInstructions = false;
    s.aggressiveHookingOf234ByteInstructions = false;
    s.UMRdisallowOutOfFunctionJMP = false;
    s.UMRdisallowUnCondJMPBeforeBranch = false;
    s.ignoreASMWhenMultipleReturns = 0x11;
    s.languageReturnBehaviour = 0x12345678;
    s.dontInstrumentx64ExceptionHandler = true;
    s.dontInstrumentx64ExceptionThrower = true;
    s.useCachedInstrumentationDataLines = false;
    s.useCachedInstrumentationDataFunctions = false;
    s.instrumentationSettingsLastTime = 0x55;
    s.logInstrumentationBehaviour = true;
    s.collectScriptCFunctionTimes = true;
    s.FORTRAN95_dontHook_CALLBACKS = false;
    s.FORTRAN95_CALLBACK_signature = L"STDCALL";
    s.includeInstrumentationTiming = false;
    s.settingsUpdateDateFunctions = {0x01020304, 0x05060708};
    s.settingsUpdateDateLines = {0x0A0B0C0D, 0x0E0F1011};
    wcscpy(s.phdd.hookingLogFile, L"c:\\hook.log");
    s.phdd.trackFunctionHooking = 1;
    s.phdd.doHeapValidate = 1;
    s.dbgHelpUsage = 2;
    s.visualStudioDbgHelp = L"c:\\vs\\dbghelp.dll";
    s.visualStudioVCPath = L"c:\\vs\\vc";
    s.specificDbgHelp = L"c:\\own\\dbghelp.dll";
    s.symServerDbgHelp = L"c:\\sym\\dbghelp.dll";
    s.visualStudioChosen = 3;
    s.startupWizardHasRun = 1;
    s.timeTransitions = true;
    s.timeJIT = true;
    s.timeGC = false;
    s.dumpClassFilesBeforeInstrumentation = true;
    s.extraSafetyChecks = false;
    s.feedbackOnConsole = false;
    s.inliningControl = -2;
    fill(s.inlineNames, {L"inl1", L"inl2"});
    s.cachingControl = 12;
    fill(s.cacheNames, {L"cache1"});
    s.ignoreDotNetFramework = false;
    s.webRoot = L"c:\\inetpub";
    s.dotNetInstrumentationLoggingEnable = true;
    s.dotNetInstrumentationOutputDebugString = true;
    s.dotNetInstrumentationLogfile = true;
}

// The fields that load and save carry (through saveSettings and the list writers), compared.
void expectSavedFieldsEqual(const MemoryData& want, const MemoryData& got, bool listsInOrder)
{
    auto list = [&](const CPersistStubStringArray& a, const CPersistStubStringArray& b) {
        return listsInOrder ? texts(a) == texts(b) : sorted(texts(a)) == sorted(texts(b));
    };
#define SAME(f) EXPECT_EQ(want.f, got.f) << #f
#define SAME_LIST(f) EXPECT_TRUE(list(want.f, got.f)) << #f
    SAME(dontHookDelayLoadedDLLs);
    SAME(hookClassType);
    SAME_LIST(hookClassTypes);
    SAME(hookLineType);
    SAME_LIST(hookLineTypes);
    SAME(hookControlExts);
    SAME_LIST(hookFileExts);
    SAME(hookControl);
    SAME(dontRecurseDirectories);
    SAME_LIST(dontHookFiles);
    SAME_LIST(sourceCodePaths);
    SAME_LIST(sourceCode3rdPartyPaths);
    SAME(useMapFilesPolicy);
    SAME_LIST(mapPaths);
    SAME_LIST(pdbPaths);
    SAME(hookDLLRule);
    SAME(hookWin32API);
    SAME(track3rdPartySource);
    SAME(trackSource);
    SAME(trackOtherSource);
    SAME(useGeneralDLLHooks);
    SAME(hookMFCdll);
    SAME(hookMSVCdll);
    SAME(hookSTLdll);
    SAME(hookSystemdll);
    SAME(useGeneralDLLHooks_LineTiming);
    SAME(hookMFCdll_LineTiming);
    SAME(hookMSVCdll_LineTiming);
    SAME(hookSTLdll_LineTiming);
    SAME(hookSystemdll_LineTiming);
    SAME(hookInsertionMethod);
    SAME(sendDiagnosticAssembly);
    SAME(pauseOtherThreads);
    SAME(dontHookIfCantDisassemble);
    SAME(pessimisticEndAddress);
    SAME(aggressiveHookingOfReturnInstructions);
    SAME(aggressiveHookingOfJMPInstructions);
    SAME(aggressiveHookingOfShortBranchInstructions);
    SAME(aggressiveHookingOfLongBranchInstructions);
    SAME(aggressiveHookingOf234ByteInstructions);
    SAME(UMRdisallowOutOfFunctionJMP);
    SAME(UMRdisallowUnCondJMPBeforeBranch);
    SAME(ignoreASMWhenMultipleReturns);
    SAME(languageReturnBehaviour);
    SAME(dontInstrumentx64ExceptionHandler);
    SAME(dontInstrumentx64ExceptionThrower);
    SAME(useCachedInstrumentationDataLines);
    SAME(useCachedInstrumentationDataFunctions);
    SAME(logInstrumentationBehaviour);
    SAME(FORTRAN95_dontHook_CALLBACKS);
    SAME(FORTRAN95_CALLBACK_signature);
    SAME(includeInstrumentationTiming);
    SAME(dbgHelpUsage);
    SAME(visualStudioDbgHelp);
    SAME(visualStudioVCPath);
    SAME(specificDbgHelp);
    SAME(symServerDbgHelp);
    SAME(visualStudioChosen);
    SAME(startupWizardHasRun);
    SAME(timeTransitions);
    SAME(timeJIT);
    SAME(timeGC);
    SAME(dumpClassFilesBeforeInstrumentation);
    SAME(extraSafetyChecks);
    SAME(feedbackOnConsole);
    SAME(inliningControl);
    SAME_LIST(inlineNames);
    SAME(cachingControl);
    SAME_LIST(cacheNames);
    SAME(ignoreDotNetFramework);
    SAME(webRoot);
    SAME(dotNetInstrumentationLoggingEnable);
    SAME(dotNetInstrumentationOutputDebugString);
    SAME(dotNetInstrumentationLogfile);
#undef SAME
#undef SAME_LIST
}

class MemoryDataFieldsTest : public vxtest::ProductFolderSandbox {
protected:
    static HKEY openProductKey()
    {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        return key;
    }
    // saveSettings and the list writers into the product key.
    static void saveToKey(MemoryData& settings, bool withDllMap)
    {
        HKEY key = openProductKey();
        ASSERT_NE(nullptr, key);
        {
            readWriteSettingsToRegistry writer;
            writer.setKey(key);
            EXPECT_TRUE(settings.saveSettings(nullptr, writer));
            EXPECT_TRUE(settings.saveHookClassTypes(nullptr, writer));
            EXPECT_TRUE(settings.saveHookLineTypes(nullptr, writer));
            EXPECT_TRUE(settings.saveHookFileRules(nullptr, writer));
            EXPECT_TRUE(settings.saveSourceAndSymbolPaths(nullptr, writer));
            if (withDllMap)
                writer.writeDllMap(nullptr, settings.dllHookStatus);
        }
        RegCloseKey(key);
    }
    static void loadFromKey(MemoryData& settings)
    {
        HKEY key = openProductKey();
        ASSERT_NE(nullptr, key);
        {
            readWriteSettingsToRegistry reader;
            reader.setKey(key);
            EXPECT_TRUE(settings.loadSettings(reader));
        }
        RegCloseKey(key);
    }
};

TEST_F(MemoryDataFieldsTest, FreshObjectHasEveryDefault)
{
    MemoryData s(FALSE);
    EXPECT_TRUE(s.serviceApplicationName.IsEmpty());
    EXPECT_EQ(true, s.dontHookDelayLoadedDLLs);
    EXPECT_EQ(0u, s.hookClassType);
    EXPECT_EQ(0u, s.hookClassTypes.GetCount());
    EXPECT_EQ(0u, s.hookLineType);
    EXPECT_EQ(0u, s.hookLineTypes.GetCount());
    EXPECT_EQ(0u, s.hookControlExts);
    EXPECT_EQ(0u, s.hookFileExts.GetCount());
    EXPECT_EQ(0u, s.hookControl);
    EXPECT_EQ(false, s.dontRecurseDirectories);
    EXPECT_EQ(0u, s.dontHookFiles.GetCount());
    EXPECT_EQ(0u, s.sourceCodePaths.GetCount());
    EXPECT_EQ(0u, s.sourceCode3rdPartyPaths.GetCount());
    EXPECT_EQ(0u, s.useMapFilesPolicy);
    EXPECT_EQ(0u, s.mapPaths.GetCount());
    EXPECT_EQ(0u, s.pdbPaths.GetCount());
    EXPECT_EQ(0u, s.dllHookStatus.GetCount());
    EXPECT_EQ(2u, s.hookDLLRule);
    EXPECT_EQ(4u, s.hookWin32API);
    EXPECT_EQ(true, s.track3rdPartySource);
    EXPECT_EQ(true, s.trackSource);
    EXPECT_EQ(true, s.trackOtherSource);
    EXPECT_EQ(true, s.useGeneralDLLHooks);
    EXPECT_EQ(false, s.hookMFCdll);
    EXPECT_EQ(false, s.hookMSVCdll);
    EXPECT_EQ(false, s.hookSTLdll);
    EXPECT_EQ(false, s.hookSystemdll);
    EXPECT_EQ(true, s.useGeneralDLLHooks_LineTiming);
    EXPECT_EQ(false, s.hookMFCdll_LineTiming);
    EXPECT_EQ(false, s.hookMSVCdll_LineTiming);
    EXPECT_EQ(false, s.hookSTLdll_LineTiming);
    EXPECT_EQ(false, s.hookSystemdll_LineTiming);
    EXPECT_EQ(2u, s.hookInsertionMethod);
    EXPECT_EQ(3u, s.hookMethod);
    EXPECT_EQ(true, s.sendDiagnosticAssembly);
    EXPECT_EQ(false, s.pauseOtherThreads);
    EXPECT_EQ(true, s.dontHookIfCantDisassemble);
    EXPECT_EQ(true, s.pessimisticEndAddress);
    EXPECT_EQ(true, s.aggressiveHookingOfReturnInstructions);
    EXPECT_EQ(true, s.aggressiveHookingOfJMPInstructions);
    EXPECT_EQ(true, s.aggressiveHookingOfShortBranchInstructions);
    EXPECT_EQ(true, s.aggressiveHookingOfLongBranchInstructions);
    EXPECT_EQ(true, s.aggressiveHookingOf234ByteInstructions);
    EXPECT_EQ(true, s.UMRdisallowOutOfFunctionJMP);
    EXPECT_EQ(true, s.UMRdisallowUnCondJMPBeforeBranch);
    EXPECT_EQ(1u, s.ignoreASMWhenMultipleReturns);
    EXPECT_EQ(0u, s.languageReturnBehaviour);
    EXPECT_EQ(false, s.dontInstrumentx64ExceptionHandler);
    EXPECT_EQ(false, s.dontInstrumentx64ExceptionThrower);
    EXPECT_EQ(true, s.useCachedInstrumentationDataLines);
    EXPECT_EQ(true, s.useCachedInstrumentationDataFunctions);
    EXPECT_EQ(0xFFFFFFFFu, s.instrumentationSettingsLastTime);
    EXPECT_EQ(false, s.logInstrumentationBehaviour);
    EXPECT_EQ(false, s.collectScriptCFunctionTimes);
    EXPECT_EQ(true, s.FORTRAN95_dontHook_CALLBACKS);
    EXPECT_EQ(L"CALLBACK", std::wstring(s.FORTRAN95_CALLBACK_signature));
    EXPECT_EQ(true, s.includeInstrumentationTiming);
    EXPECT_TRUE(sameTime({0, 0}, s.settingsUpdateDateFunctions));
    EXPECT_TRUE(sameTime({0, 0}, s.settingsUpdateDateLines));
    EXPECT_EQ(L'\0', s.phdd.hookingLogFile[0]);
    const int* switches = &s.phdd.disassembleLineHooking;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(0, switches[i]) << i;
    EXPECT_EQ(1u, s.dbgHelpUsage);
    EXPECT_TRUE(s.visualStudioDbgHelp.IsEmpty()); // no discovery with the flag 0
    EXPECT_TRUE(s.visualStudioVCPath.IsEmpty());
    EXPECT_TRUE(s.specificDbgHelp.IsEmpty());
    EXPECT_TRUE(s.symServerDbgHelp.IsEmpty());
    EXPECT_EQ(-1, s.visualStudioChosen);
    EXPECT_EQ(0, s.startupWizardHasRun);
    EXPECT_EQ(false, s.timeTransitions);
    EXPECT_EQ(false, s.timeJIT);
    EXPECT_EQ(true, s.timeGC);
    EXPECT_EQ(false, s.dumpClassFilesBeforeInstrumentation);
    EXPECT_EQ(true, s.extraSafetyChecks);
    EXPECT_EQ(true, s.feedbackOnConsole);
    EXPECT_EQ(6, s.inliningControl);
    EXPECT_EQ(0u, s.inlineNames.GetCount());
    EXPECT_EQ(6u, s.cachingControl);
    EXPECT_EQ(0u, s.cacheNames.GetCount());
    EXPECT_EQ(true, s.ignoreDotNetFramework);
    EXPECT_TRUE(s.webRoot.IsEmpty());
    EXPECT_EQ(false, s.dotNetInstrumentationLoggingEnable);
    EXPECT_EQ(false, s.dotNetInstrumentationOutputDebugString);
    EXPECT_EQ(false, s.dotNetInstrumentationLogfile);
}

TEST_F(MemoryDataFieldsTest, ResetRestoresTheDefaultsAndKeepsTheConstructionOnlyFields)
{
    MemoryData fresh(FALSE);
    MemoryData s(FALSE);
    setEveryField(s);
    s.resetToDefaults(TRUE, TRUE, FALSE);
    // Everything that reset covers is back at the fresh object's value ...
    MemoryData freshWithKept(FALSE);
    freshWithKept.logInstrumentationBehaviour = false;
    freshWithKept.visualStudioDbgHelp = s.visualStudioDbgHelp;
    freshWithKept.visualStudioVCPath = s.visualStudioVCPath;
    freshWithKept.specificDbgHelp = s.specificDbgHelp;
    freshWithKept.symServerDbgHelp = s.symServerDbgHelp;
    freshWithKept.visualStudioChosen = s.visualStudioChosen;
    freshWithKept.startupWizardHasRun = s.startupWizardHasRun;
    freshWithKept.webRoot = s.webRoot;
    expectSavedFieldsEqual(freshWithKept, s, true);
    EXPECT_EQ(fresh.hookMethod, s.hookMethod);
    EXPECT_EQ(fresh.instrumentationSettingsLastTime, s.instrumentationSettingsLastTime);
    EXPECT_EQ(false, s.collectScriptCFunctionTimes);
    EXPECT_TRUE(sameTime({0, 0}, s.settingsUpdateDateFunctions));
    EXPECT_TRUE(sameTime({0, 0}, s.settingsUpdateDateLines));
    EXPECT_EQ(0u, s.dllHookStatus.GetCount());
    EXPECT_EQ(0u, s.hookClassTypes.GetCapacity()); // storage released
    EXPECT_EQ(0u, s.sourceCodePaths.GetCount());    // the general layer's, reset here
    EXPECT_EQ(0u, s.sourceCode3rdPartyPaths.GetCount());
    // ... and what reset leaves alone kept its value.
    EXPECT_EQ(L"svcHost.exe", std::wstring(s.serviceApplicationName));
    EXPECT_EQ(L"c:\\inetpub", std::wstring(s.webRoot));
    EXPECT_EQ(L"c:\\hook.log", std::wstring(s.phdd.hookingLogFile));
    EXPECT_EQ(1, s.phdd.trackFunctionHooking);
    EXPECT_EQ(L"c:\\vs\\dbghelp.dll", std::wstring(s.visualStudioDbgHelp));
    EXPECT_EQ(3, s.visualStudioChosen);
    EXPECT_EQ(1, s.startupWizardHasRun);
}

// Raw value check: the value, its registry type and its bytes, as RegQueryValueExW gives them.
struct rawValue {
    const wchar_t* name;
    DWORD type;
    std::string bytes;
};

std::string byteOf(unsigned char b)
{
    return std::string(1, static_cast<char>(b));
}
std::string dword(DWORD v)
{
    return vxtest::dwordBytes(v);
}
std::string text(const wchar_t* t)
{
    return vxtest::wideBytes(t, wcslen(t) + 1);
}

TEST_F(MemoryDataFieldsTest, SaveWritesEveryValueWithItsTypeAndBytes)
{
    MemoryData s(FALSE);
    setEveryField(s);
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(key);
        EXPECT_TRUE(s.saveSettings(nullptr, writer));
    }
    RegCloseKey(key);

    const rawValue expected[] = {
        {L"dontHookDelayLoadedDLLs", REG_BINARY, byteOf(0)},
        {L"track3rdPartySource", REG_BINARY, byteOf(0)},
        {L"trackSource", REG_BINARY, byteOf(0)},
        {L"trackOtherSource", REG_BINARY, byteOf(0)},
        {L"useGeneralDLLHooks", REG_BINARY, byteOf(0)},
        {L"hookMFCdll", REG_BINARY, byteOf(1)},
        {L"hookMSVCdll", REG_BINARY, byteOf(1)},
        {L"hookSTLdll", REG_BINARY, byteOf(1)},
        {L"hookSystemdll", REG_BINARY, byteOf(1)},
        {L"useGeneralDLLHooks_lineTiming", REG_BINARY, byteOf(0)},
        {L"hookMFCdll_lineTiming", REG_BINARY, byteOf(1)},
        {L"hookMSVCdll_lineTiming", REG_BINARY, byteOf(1)},
        {L"hookSTLdll_lineTiming", REG_BINARY, byteOf(1)},
        {L"hookSystemdll_lineTiming", REG_BINARY, byteOf(1)},
        {L"hookInsertionMethod", REG_DWORD, dword(7)},
        {L"aggressiveHookingOfReturnInstructions", REG_BINARY, byteOf(0)},
        {L"aggressiveHookingOfJMPInstructions", REG_BINARY, byteOf(0)},
        {L"aggressiveHookingOfShortBranchInstructions", REG_BINARY, byteOf(0)},
        {L"aggressiveHookingOfLongBranchInstructions", REG_BINARY, byteOf(0)},
        {L"aggressiveHookingOf234ByteInstructions", REG_BINARY, byteOf(0)},
        {L"pessimisticEndAddress", REG_BINARY, byteOf(0)},
        {L"pauseOtherThreads", REG_BINARY, byteOf(1)},
        {L"dontHookIfCantDisassemble", REG_BINARY, byteOf(0)},
        {L"sendDiagnosticAssembly", REG_BINARY, byteOf(0)},
        {L"hookClassType", REG_DWORD, dword(1)},
        {L"hookLineType", REG_DWORD, dword(2)},
        {L"useCachedInstrumentationDataLines", REG_BINARY, byteOf(0)},
        {L"useCachedInstrumentationDataFunctions", REG_BINARY, byteOf(0)},
        {L"hookDLLRule", REG_DWORD, dword(1)},
        {L"FORTRAN95_dontHook_CALLBACKS", REG_BINARY, byteOf(0)},
        {L"FORTRAN95_CALLBACK_signature", REG_SZ, text(L"STDCALL")},
        {L"includeInstrumentationTiming", REG_BINARY, byteOf(0)},
        {L"dontInstrumentx64ExceptionHandler", REG_BINARY, byteOf(1)},
        {L"dontInstrumentx64ExceptionThrower", REG_BINARY, byteOf(1)},
        {L"hookControl", REG_DWORD, dword(2)},
        {L"hookControlExts", REG_DWORD, dword(1)},
        {L"dontRecurseDirectories", REG_BINARY, byteOf(1)},
        {L"hookWin32API", REG_DWORD, dword(9)},
        {L"timeTransitions", REG_BINARY, byteOf(1)},
        {L"timeJIT", REG_BINARY, byteOf(1)},
        {L"timeGC", REG_BINARY, byteOf(0)},
        {L"dumpClassFilesBeforeInstrumentation", REG_BINARY, byteOf(1)},
        {L"extraSafetyChecks", REG_BINARY, byteOf(0)},
        {L"feedbackOnConsole", REG_BINARY, byteOf(0)},
        {L"inliningControl", REG_DWORD, dword(0xFFFFFFFE)},
        {L"[inlineNames]SS0", REG_SZ, text(L"inl1")},
        {L"[inlineNames]SS1", REG_SZ, text(L"inl2")},
        {L"cachingControl", REG_DWORD, dword(12)},
        {L"[cacheNames]SS0", REG_SZ, text(L"cache1")},
        {L"ignoreDotNetFramework", REG_BINARY, byteOf(0)},
        {L"webRoot", REG_SZ, text(L"c:\\inetpub")},
        {L"dotNetInstrumentationLoggingEnable", REG_BINARY, byteOf(1)},
        {L"dotNetInstrumentationOutputDebugString", REG_BINARY, byteOf(1)},
        {L"dotNetInstrumentationLogfile", REG_BINARY, byteOf(1)},
        {L"UMRdisallowOutOfFunctionJMP", REG_BINARY, byteOf(0)},
        {L"UMRdisallowUnCondJMPBeforeBranch", REG_BINARY, byteOf(0)},
        {L"languageReturnBehaviour", REG_DWORD, dword(0x12345678)},
        {L"ignoreASMWhenMultipleReturns", REG_DWORD, dword(0x11)},
        {L"logInstrumentationBehaviour", REG_BINARY, byteOf(1)},
        {L"dbgHelpUsage", REG_DWORD, dword(2)},
        {L"visualStudioDbgHelp", REG_SZ, text(L"c:\\vs\\dbghelp.dll")},
        {L"visualStudioVCPath", REG_SZ, text(L"c:\\vs\\vc")},
        {L"symServerDbgHelp", REG_SZ, text(L"c:\\sym\\dbghelp.dll")},
        {L"specificDbgHelp", REG_SZ, text(L"c:\\own\\dbghelp.dll")},
        {L"visualStudioChosen", REG_DWORD, dword(3)},
        {L"startupWizardHasRun", REG_DWORD, dword(1)},
    };
    for (const auto& value : expected) {
        const auto raw = queryRawValue(HKEY_CURRENT_USER, kProductPath, value.name);
        const std::string name(value.name, value.name + wcslen(value.name));
        EXPECT_TRUE(raw.present) << name;
        EXPECT_EQ(value.type, raw.type) << name;
        EXPECT_EQ(value.bytes, raw.bytes) << name;
    }
    // What saveSettings leaves to other writers.
    const wchar_t* const absent[] = {
        L"[hookClassTypes]SS0", L"[hookLineTypes]SS0", L"[hookFileExts]SS0", L"[dontHookFiles]SS0",
        L"[mapPaths]SS0",       L"[pdbPaths]SS0",      L"[sourceCodePaths]SS0", L"[sourceCode3rdPartyPaths]SS0",      L"useMapFilesPolicy", L"[dll]S0",
        L"instrumentationSettingsLastTime", L"settingsUpdateDateLowFunctions", L"settingsUpdateDateHighLines",
        L"hookMethod",          L"collectScriptCFunctionTimes", L"serviceApplicationName", L"phiBreakpointLogFile",
        L"phiTrackFunctionHooking", L"inlineNames", L"cacheNames", L"[inlineNames]SS2",
    };
    for (const wchar_t* name : absent)
        EXPECT_FALSE(queryRawValue(HKEY_CURRENT_USER, kProductPath, name).present)
            << std::string(name, name + wcslen(name));
}

// The reads of loadSettings after the layers below, step by step, each with its operation.
std::vector<std::wstring> expectedLoadCalls()
{
    std::vector<std::wstring> calls = {
        L"readChar dontHookDelayLoadedDLLs", // 1
        L"readStringArray hookClassTypes", L"readStringArray hookLineTypes", // 2
        L"readStringArray hookFileExts", L"readStringArray dontHookFiles", // 3
        L"readDllMap", // 4
        L"readStringArray sourceCodePaths", L"readStringArray sourceCode3rdPartyPaths", // 5
        L"readDword useMapFilesPolicy", L"readStringArray mapPaths", L"readStringArray pdbPaths",
        L"readChar track3rdPartySource", L"readChar trackSource", L"readChar trackOtherSource", // 6
        L"readChar useGeneralDLLHooks", L"readChar hookMFCdll", L"readChar hookMSVCdll", L"readChar hookSTLdll",
        L"readChar hookSystemdll", L"readChar useGeneralDLLHooks_lineTiming", L"readChar hookMFCdll_lineTiming",
        L"readChar hookMSVCdll_lineTiming", L"readChar hookSTLdll_lineTiming", L"readChar hookSystemdll_lineTiming",
        L"readDword hookInsertionMethod", // 7
        L"readChar aggressiveHookingOfReturnInstructions", L"readChar aggressiveHookingOfJMPInstructions", // 8
        L"readChar aggressiveHookingOfShortBranchInstructions", L"readChar aggressiveHookingOfLongBranchInstructions",
        L"readChar aggressiveHookingOf234ByteInstructions", L"readChar pessimisticEndAddress",
        L"readChar pauseOtherThreads", L"readChar dontHookIfCantDisassemble", L"readChar sendDiagnosticAssembly",
        L"readDword hookClassType", L"readDword hookLineType", L"readChar useCachedInstrumentationDataLines", // 9
        L"readChar useCachedInstrumentationDataFunctions", L"readDword instrumentationSettingsLastTime",
        L"readDword hookDLLRule",
        L"readChar FORTRAN95_dontHook_CALLBACKS", L"readStubString FORTRAN95_CALLBACK_signature", // 10
        L"readChar includeInstrumentationTiming", L"readChar dontInstrumentx64ExceptionHandler",
        L"readChar dontInstrumentx64ExceptionThrower",
        L"readDword settingsUpdateDateLowFunctions", L"readDword settingsUpdateDateHighFunctions", // 11
        L"readDword settingsUpdateDateLowLines", L"readDword settingsUpdateDateHighLines",
        L"readDword hookControl", L"readDword hookControlExts", L"readChar dontRecurseDirectories", // 12
        L"readDword hookWin32API",
        L"readChar timeTransitions", L"readChar timeJIT", L"readChar timeGC", // 13
        L"readChar dumpClassFilesBeforeInstrumentation", L"readChar extraSafetyChecks", L"readChar feedbackOnConsole",
        L"readDword inliningControl", L"readStringArray inlineNames", L"readDword cachingControl", // 14
        L"readStringArray cacheNames",
        L"readChar ignoreDotNetFramework", L"readStubString webRoot", // 15
        L"readChar dotNetInstrumentationLoggingEnable", L"readChar dotNetInstrumentationOutputDebugString",
        L"readChar dotNetInstrumentationLogfile", L"readChar UMRdisallowOutOfFunctionJMP",
        L"readChar UMRdisallowUnCondJMPBeforeBranch",
        L"readDword languageReturnBehaviour", L"readDword ignoreASMWhenMultipleReturns", // 16
    };
    // 17: the tracing record's own reads.
    {
        recordingListRegistrySettings tracing;
        _profilerHookDebugData record;
        record.reset();
        readProfilerHookDebugData(record, tracing);
        EXPECT_FALSE(tracing.calls.empty());
        calls.insert(calls.end(), tracing.calls.begin(), tracing.calls.end());
    }
    for (const wchar_t* call : {
             L"readChar logInstrumentationBehaviour", L"readDword dbgHelpUsage", // 18
             L"readStubString visualStudioDbgHelp", L"readStubString visualStudioVCPath",
             L"readStubString symServerDbgHelp", L"readStubString specificDbgHelp", L"readDword visualStudioChosen",
             L"readInt startupWizardHasRun"})
        calls.push_back(call);
    return calls;
}

// The writes of saveSettings after the layers below, each with its operation.
const wchar_t* const kExpectedSaveCalls[] = {
    L"writeChar dontHookDelayLoadedDLLs",
    L"writeChar track3rdPartySource", L"writeChar trackSource", L"writeChar trackOtherSource",
    L"writeChar useGeneralDLLHooks", L"writeChar hookMFCdll", L"writeChar hookMSVCdll", L"writeChar hookSTLdll",
    L"writeChar hookSystemdll", L"writeChar useGeneralDLLHooks_lineTiming", L"writeChar hookMFCdll_lineTiming",
    L"writeChar hookMSVCdll_lineTiming", L"writeChar hookSTLdll_lineTiming", L"writeChar hookSystemdll_lineTiming",
    L"writeDword hookInsertionMethod",
    L"writeChar aggressiveHookingOfReturnInstructions", L"writeChar aggressiveHookingOfJMPInstructions",
    L"writeChar aggressiveHookingOfShortBranchInstructions", L"writeChar aggressiveHookingOfLongBranchInstructions",
    L"writeChar aggressiveHookingOf234ByteInstructions", L"writeChar pessimisticEndAddress",
    L"writeChar pauseOtherThreads", L"writeChar dontHookIfCantDisassemble", L"writeChar sendDiagnosticAssembly",
    L"writeDword hookClassType", L"writeDword hookLineType",
    L"writeChar useCachedInstrumentationDataLines", L"writeChar useCachedInstrumentationDataFunctions",
    L"writeDword hookDLLRule",
    L"writeChar FORTRAN95_dontHook_CALLBACKS", L"writeStubString FORTRAN95_CALLBACK_signature",
    L"writeChar includeInstrumentationTiming",
    L"writeChar dontInstrumentx64ExceptionHandler", L"writeChar dontInstrumentx64ExceptionThrower",
    L"writeDword hookControl", L"writeDword hookControlExts", L"writeChar dontRecurseDirectories",
    L"writeDword hookWin32API",
    L"writeChar timeTransitions", L"writeChar timeJIT", L"writeChar timeGC",
    L"writeChar dumpClassFilesBeforeInstrumentation", L"writeChar extraSafetyChecks", L"writeChar feedbackOnConsole",
    L"writeDword inliningControl",
    L"deleteStringArrayValues inlineNames", L"writeStringArray inlineNames",
    L"writeDword cachingControl",
    L"deleteStringArrayValues cacheNames", L"writeStringArray cacheNames",
    L"writeChar ignoreDotNetFramework", L"writeStubString webRoot",
    L"writeChar dotNetInstrumentationLoggingEnable", L"writeChar dotNetInstrumentationOutputDebugString",
    L"writeChar dotNetInstrumentationLogfile",
    L"writeChar UMRdisallowOutOfFunctionJMP", L"writeChar UMRdisallowUnCondJMPBeforeBranch",
    L"writeDword languageReturnBehaviour", L"writeDword ignoreASMWhenMultipleReturns",
    L"writeChar logInstrumentationBehaviour", L"writeDword dbgHelpUsage",
    L"writeStubString visualStudioDbgHelp", L"writeStubString visualStudioVCPath",
    L"writeStubString symServerDbgHelp", L"writeStubString specificDbgHelp",
    L"writeDword visualStudioChosen", L"writeInt startupWizardHasRun",
};

// What the object's own part added to the calls of the layers below, which come first.
std::vector<std::wstring> ownCalls(const std::vector<std::wstring>& all, const std::vector<std::wstring>& base)
{
    EXPECT_GE(all.size(), base.size());
    if (all.size() < base.size())
        return all;
    EXPECT_TRUE(std::equal(base.begin(), base.end(), all.begin())) << "the layers below run first";
    return std::vector<std::wstring>(all.begin() + static_cast<std::ptrdiff_t>(base.size()), all.end());
}

TEST_F(MemoryDataFieldsTest, LoadReadsInItsOrderWithTheReadOperationOfEachValue)
{
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    recordingListRegistrySettings baseReader;
    baseReader.setKey(key);
    SettingDataPerformance base(true);
    base.loadSettings(baseReader);

    recordingListRegistrySettings reader;
    reader.setKey(key);
    MemoryData s(FALSE);
    EXPECT_TRUE(s.loadSettings(reader));
    RegCloseKey(key);
    EXPECT_EQ(expectedLoadCalls(), ownCalls(reader.withoutNameWalks(), baseReader.withoutNameWalks()));
}

TEST_F(MemoryDataFieldsTest, SaveWritesInItsOrderWithTheWriteOperationOfEachValue)
{
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    recordingListRegistrySettings baseWriter;
    baseWriter.setKey(key);
    SettingDataPerformance base(true);
    base.saveSettings(nullptr, baseWriter);

    recordingListRegistrySettings writer;
    writer.setKey(key);
    MemoryData s(FALSE);
    EXPECT_TRUE(s.saveSettings(nullptr, writer));
    RegCloseKey(key);
    EXPECT_EQ(std::vector<std::wstring>(std::begin(kExpectedSaveCalls), std::end(kExpectedSaveCalls)),
              ownCalls(writer.calls, baseWriter.calls));
}

TEST_F(MemoryDataFieldsTest, ListWritersDeleteTheOldEntriesBeforeEachList)
{
    MemoryData s(FALSE);
    setEveryField(s);
    recordingListRegistrySettings writer;
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    writer.setKey(key);
    s.saveHookClassTypes(nullptr, writer);
    s.saveHookLineTypes(nullptr, writer);
    s.saveHookFileRules(nullptr, writer);
    s.saveSourceAndSymbolPaths(nullptr, writer);
    RegCloseKey(key);
    const std::vector<std::wstring> expected = {
        L"deleteStringArrayValues hookClassTypes", L"writeStringArray hookClassTypes",
        L"deleteStringArrayValues hookLineTypes", L"writeStringArray hookLineTypes",
        L"deleteStringArrayValues hookFileExts", L"writeStringArray hookFileExts", L"writeDword hookControlExts",
        L"deleteStringArrayValues dontHookFiles", L"writeStringArray dontHookFiles", L"writeDword hookControl",
        L"deleteStringArrayValues sourceCodePaths", L"writeStringArray sourceCodePaths",
        L"deleteStringArrayValues sourceCode3rdPartyPaths", L"writeStringArray sourceCode3rdPartyPaths",
        L"writeDword useMapFilesPolicy",
        L"deleteStringArrayValues mapPaths", L"writeStringArray mapPaths",
        L"deleteStringArrayValues pdbPaths", L"writeStringArray pdbPaths",
    };
    // The registry back-end's list write sets each entry with writeStubString.
    std::vector<std::wstring> calls;
    for (const auto& call : writer.calls)
        if (call.compare(0, 16, L"writeStubString ") != 0)
            calls.push_back(call);
    EXPECT_EQ(expected, calls);
}

TEST_F(MemoryDataFieldsTest, SaveReportsAFailedWriteAndStillWritesTheRest)
{
    MemoryData s(FALSE);
    readWriteSettingsToRegistry writer; // no key: every write fails
    EXPECT_FALSE(s.saveSettings(nullptr, writer));
}

TEST_F(MemoryDataFieldsTest, RegistrySaveThenLoadGivesEqualFields)
{
    MemoryData saved(FALSE);
    setEveryField(saved);
    saveToKey(saved, true);
    MemoryData loaded(FALSE);
    loadFromKey(loaded);
    // Lists come back from the registry in the name walk order.
    expectSavedFieldsEqual(saved, loaded, false);
    EXPECT_EQ(entries(saved.dllHookStatus), entries(loaded.dllHookStatus));
    EXPECT_EQ(0xFFFFFFFFu, loaded.instrumentationSettingsLastTime); // not saved here
    EXPECT_TRUE(loaded.serviceApplicationName.IsEmpty());
    EXPECT_EQ(3u, loaded.hookMethod);
    EXPECT_FALSE(loaded.collectScriptCFunctionTimes);
    EXPECT_EQ(L'\0', loaded.phdd.hookingLogFile[0]);
}

// The whole-object load gives the same object whether its reader asks the registry for every
// value, keeps the walk of its first list read, or is preloaded as loadFromRegistry preloads
// it; the preloaded load walks the key once and asks the registry for nothing else.
TEST_F(MemoryDataFieldsTest, PreloadedLoadGivesTheSameObjectFromOneWalk)
{
    MemoryData saved(FALSE);
    setEveryField(saved);
    saveToKey(saved, true);
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    auto load = [key](MemoryData& s, bool snapshot, bool preload) {
        readWriteSettingsToRegistry reader;
        reader.setKey(key);
        reader.useValueSnapshot(snapshot);
        if (preload)
            reader.preloadValues();
        EXPECT_TRUE(s.loadSettings(reader));
    };
    MemoryData asking(FALSE);
    load(asking, false, false);
    MemoryData listedFirst(FALSE);
    load(listedFirst, true, false);
    MemoryData preloaded(FALSE);
    vxtest::RegistryCallCounter calls;
    ASSERT_TRUE(calls.installed());
    load(preloaded, true, true);
    EXPECT_EQ(values + 1, calls.enumValueCalls()); // every value, then the end of the walk
    EXPECT_EQ(0u, calls.queryValueCalls());
    RegCloseKey(key);
    MemoryData whole(FALSE);
    calls.restart();
    EXPECT_TRUE(whole.loadFromRegistry(L"Software", L"Tarnwell", L"Velotracex64", L".DEFAULT", nullptr));
    EXPECT_EQ(values + 1, calls.enumValueCalls());
    EXPECT_EQ(0u, calls.queryValueCalls());

    stubString want;
    ASSERT_TRUE(asking.saveToItemText(want));
    for (MemoryData* got : {&listedFirst, &preloaded, &whole}) {
        SCOPED_TRACE(got == &listedFirst ? "snapshot of the first list read" : got == &preloaded ? "preloaded" : "loadFromRegistry");
        expectSavedFieldsEqual(asking, *got, true);
        EXPECT_EQ(std::vector<std::string>{}, vxtest::differences(vxtest::everyField(asking), vxtest::everyField(*got)));
        stubString items;
        ASSERT_TRUE(got->saveToItemText(items));
        EXPECT_EQ(std::wstring(want.c_str()), std::wstring(items.c_str()));
        EXPECT_EQ(entries(asking.dllHookStatus), entries(got->dllHookStatus));
    }
    expectSavedFieldsEqual(saved, asking, false);
}

TEST_F(MemoryDataFieldsTest, FileSaveThenLoadGivesEqualFields)
{
    vxtest::ScratchFolder scratch;
    const std::wstring path = scratch.file(L"settings.bin");
    MemoryData saved(FALSE);
    setEveryField(saved);
    {
        readWriteSettingsToFile writer;
        writer.setFileName(path.c_str());
        EXPECT_TRUE(saved.saveSettings(nullptr, writer));
        saved.saveHookClassTypes(nullptr, writer);
        saved.saveHookLineTypes(nullptr, writer);
        saved.saveHookFileRules(nullptr, writer);
        saved.saveSourceAndSymbolPaths(nullptr, writer);
        writer.writeDllMap(nullptr, saved.dllHookStatus);
    }
    readWriteSettingsToFile reader;
    ASSERT_TRUE(reader.loadFromFile(path.c_str()));
    MemoryData loaded(FALSE);
    EXPECT_TRUE(loaded.loadSettings(reader));
    expectSavedFieldsEqual(saved, loaded, true);
    EXPECT_EQ(entries(saved.dllHookStatus), entries(loaded.dllHookStatus));
}

TEST_F(MemoryDataFieldsTest, LoadReadsTheUpdateDatesAndTheLastTimeAndLeavesTheUnreadFields)
{
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    const std::pair<const wchar_t*, DWORD> values[] = {
        {L"settingsUpdateDateLowFunctions", 0x11}, {L"settingsUpdateDateHighFunctions", 0x22},
        {L"settingsUpdateDateLowLines", 0x33},     {L"settingsUpdateDateHighLines", 0x44},
        {L"instrumentationSettingsLastTime", 9},   {L"hookMethod", 1},
    };
    for (const auto& value : values)
        RegSetValueExW(key, value.first, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.second), sizeof(DWORD));
    const BYTE five = 5;
    RegSetValueExW(key, L"collectScriptCFunctionTimes", 0, REG_BINARY, &five, 1);
    RegSetValueExW(key, L"timeJIT", 0, REG_BINARY, &five, 1); // any non-zero byte is set
    RegSetValueExW(key, L"serviceApplicationName", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    RegCloseKey(key);

    MemoryData s(FALSE);
    s.serviceApplicationName = L"kept";
    s.collectScriptCFunctionTimes = true;
    s.hookMethod = 6;
    loadFromKey(s);
    EXPECT_TRUE(sameTime({0x11, 0x22}, s.settingsUpdateDateFunctions));
    EXPECT_TRUE(sameTime({0x33, 0x44}, s.settingsUpdateDateLines));
    EXPECT_EQ(9u, s.instrumentationSettingsLastTime);
    EXPECT_EQ(true, s.timeJIT);
    EXPECT_EQ(6u, s.hookMethod);
    EXPECT_EQ(true, s.collectScriptCFunctionTimes);
    EXPECT_EQ(L"kept", std::wstring(s.serviceApplicationName));
}

TEST_F(MemoryDataFieldsTest, TwoLoadsDoubleExactlyTheAppendedLists)
{
    MemoryData saved(FALSE);
    setEveryField(saved);
    saveToKey(saved, true);
    MemoryData s(FALSE);
    loadFromKey(s);
    loadFromKey(s);
    auto doubled = [](const CPersistStubStringArray& list) {
        std::vector<std::wstring> twice = texts(list);
        std::vector<std::wstring> once = twice;
        once.insert(once.end(), twice.begin(), twice.end());
        return sorted(once);
    };
    EXPECT_EQ(doubled(saved.hookClassTypes), sorted(texts(s.hookClassTypes)));
    EXPECT_EQ(doubled(saved.hookLineTypes), sorted(texts(s.hookLineTypes)));
    EXPECT_EQ(doubled(saved.sourceCodePaths), sorted(texts(s.sourceCodePaths)));
    EXPECT_EQ(doubled(saved.sourceCode3rdPartyPaths), sorted(texts(s.sourceCode3rdPartyPaths)));
    EXPECT_EQ(doubled(saved.mapPaths), sorted(texts(s.mapPaths)));
    EXPECT_EQ(doubled(saved.pdbPaths), sorted(texts(s.pdbPaths)));
    EXPECT_EQ(doubled(saved.inlineNames), sorted(texts(s.inlineNames)));
    EXPECT_EQ(doubled(saved.cacheNames), sorted(texts(s.cacheNames)));
    EXPECT_EQ(sorted(texts(saved.hookFileExts)), sorted(texts(s.hookFileExts)));
    EXPECT_EQ(sorted(texts(saved.dontHookFiles)), sorted(texts(s.dontHookFiles)));
    EXPECT_EQ(entries(saved.dllHookStatus), entries(s.dllHookStatus));
}

// Each load appends; a list longer than the entries that a rewrite deletes would bring old
// entries back after the next shorter save.
TEST_F(MemoryDataFieldsTest, AppendingLoadsStopAtTheLongestListARewriteDeletes)
{
    MemoryData saved(FALSE);
    saved.hookClassTypes.removeAllStrings();
    for (int i = 0; i < 600; ++i) {
        saved.hookClassTypes.addString((L"c" + std::to_wstring(i)).c_str());
        saved.cacheNames.addString((L"n" + std::to_wstring(i)).c_str());
    }
    saveToKey(saved, false);
    MemoryData s(FALSE);
    loadFromKey(s);
    loadFromKey(s);
    EXPECT_EQ(1000u, s.hookClassTypes.GetCount());
    EXPECT_EQ(1000u, s.cacheNames.GetCount());
    loadFromKey(s);
    EXPECT_EQ(1000u, s.hookClassTypes.GetCount());
}

// A list that a load replaces keeps no more entries either, however many the key holds.
TEST_F(MemoryDataFieldsTest, ReplacedListsStopAtTheLongestListARewriteDeletes)
{
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    for (int i = 0; i < 1200; ++i) {
        const std::wstring name = L"[dontHookFiles]SS" + std::to_wstring(i);
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"f"), 4);
    }
    RegCloseKey(key);
    MemoryData s(FALSE);
    loadFromKey(s);
    EXPECT_EQ(1000u, s.dontHookFiles.GetCount());
}

TEST_F(MemoryDataFieldsTest, CopyTakesEveryFieldButTheServiceNameAndTheTracingRecord)
{
    MemoryData from(FALSE);
    setEveryField(from);
    MemoryData to(FALSE);
    to.serviceApplicationName = L"mine";
    wcscpy(to.phdd.hookingLogFile, L"c:\\mine.log");
    to.assign(from);
    expectSavedFieldsEqual(from, to, true);
    EXPECT_EQ(entries(from.dllHookStatus), entries(to.dllHookStatus));
    EXPECT_EQ(from.hookMethod, to.hookMethod);
    EXPECT_EQ(from.instrumentationSettingsLastTime, to.instrumentationSettingsLastTime);
    EXPECT_TRUE(sameTime(from.settingsUpdateDateFunctions, to.settingsUpdateDateFunctions));
    EXPECT_TRUE(sameTime(from.settingsUpdateDateLines, to.settingsUpdateDateLines));
    EXPECT_FALSE(to.collectScriptCFunctionTimes);
    EXPECT_EQ(L"mine", std::wstring(to.serviceApplicationName));
    EXPECT_EQ(L"c:\\mine.log", std::wstring(to.phdd.hookingLogFile));
    EXPECT_EQ(0, to.phdd.trackFunctionHooking);
    // The copies are independent.
    from.hookClassTypes.GetAt(0)->MakeUpper();
    EXPECT_EQ(L"Shape::*", std::wstring(*to.hookClassTypes.GetAt(0)));

    // Onto itself: nothing changes, not even collectScriptCFunctionTimes.
    from.assign(from);
    EXPECT_TRUE(from.collectScriptCFunctionTimes);
    EXPECT_EQ(2u, from.hookClassTypes.GetCount());
}

TEST_F(MemoryDataFieldsTest, ClearingTheHookListsKeepsTheInlineAndCacheNames)
{
    MemoryData s(FALSE);
    setEveryField(s);
    s.clearHookDllLists();
    for (const CPersistStubStringArray* list : {&s.hookClassTypes, &s.hookLineTypes, &s.hookFileExts,
                                                &s.dontHookFiles, &s.mapPaths, &s.pdbPaths})
        EXPECT_EQ(0u, list->GetCount());
    EXPECT_EQ(0u, s.dllHookStatus.GetCount());
    EXPECT_EQ(2u, s.inlineNames.GetCount());
    EXPECT_EQ(1u, s.cacheNames.GetCount());
}

using itemName = vxtest::describedItem;

// The items of a whole description: the general layer's, the profiler layer's, then this
// layer's, each in its order, with the item type codes.
const itemName kProfilerLayerItems[] = {
    {"displayExportConfirmationDialog", 3},
    {"collectorsNormallyOn", 1},
    {"collectorNames", 17},
    {"collectorOnOff", 18},
    {"collectorEnable", 18},
    {"memoryMappedFileNumberFunctions", 6},
    {"memoryMappedFileHasBeenOpenedFunctions", 6},
    {"memoryMappedFileNumberCallstack", 6},
    {"memoryMappedFileHasBeenOpenedCallstack", 6},
    {"memoryMappedFileNumberLines", 6},
    {"memoryMappedFileHasBeenOpenedLines", 6},
    {"noMemoryMappedFileCacheDirectory", 16},
    {"performanceType", 8},
    {"performanceTypeLine", 8},
    {"askedForTimingPreferences", 8},
    {"samplingInterval", 6},
    {"sampleThreadName", 16},
    {"collectFunctionTimes", 1},
    {"collectLineTimes", 1},
    {"collectDotNetFunctionTimes", 1},
    {"collectDotNetLineTimes", 1},
};

std::vector<itemName> baseLayersItems()
{
    std::vector<itemName> items(std::begin(vxtest::kSettingDataItems), std::end(vxtest::kSettingDataItems));
    items.insert(items.end(), std::begin(kProfilerLayerItems), std::end(kProfilerLayerItems));
    return items;
}
const itemName kThisLayersItems[] = {
    {"serviceApplicationName", 16},
    {"dontHookDelayLoadedDLLs", 1},
    {"hookClassType", 8},
    {"hookClassTypes", 17},
    {"hookLineType", 8},
    {"hookLineTypes", 17},
    {"hookFileExts", 17},
    {"hookControl", 8},
    {"hookControlExts", 8},
    {"dontRecurseDirectories", 1},
    {"hookWin32API", 8},
    {"timeTransitions", 1},
    {"timeJIT", 1},
    {"timeGC", 1},
    {"dumpClassFilesBeforeInstrumentation", 1},
    {"extraSafetyChecks", 1},
    {"feedbackOnConsole", 1},
    {"inliningControl", 3},
    {"inlineNames", 17},
    {"cachingControl", 8},
    {"cacheNames", 17},
    {"ignoreDotNetFramework", 1},
    {"webRoot", 16},
    {"dotNetInstrumentationLoggingEnable", 1},
    {"dotNetInstrumentationOutputDebugString", 1},
    {"dotNetInstrumentationLogfile", 1},
    {"dontHookFiles", 17},
    {"useMapFilesPolicy", 8},
    {"mapPaths", 17},
    {"pdbPaths", 17},
    {"dllHookStatus", 19},
    {"hookDLLRule", 8},
    {"track3rdPartySource", 1},
    {"trackSource", 1},
    {"trackOtherSource", 1},
    {"useGeneralDLLHooks", 1},
    {"hookMFCdll", 1},
    {"hookMSVCdll", 1},
    {"hookSTLdll", 1},
    {"hookSystemdll", 1},
    {"useGeneralDLLHooks_LineTiming", 1},
    {"hookMFCdll_LineTiming", 1},
    {"hookMSVCdll_LineTiming", 1},
    {"hookSTLdll_LineTiming", 1},
    {"hookSystemdll_LineTiming", 1},
    {"hookInsertionMethod", 8},
    {"hookMethod", 8},
    {"pessimisticEndAddress", 1},
    {"pauseOtherThreads", 1},
    {"aggressiveHookingOfReturnInstructions", 1},
    {"aggressiveHookingOfJMPInstructions", 1},
    {"aggressiveHookingOfShortBranchInstructions", 1},
    {"aggressiveHookingOfLongBranchInstructions", 1},
    {"aggressiveHookingOf234ByteInstructions", 1},
    {"sendDiagnosticAssembly", 1},
    {"dontHookIfCantDisassemble", 1},
    {"useCachedInstrumentationDataLines", 1},
    {"useCachedInstrumentationDataFunctions", 1},
    {"UMRdisallowOutOfFunctionJMP", 1},
    {"UMRdisallowUnCondJMPBeforeBranch", 1},
    {"languageReturnBehaviour", 6},
    {"ignoreASMWhenMultipleReturns", 6},
    {"collectScriptCFunctionTimes", 1},
    {"FORTRAN95_dontHook_CALLBACKS", 1},
    {"FORTRAN95_CALLBACK_signature", 16},
    {"includeInstrumentationTiming", 1},
    {"dontInstrumentx64ExceptionHandler", 1},
    {"dontInstrumentx64ExceptionThrower", 1},
    {"settingsUpdateDateFunctions", 12},
    {"settingsUpdateDateLines", 12},
    {"phdd.hookingLogFile", 15},
    {"phdd.disassembleLineHooking", 3},
    {"phdd.trackFunctionCallsEntryExit", 3},
    {"phdd.trackFunctionCallsExtra", 3},
    {"phdd.trackFunctionCallParentList", 3},
    {"phdd.trackFunctionHooking", 3},
    {"phdd.trackFileLineHooks", 3},
    {"phdd.doHeapValidate", 3},
};
const size_t kThisLayersItemCount = sizeof kThisLayersItems / sizeof kThisLayersItems[0];

TEST_F(MemoryDataFieldsTest, DescribedItemsFollowTheBaseLayersInTheirOrderWithTheirTypeCodes)
{
    MemoryData s(FALSE);
    loadSaveDataTypeSet set;
    EXPECT_TRUE(s.describeSettings(set));
    ASSERT_GE(set.GetCount(), kThisLayersItemCount);
    const unsigned int first = set.GetCount() - static_cast<unsigned int>(kThisLayersItemCount);
    for (size_t i = 0; i < kThisLayersItemCount; ++i) {
        const loadSaveDataType* item = set.GetAt(first + static_cast<unsigned int>(i));
        ASSERT_NE(nullptr, item);
        EXPECT_STREQ(kThisLayersItems[i].name, item->name) << i;
        EXPECT_EQ(kThisLayersItems[i].code, item->typeCode) << kThisLayersItems[i].name;
    }
    // The addresses are the fields'.
    EXPECT_EQ(static_cast<void*>(&s.hookSystemdll_LineTiming), set.GetAt(first + 44)->address);
    EXPECT_EQ(static_cast<void*>(&s.phdd.hookingLogFile), set.GetAt(first + 70)->address);
    EXPECT_EQ(static_cast<void*>(&s.phdd.doHeapValidate), set.GetAt(first + 77)->address);
}

// Names of the lines of an item text (before the first colon), in order.
std::vector<std::string> lineNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        names.push_back(line.substr(0, line.find(':')));
        at = end + 2;
    }
    return names;
}

TEST_F(MemoryDataFieldsTest, ItemFileHoldsTheCountLineAndEveryItemByName)
{
    vxtest::ScratchFolder scratch;
    const std::wstring path = scratch.file(L"items.txt");
    MemoryData s(FALSE);
    s.clearHookDllLists(); // every list empty (the general layer starts with five hook DLLs): one line per item
    ASSERT_TRUE(s.saveToItemFile(path.c_str()));
    const std::string bytes = vxtest::readFileBytes(path);
    loadSaveDataTypeSet set;
    s.describeSettings(set);
    char countLine[64];
    snprintf(countLine, sizeof countLine, "LoadSaveSetItemCount:dw:0x%08x\r\n", set.GetCount());
    EXPECT_EQ(0u, bytes.find(countLine));
    const std::vector<std::string> names = lineNames(bytes);
    ASSERT_EQ(1 + set.GetCount(), names.size());
    // The whole description: the count line, then every layer's items, base first.
    const std::vector<itemName> baseItems = baseLayersItems();
    ASSERT_EQ(baseItems.size() + kThisLayersItemCount, set.GetCount());
    for (size_t i = 0; i < baseItems.size(); ++i) {
        EXPECT_EQ(baseItems[i].name, names[1 + i]) << i;
        EXPECT_EQ(baseItems[i].code, set.GetAt(static_cast<unsigned int>(i))->typeCode) << baseItems[i].name;
    }
    for (size_t i = 0; i < kThisLayersItemCount; ++i)
        EXPECT_EQ(kThisLayersItems[i].name, names[1 + baseItems.size() + i]);
    EXPECT_NE(std::string::npos, bytes.find("\r\nhookMFCdll_LineTiming:b:false\r\n"));
    EXPECT_EQ(std::string::npos, bytes.find("_lineTiming"));
}

TEST_F(MemoryDataFieldsTest, ItemFileRoundTripRestoresEveryDescribedField)
{
    vxtest::ScratchFolder scratch;
    const std::wstring path = scratch.file(L"items.txt");
    MemoryData saved(FALSE);
    setEveryField(saved);
    ASSERT_TRUE(saved.saveToItemFile(path.c_str()));
    MemoryData loaded(FALSE);
    ASSERT_TRUE(loaded.loadFromItemFile(path.c_str()));

    stubString want;
    stubString got;
    saved.saveToItemText(want);
    loaded.saveToItemText(got);
    EXPECT_EQ(std::wstring(want), std::wstring(got));
    // A few by hand, beside the texts.
    EXPECT_EQ(texts(saved.hookLineTypes), texts(loaded.hookLineTypes));
    EXPECT_EQ(entries(saved.dllHookStatus), entries(loaded.dllHookStatus));
    EXPECT_EQ(L"svcHost.exe", std::wstring(loaded.serviceApplicationName));
    EXPECT_TRUE(sameTime(saved.settingsUpdateDateLines, loaded.settingsUpdateDateLines));
    EXPECT_EQ(L"c:\\hook.log", std::wstring(loaded.phdd.hookingLogFile));
    EXPECT_EQ(1, loaded.phdd.doHeapValidate);
    EXPECT_EQ(-2, loaded.inliningControl);
    EXPECT_TRUE(loaded.collectScriptCFunctionTimes);
    EXPECT_TRUE(loaded.hookSystemdll_LineTiming);
    // Not described: kept as the loading object had them.
    EXPECT_EQ(-1, loaded.visualStudioChosen);
    EXPECT_EQ(1u, loaded.dbgHelpUsage);
}

// An item file that is missing, empty, of another kind or cut short is not read: FALSE, and
// the object keeps every value (a cut text would have left the items after the cut at 0).
TEST_F(MemoryDataFieldsTest, ItemFileThatIsNotWholeIsNotRead)
{
    vxtest::ScratchFolder scratch;
    MemoryData source(FALSE);
    setEveryField(source);
    const std::wstring whole = scratch.file(L"whole.txt");
    ASSERT_TRUE(source.saveToItemFile(whole.c_str()));
    const std::string bytes = vxtest::readFileBytes(whole);
    const size_t cutAt = bytes.find("hookInsertionMethod");
    ASSERT_NE(std::string::npos, cutAt);

    const std::pair<const char*, std::string> damaged[] = {
        {"empty", ""},
        {"foreign", "[Settings]\r\nname=value\r\n"},
        {"cut before its last items", bytes.substr(0, cutAt)},
        {"cut inside a line", bytes.substr(0, bytes.size() - 5)},
        {"count line only", "LoadSaveSetItemCount:dw:0x00000005\r\n"},
    };
    for (const auto& file : damaged) {
        const std::wstring path = scratch.file(L"damaged.txt");
        ASSERT_TRUE(vxtest::writeFileBytes(path, file.second));
        MemoryData s(FALSE);
        s.hookInsertionMethod = 5;
        s.timeJIT = true;
        s.FORTRAN95_CALLBACK_signature = L"kept";
        EXPECT_FALSE(s.loadFromItemFile(path.c_str())) << file.first;
        EXPECT_EQ(5u, s.hookInsertionMethod) << file.first;
        EXPECT_TRUE(s.timeJIT) << file.first;
        EXPECT_EQ(L"kept", std::wstring(s.FORTRAN95_CALLBACK_signature)) << file.first;
    }
    MemoryData s(FALSE);
    EXPECT_FALSE(s.loadFromItemFile(scratch.file(L"missing.txt").c_str()));
    EXPECT_FALSE(s.loadFromItemFile(nullptr));
}

// Damaged item texts of every length: no crash, no hang.
TEST_F(MemoryDataFieldsTest, DamagedItemTextsAreReadSafely)
{
    MemoryData source(FALSE);
    setEveryField(source);
    memoryBuffer whole;
    source.saveToItemBuffer(whole);
    const std::string bytes(reinterpret_cast<const char*>(whole.getData()), whole.getLength());
    MemoryData s(FALSE);
    unsigned int seed = 12345;
    for (int round = 0; round < 200; ++round) {
        std::string damaged = bytes.substr(0, (round * 37) % (bytes.size() + 1));
        for (int k = 0; k < 5 && !damaged.empty(); ++k) {
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] = static_cast<char>(seed >> 24);
        }
        memoryBuffer buffer;
        buffer.append(damaged.data(), damaged.size());
        EXPECT_TRUE(s.loadFromItemBuffer(buffer));
    }
}

TEST_F(MemoryDataFieldsTest, ListWritersRewriteTheirListsAndModes)
{
    MemoryData s(FALSE);
    setEveryField(s);
    HKEY key = openProductKey();
    ASSERT_NE(nullptr, key);
    // Leftovers of a longer list.
    for (int i = 0; i < 5; ++i) {
        const std::wstring name = L"[dontHookFiles]SS" + std::to_wstring(i);
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"old"), 8);
    }
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(key);
        EXPECT_TRUE(s.saveHookClassTypes(nullptr, writer));
        EXPECT_TRUE(s.saveHookLineTypes(nullptr, writer));
        EXPECT_TRUE(s.saveHookFileRules(nullptr, writer));
    }
    RegCloseKey(key);
    auto value = [](const wchar_t* name) { return queryRawValue(HKEY_CURRENT_USER, kProductPath, name); };
    EXPECT_EQ(text(L"Shape::*"), value(L"[hookClassTypes]SS0").bytes);
    EXPECT_EQ(text(L"ns::"), value(L"[hookClassTypes]SS1").bytes);
    EXPECT_EQ(text(L"x"), value(L"[hookLineTypes]SS2").bytes);
    EXPECT_EQ(text(L"*.g.cs"), value(L"[hookFileExts]SS1").bytes);
    EXPECT_EQ(dword(1), value(L"hookControlExts").bytes);
    EXPECT_EQ(text(L"c:\\src\\"), value(L"[dontHookFiles]SS0").bytes);
    EXPECT_EQ(text(L"gen.h"), value(L"[dontHookFiles]SS1").bytes);
    EXPECT_FALSE(value(L"[dontHookFiles]SS2").present);
    EXPECT_EQ(dword(2), value(L"hookControl").bytes);

    key = openProductKey();
    {
        readWriteSettingsToRegistry writer;
        writer.setKey(key);
        EXPECT_TRUE(s.saveSourceAndSymbolPaths(nullptr, writer));
    }
    RegCloseKey(key);
    EXPECT_EQ(text(L"d:\\src"), value(L"[sourceCodePaths]SS1").bytes);
    EXPECT_EQ(text(L"c:\\3rd"), value(L"[sourceCode3rdPartyPaths]SS0").bytes);
    EXPECT_EQ(dword(3), value(L"useMapFilesPolicy").bytes);
    EXPECT_EQ(text(L"c:\\maps"), value(L"[mapPaths]SS0").bytes);
    EXPECT_EQ(text(L"c:\\pdb2"), value(L"[pdbPaths]SS1").bytes);

    readWriteSettingsToRegistry noKey;
    EXPECT_TRUE(s.saveHookClassTypes(nullptr, noKey)); // TRUE whatever the writes gave
    EXPECT_TRUE(s.saveHookFileRules(nullptr, noKey));
    EXPECT_TRUE(s.saveSourceAndSymbolPaths(nullptr, noKey));
}

TEST_F(MemoryDataFieldsTest, AddingFileRulesIgnoresCaseAndSwitchesTheRulesOn)
{
    struct addCase {
        DWORD modeBefore;
        const wchar_t* name;
        size_t countAfter;
        DWORD modeAfter;
    } const cases[] = {
        {0, L"C:\\SRC", 1, 0}, // differs only in case: nothing changes, not even the mode
        {0, L"c:\\gen", 2, 1},  {3, L"c:\\gen", 2, 1}, {1, L"c:\\gen", 2, 1},
        {2, L"c:\\gen", 2, 2},  {0, nullptr, 1, 0},
    };
    for (const auto& c : cases) {
        MemoryData s(FALSE);
        fill(s.dontHookFiles, {L"c:\\src"});
        s.hookControl = c.modeBefore;
        s.addDontHookFile(c.name);
        EXPECT_EQ(c.countAfter, s.dontHookFiles.GetCount());
        EXPECT_EQ(c.modeAfter, s.hookControl);
    }
}

TEST_F(MemoryDataFieldsTest, AddingNamePatternsComparesExactly)
{
    MemoryData s(FALSE);
    s.addHookClassType(L"Shape::*");
    s.addHookClassType(L"Shape::*");
    s.addHookClassType(L"shape::*");
    s.addHookClassType(nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"Shape::*", L"shape::*"}), texts(s.hookClassTypes));
    s.addHookLineType(L"draw");
    s.addHookLineType(L"draw");
    s.addHookLineType(L"Draw");
    EXPECT_EQ((std::vector<std::wstring>{L"draw", L"Draw"}), texts(s.hookLineTypes));
    EXPECT_EQ(0u, s.hookClassType); // modes untouched
}

TEST_F(MemoryDataFieldsTest, AddingStopsAtTheLongestListARewriteDeletes)
{
    MemoryData s(FALSE);
    for (int i = 0; i < 1005; ++i) {
        const std::wstring name = L"n" + std::to_wstring(i);
        s.addHookClassType(name.c_str());
        s.addHookLineType(name.c_str());
        s.addDontHookFile(name.c_str());
    }
    EXPECT_EQ(1000u, s.hookClassTypes.GetCount());
    EXPECT_EQ(1000u, s.hookLineTypes.GetCount());
    EXPECT_EQ(1000u, s.dontHookFiles.GetCount());
}

TEST_F(MemoryDataFieldsTest, TrailingBackslashesGoOneAtATime)
{
    MemoryData s(FALSE);
    fill(s.dontHookFiles, {L"c:\\src\\\\", L"\\", L"", L"c:\\x", L"c:\\y\\"});
    s.removeDontHookFilesTrailingBackslash();
    EXPECT_EQ((std::vector<std::wstring>{L"c:\\src\\", L"", L"", L"c:\\x", L"c:\\y"}), texts(s.dontHookFiles));
    s.removeDontHookFilesTrailingBackslash();
    EXPECT_EQ((std::vector<std::wstring>{L"c:\\src", L"", L"", L"c:\\x", L"c:\\y"}), texts(s.dontHookFiles));
}

TEST_F(MemoryDataFieldsTest, StartupWizardAccessors)
{
    MemoryData s(FALSE);
    EXPECT_EQ(0, s.getStartupWizardHasRun());
    s.setStartupWizardHasRun(4);
    EXPECT_EQ(4, s.getStartupWizardHasRun());
    EXPECT_EQ(4, s.startupWizardHasRun);
}

} // namespace
