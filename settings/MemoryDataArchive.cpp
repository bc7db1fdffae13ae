// MemoryData: this layer's section of the settings archive, which follows the layers below's
// sections in the same archive.
#include "settings/MemoryData.h"

#include <memory>
#include <new>

#include "platform/framework/CArchive.h"
#include "platform/framework/CArchiveException.h"
#include "storage/archiveField.h"
#include "storage/settingFields.h"

namespace {

constexpr DWORD kSectionVersion = 23;

// Below version 23 one DWORD stands where hookControl and hookControlExts are: hookControl
// becomes 2 when it is non-zero, 1 when it is 0 (hookControlExts' row sets that one to 0).
void hookControlFromOneDword(MemoryData& settings, CArchive& ar, DWORD)
{
    DWORD mode = 0;
    ar >> mode;
    settings.hookControl = mode != 0 ? 2 : 1;
}

// Version 18 holds one byte in hookWin32API's place: 4 when it is non-zero, else 0; older files
// hold nothing there, and hookWin32API becomes 4.
void hookWin32APIFromByte(MemoryData& settings, CArchive& ar, DWORD version)
{
    if (version < 18) {
        settings.hookWin32API = 4;
        return;
    }
    BYTE stored = 0;
    ar >> stored;
    settings.hookWin32API = stored != 0 ? 4 : 0;
}

// hookMethod is read and not used: after a load it is 3.
void hookMethodIs3(MemoryData& settings)
{
    settings.hookMethod = 3;
}

typedef archiveField<MemoryData> element;
#define ELEMENT(name) SETTING_FIELD(MemoryData, name)

// The section, in file order: the element, the lowest version whose files hold it, what an
// older file leaves. Lists are emptied before they are read. Not in the section:
// dllHookStatus, instrumentationSettingsLastTime, the two update dates and phdd.
const element kSection[] = {
    {archiveVersion, kSectionVersion, 1},
    {ELEMENT(dontHookDelayLoadedDLLs), 1, unchanged},
    {ELEMENT(hookClassTypes), 1, unchanged},
    {ELEMENT(hookLineTypes), 8, olderEmpty},
    {ELEMENT(hookFileExts), 1, unchanged},
    {ELEMENT(dontHookFiles), 1, unchanged},
    {ELEMENT(sourceCodePaths), 1, unchanged},
    {ELEMENT(sourceCode3rdPartyPaths), 1, unchanged},
    {ELEMENT(useMapFilesPolicy), 22, unchanged},
    {ELEMENT(mapPaths), 1, unchanged},
    {ELEMENT(pdbPaths), 1, unchanged},
    {ELEMENT(track3rdPartySource), 1, unchanged},
    {ELEMENT(trackSource), 1, unchanged},
    {ELEMENT(trackOtherSource), 1, unchanged},
    {ELEMENT(useGeneralDLLHooks), 1, unchanged},
    {ELEMENT(hookMFCdll), 1, unchanged},
    {ELEMENT(hookMSVCdll), 1, unchanged},
    {ELEMENT(hookSTLdll), 1, unchanged},
    {ELEMENT(hookSystemdll), 1, unchanged},
    {ELEMENT(useGeneralDLLHooks_LineTiming), 1, unchanged},
    {ELEMENT(hookMFCdll_LineTiming), 1, unchanged},
    {ELEMENT(hookMSVCdll_LineTiming), 1, unchanged},
    {ELEMENT(hookSTLdll_LineTiming), 1, unchanged},
    {ELEMENT(hookSystemdll_LineTiming), 1, unchanged},
    {ELEMENT(hookMethod), readNotUsed, 1},
    {L"hookMethod is 3", whenLoading, &hookMethodIs3},
    {ELEMENT(hookInsertionMethod), 1, unchanged},
    {ELEMENT(aggressiveHookingOfReturnInstructions), 1, unchanged},
    {ELEMENT(aggressiveHookingOfJMPInstructions), 1, unchanged},
    {ELEMENT(aggressiveHookingOfShortBranchInstructions), 1, unchanged},
    {ELEMENT(aggressiveHookingOfLongBranchInstructions), 1, unchanged},
    {ELEMENT(aggressiveHookingOf234ByteInstructions), 1, unchanged},
    {ELEMENT(pessimisticEndAddress), 1, unchanged},
    {ELEMENT(sendDiagnosticAssembly), 1, unchanged},
    {ELEMENT(pauseOtherThreads), 1, unchanged},
    {ELEMENT(dontHookIfCantDisassemble), 1, unchanged},
    {ELEMENT(hookClassType), 1, unchanged},
    {ELEMENT(hookLineType), 8, olderNumber(0)},
    {ELEMENT(UMRdisallowOutOfFunctionJMP), readNotUsed, 1},
    {ELEMENT(UMRdisallowUnCondJMPBeforeBranch), readNotUsed, 1},
    {ELEMENT(languageReturnBehaviour), 20, unchanged},
    {ELEMENT(ignoreASMWhenMultipleReturns), 21, unchanged},
    {ELEMENT(collectScriptCFunctionTimes), 1, unchanged},
    {ELEMENT(hookControl), 23, &hookControlFromOneDword},
    {ELEMENT(hookControlExts), 23, olderNumber(0)},
    {ELEMENT(dontRecurseDirectories), 17, olderNumber(0)},
    {ELEMENT(hookWin32API), 19, &hookWin32APIFromByte},
    {ELEMENT(timeTransitions), 6, unchanged},
    {ELEMENT(timeJIT), 6, unchanged},
    {ELEMENT(timeGC), 6, unchanged},
    {ELEMENT(dumpClassFilesBeforeInstrumentation), 6, unchanged},
    {ELEMENT(extraSafetyChecks), 6, unchanged},
    {ELEMENT(feedbackOnConsole), 6, unchanged},
    {ELEMENT(inliningControl), 6, unchanged},
    {ELEMENT(inlineNames), 6, unchanged},
    {ELEMENT(cachingControl), 6, unchanged},
    {ELEMENT(cacheNames), 6, unchanged},
    {ELEMENT(ignoreDotNetFramework), 6, unchanged},
    {ELEMENT(webRoot), 6, unchanged},
    {ELEMENT(dotNetInstrumentationLoggingEnable), 6, unchanged},
    {ELEMENT(dotNetInstrumentationOutputDebugString), 6, unchanged},
    {ELEMENT(dotNetInstrumentationLogfile), 6, unchanged},
    {ELEMENT(useCachedInstrumentationDataLines), 1, unchanged},
    {ELEMENT(useCachedInstrumentationDataFunctions), 1, unchanged},
    {ELEMENT(FORTRAN95_dontHook_CALLBACKS), 1, unchanged},
    {ELEMENT(FORTRAN95_CALLBACK_signature), 1, unchanged},
    {ELEMENT(includeInstrumentationTiming), 1, unchanged},
    {ELEMENT(dontInstrumentx64ExceptionHandler), 4, unchanged},
    {ELEMENT(dontInstrumentx64ExceptionThrower), 4, unchanged},
    {ELEMENT(hookDLLRule), 1, unchanged},
    {ELEMENT(serviceApplicationName), 3, unchanged},
    {ELEMENT(logInstrumentationBehaviour), 16, olderNumber(0)},
    {ELEMENT(dbgHelpUsage), 2, unchanged},
    {ELEMENT(visualStudioDbgHelp), 2, unchanged},
    {ELEMENT(visualStudioVCPath), 9, unchanged},
    {ELEMENT(specificDbgHelp), 2, unchanged},
    {ELEMENT(symServerDbgHelp), 2, unchanged},
    {ELEMENT(visualStudioChosen), 2, unchanged},
    {ELEMENT(startupWizardHasRun), 7, unchanged},
};

#undef ELEMENT

// A copy of the object as it is, to give a failed load back what the file must not change;
// null when there is no memory for one.
std::unique_ptr<MemoryData> copyOf(const MemoryData& data)
{
    try {
        std::unique_ptr<MemoryData> copy(new MemoryData(FALSE));
        copy->assign(data);
        // assign leaves these two out, but the section holds them.
        copy->serviceApplicationName = data.serviceApplicationName;
        copy->collectScriptCFunctionTimes = data.collectScriptCFunctionTimes;
        return copy;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void MemoryData::storeInstrumentationToArchive(CArchive& archive)
{
    try {
        SettingDataPerformance::storeToArchive(archive);
    } catch (const std::bad_alloc&) {
        // What the layers below raise goes to the caller, as the archive's own exception.
        AfxThrowArchiveException(CArchiveException::generic, element::archiveName(archive));
    }
    try {
        storeArchiveElements(*this, archive, kSection);
    } catch (const CArchiveException&) {
        // The section ends where the archive refused it; nobody is told.
    } catch (const std::bad_alloc&) {
    }
}

void MemoryData::loadInstrumentationFromArchive(CArchive& archive)
{
    settingsLoadStatus = 1;
    // Nothing of the file may stay when this layer's section fails, but the reset alone would
    // keep what the layers below read into the values it leaves alone (the communication and
    // data-transfer values, the colours, the hook DLL lists, several strings) and what this
    // section read into serviceApplicationName, webRoot and the debug help values. So the
    // object as it was goes back first, from this copy, and is then reset.
    const std::unique_ptr<MemoryData> before = copyOf(*this);
    bool inSection = false;
    try {
        SettingDataPerformance::loadFromArchive(archive);
        inSection = true;
        loadArchiveElements(*this, archive, kSection);
        return;
    } catch (const CArchiveException&) {
        // The layers below's archive exceptions go to the caller, with the object partly read.
        if (!inSection)
            throw;
    } catch (const std::bad_alloc&) {
        // The element reads raise no memory as CArchiveException generic (so the layers below's
        // reaches the caller above); a std::bad_alloc that still arrives here fails the load as
        // a whole.
    }
    try {
        if (before) {
            assign(*before);
            serviceApplicationName = before->serviceApplicationName;
            collectScriptCFunctionTimes = before->collectScriptCFunctionTimes;
        }
        resetToDefaults(FALSE, FALSE, TRUE);
    } catch (const std::bad_alloc&) {
        // What could not be given back or reset stays as it is.
    }
    settingsLoadStatus = 2;
}
