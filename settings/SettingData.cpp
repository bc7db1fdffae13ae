// SettingData: construction, defaults, copy, the data-transfer ranges and the fixed orders of
// load, save and describe. Each order is a table of rows in the order it runs.
#include "settings/SettingData.h"

#include "environment/iisWebRoot.h"
#include "location/dataTransferFolder.h"
#include "location/productFolders.h"
#include "platform/theme/twlUXThemeColours.h"
#include "storage/settingFields.h"

namespace {

typedef settingField<SettingData> field;
#define FIELD(name) SETTING_FIELD(SettingData, name)

// Load, step 1: communication.
const field kLoadCommunication[] = {
    {FIELD(ipcType)},
    {FIELD(hostName)},
    {FIELD(useHostName)},
    {FIELD(ipAddress)},
    {FIELD(portNumber)},
    {FIELD(enableDelayLoadedHooks)},
    {FIELD(isGlobalSharedMemory)},
};

// Load steps 2 and 3, and the same values in the same order in save and copy: the thirteen
// data-transfer values, then source display, editor, colours, collection and pipe flags.
const field kTransferAndEditor[] = {
    {FIELD(uiReceiveWorkerQueueThreshold)},
    {FIELD(uiReceiveWorkerQueueThresholdHysterisis)},
    {FIELD(countThreshold)},
    {FIELD(processSleepThreshold)},
    {FIELD(workerTimeout)},
    {FIELD(dataFileSize)},
    {FIELD(sendThresholdTimeout)},
    {FIELD(sendThreshold)},
    {FIELD(sendCountTimeout)},
    {FIELD(sendProcessQueueThreshold)},
    {FIELD(allowDelayedDataTransfer)},
    {FIELD(autoAllowDelayedDataTransfer)},
    {FIELD(uiReceiveThresholdForAutoDataTransferDelay), writtenAsInt},
    {FIELD(contextLinesBefore)},
    {FIELD(contextLinesAfter)},
    {FIELD(displayWholeFunction)},
    {FIELD(numLinesBefore)},
    {FIELD(numLinesAfter)},
    {FIELD(tabSize)},
    {FIELD(editingStyle)},
    {FIELD(editInNewMsDevProcess)},
    {FIELD(allowDiagnostics)},
    {FIELD(sourceColour)},
    {FIELD(sourceAllocColour)},
    {FIELD(selectedColour)},
    {FIELD(unselectedColour)},
    {FIELD(collectEnabled)},
    {FIELD(feedbackWhilstInjecting)},
    {FIELD(suppressPipeWarnings)},
    {FIELD(terminatePipeWarnings)},
};
// (4: the symbol settings; 5: the ui global hook DLLs with their flags.)

// Load, steps 6 to 8.
const field kLoadStubAndFind[] = {
    {FIELD(unloadResidentGlobalHookDLLs)},
    {FIELD(stubGlobalHookDLLs)}, // emptied, then read
    {FIELD(stubProcessHandle)},
    {FIELD(stubProcessMainThreadHandle)},
    {FIELD(stubProcessMainThreadId)},
    {FIELD(findFuncMatchCase)},
    {FIELD(findFuncWholeFunction)},
    {FIELD(findFuncName)},
    {FIELD(guiTabDisplay)}, // emptied, then read
};
// (9: the applications to monitor.)

// Load step 10, and the same values in the same order in save and copy: tab warnings, IIS, the
// web development server, COM and .NET.
const field kTabWarningsWebAndRuntime[] = {
    {FIELD(dontDisplayTabWarning)},
    {FIELD(dontDisplayTutorialTabWarning)},
    {FIELD(iisDiskDirectory)},
    {FIELD(diskDirectory)},
    {FIELD(iisWebRoot)},
    {FIELD(iisIsapiDLL)},
    {FIELD(iisProcess)},
    {FIELD(iisUrl)},
    {FIELD(iisWebBrowser)},
    {FIELD(iisDontShowDebugInfoMissingAgain)},
    {FIELD(iisDontShowNotLinkedToServiceAPIAgain)},
    {FIELD(nativeServicesDontShowNotLinkedToServiceAPIAgain)},
    {FIELD(visualStudioSettingsVsLinkerUsedDontShowAgain)},
    {FIELD(stopIISWebDevelopmentServerWhenBrowserClosed)},
    {FIELD(wdsServer)},
    {FIELD(wdsWebBrowser)},
    {FIELD(wdsPath)},
    {FIELD(wdsVirtualPath)},
    {FIELD(wdsURL)},
    {FIELD(wdsPort)},
    {FIELD(defaultCoInit)},
    {FIELD(dontReportCoInitErrors)},
    {FIELD(dataCollectionType)},
    {FIELD(dotNetType)},
    {FIELD(collectDotNetRuntimeData)},
};
// (11: the symbol load preferences.)

// Load, step 12.
const field kLoadThemeAndLog[] = {
    {FIELD(uxTheme)},
    {FIELD(doNotInteractWithUser)},
    {FIELD(dontReportWrongArchitectureDLLs)},
    {FIELD(debugLogFile)},
    {FIELD(debugLogFile_WriteNewFile)},
    {FIELD(debugDataTransfer)},
};
// (13: the function hook information debug record.)

// Load, step 14.
const field kLoadDebug[] = {
    {FIELD(debugStartupOrder)},
    {FIELD(debugHookControl)},
    {FIELD(debugBreakpoint)},
    {FIELD(debugLastError)},
    {FIELD(debugStubReceive)},
    {FIELD(debugTrace)},
    {FIELD(debugDelayLoad)},
    {FIELD(debugSendPackage)},
    {FIELD(debugDllMainHook)},
    {FIELD(debugHookCoordinator)},
    {FIELD(debugImportDescriptor)},
    {FIELD(debugDoAfterHook)},
    {FIELD(debugEnableBreakpoints)},
    {FIELD(debugLogComputerInfo)},
    {FIELD(debugResetLogFileAtStartup)},
    {FIELD(debugSync)},
    {FIELD(debugReportIATFunctionsThatHaveBeenHooked)},
};

// Save, before the data-transfer values are validated.
const field kSaveCommunication[] = {
    {FIELD(ipcType)},
    {FIELD(hostName)},
    {FIELD(useHostName)},
    {FIELD(ipAddress)},
    {FIELD(portNumber)},
    {FIELD(enableDelayLoadedHooks)},
};

// Save, after the validation.
const field kSaveSharedMemory[] = {
    {FIELD(isGlobalSharedMemory)},
};
// (The data-transfer and editor values; the symbol settings.)

const field kSaveStubAndFind[] = {
    {FIELD(stubProcessHandle)},
    {FIELD(stubProcessMainThreadHandle)},
    {FIELD(stubProcessMainThreadId)},
    {FIELD(unloadResidentGlobalHookDLLs)},
    {FIELD(findFuncMatchCase)},
    {FIELD(findFuncWholeFunction)},
    {FIELD(findFuncName)},
};
// (Then the tab warnings, web and runtime values; the symbol load preferences.)

const field kSaveTheme[] = {
    {FIELD(uxTheme)},
    {FIELD(doNotInteractWithUser)},
    {FIELD(dontReportWrongArchitectureDLLs)},
};
// (Last, the applications to monitor.)

// Item type codes of the typed item set: kBool, kDword ... (storage/settingFields.h).
using namespace settingItemType;

// Describe. The communication values are not described.
const field kDescribe[] = {
    {FIELD(nexorID), kDword},
    {FIELD(isGlobalSharedMemory), kInt},
    {FIELD(uiReceiveWorkerQueueThreshold), kDword},
    {FIELD(uiReceiveWorkerQueueThresholdHysterisis), kDword},
    {FIELD(processSleepThreshold), kDword},
    {FIELD(countThreshold), kDword},
    {FIELD(workerTimeout), kDword},
    {FIELD(dataFileSize), kDword},
    {FIELD(sendThresholdTimeout), kDword},
    {FIELD(sendThreshold), kDword},
    {FIELD(sendCountTimeout), kDword},
    {FIELD(sendProcessQueueThreshold), kDword},
    {FIELD(allowDelayedDataTransfer), kBool},
    {FIELD(autoAllowDelayedDataTransfer), kBool},
    {FIELD(uiReceiveThresholdForAutoDataTransferDelay), kDword},
    {FIELD(contextLinesBefore), kDword},
    {FIELD(contextLinesAfter), kDword},
    {FIELD(displayWholeFunction), kBool},
    {FIELD(numLinesBefore), kDword},
    {FIELD(numLinesAfter), kDword},
    {FIELD(tabSize), kDword},
    {FIELD(allowDiagnostics), kBool},
    {FIELD(editingStyle), kEnum},
    {FIELD(editInNewMsDevProcess), kBool},
    {FIELD(sourceColour), kDword},
    {FIELD(sourceAllocColour), kDword},
    {FIELD(selectedColour), kDword},
    {FIELD(unselectedColour), kDword},
    {FIELD(collectEnabled), kBool},
    {FIELD(feedbackWhilstInjecting), kBool},
    {FIELD(suppressPipeWarnings), kBool},
    {FIELD(terminatePipeWarnings), kBool},
    {FIELD(uiGlobalHookDLLs), kStringList},
    {FIELD(uiGlobalHookDisallow), kUIntList},
    {FIELD(stubGlobalHookDLLs), kStringList},
    {FIELD(debugLogFile), kString},
    {FIELD(debugLogFile_WriteNewFile), kInt},
    {FIELD(debugDataTransfer), kEnum},
    {FIELD(debugStartupOrder), kInt},
    {FIELD(debugHookControl), kInt},
    {FIELD(debugBreakpoint), kInt},
    {FIELD(debugTrace), kInt},
    {FIELD(debugDelayLoad), kInt},
    {FIELD(debugSendPackage), kInt},
    {FIELD(debugStubReceive), kInt},
    {FIELD(debugDllMainHook), kInt},
    {FIELD(debugHookCoordinator), kInt},
    {FIELD(debugImportDescriptor), kInt},
    {FIELD(debugDoAfterHook), kInt},
    {FIELD(debugEnableBreakpoints), kInt},
    {FIELD(debugLogComputerInfo), kInt},
    {FIELD(debugResetLogFileAtStartup), kInt},
    {FIELD(debugSync), kInt},
    {FIELD(debugLastError), kInt},
    {FIELD(debugReportIATFunctionsThatHaveBeenHooked), kInt},
    {FIELD(stubProcessHandle), kHandle},
    {FIELD(stubProcessMainThreadHandle), kHandle},
    {FIELD(stubProcessMainThreadId), kDword},
    {FIELD(unloadResidentGlobalHookDLLs), kBool},
    {FIELD(enableDelayLoadedHooks), kBool},
    {FIELD(findFuncMatchCase), kBool},
    {FIELD(findFuncWholeFunction), kBool},
    {FIELD(findFuncName), kString},
    {FIELD(sourceCodePaths), kStringList},
    {FIELD(sourceCode3rdPartyPaths), kStringList},
    {FIELD(guiTabDisplay), kUIntList},
    {FIELD(dontDisplayTabWarning), kBool},
    {FIELD(dontDisplayTutorialTabWarning), kBool},
    {FIELD(iisDiskDirectory), kString},
    {FIELD(diskDirectory), kString},
    {FIELD(iisWebRoot), kString},
    {FIELD(iisIsapiDLL), kString},
    {FIELD(iisProcess), kString},
    {FIELD(iisDontShowDebugInfoMissingAgain), kBool},
    {FIELD(iisDontShowNotLinkedToServiceAPIAgain), kBool},
    {FIELD(nativeServicesDontShowNotLinkedToServiceAPIAgain), kBool},
    {FIELD(visualStudioSettingsVsLinkerUsedDontShowAgain), kBool},
    {FIELD(stopIISWebDevelopmentServerWhenBrowserClosed), kBool},
    {FIELD(wdsServer), kString},
    {FIELD(wdsWebBrowser), kString},
    {FIELD(wdsPath), kString},
    {FIELD(wdsVirtualPath), kString},
    {FIELD(wdsURL), kString},
    {FIELD(wdsPort), kShort},
    {FIELD(defaultCoInit), kEnum},
    {FIELD(dontReportCoInitErrors), kEnum},
    {FIELD(dataCollectionType), kEnum},
    {FIELD(dotNetType), kEnum},
    {FIELD(collectDotNetRuntimeData), kBool},
    {FIELD(uxTheme), kEnum},
    {FIELD(iisUrl), kString},
    {FIELD(iisWebBrowser), kString},
    {FIELD(doNotInteractWithUser), kBool}, // a flag item on the int: the item carries its low byte
    {FIELD(dontReportWrongArchitectureDLLs), kBool},
};

// Copy, up to the data-transfer and editor values.
const field kCopyCommunication[] = {
    {FIELD(settingsLoadStatus)},
    {FIELD(nexorID)},
    {FIELD(ipcType)},
    {FIELD(hostName)},
    {FIELD(useHostName)},
    {FIELD(ipAddress)},
    {FIELD(portNumber)},
    {FIELD(enableDelayLoadedHooks)},
    {FIELD(isGlobalSharedMemory)},
};
// (The data-transfer and editor values; the symbol settings.)

// Copy, the hook DLL lists up to the tab display (lists emptied first).
const field kCopyListsAndStub[] = {
    {FIELD(uiGlobalHookDLLs)},
    {FIELD(uiGlobalHookDisallow)},
    {FIELD(stubGlobalHookDLLs)},
    {FIELD(unloadResidentGlobalHookDLLs)},
    {FIELD(stubProcessHandle)},
    {FIELD(stubProcessMainThreadHandle)},
    {FIELD(stubProcessMainThreadId)},
    {FIELD(stubStartLow)},
    {FIELD(stubStartHigh)},
    {FIELD(findFuncMatchCase)},
    {FIELD(findFuncWholeFunction)},
    {FIELD(findFuncName)},
    {FIELD(guiTabDisplay)},
};
// (The applications to monitor; the tab warnings, web and runtime values; the symbol load
// preferences.)

const field kCopyThemeAndDebug[] = {
    {FIELD(uxTheme)},
    {FIELD(doNotInteractWithUser)},
    {FIELD(dontReportWrongArchitectureDLLs)},
    {FIELD(debugLogFile)},
    {FIELD(debugLogFile_WriteNewFile)},
    {FIELD(debugDataTransfer)},
    {FIELD(debugStartupOrder)},
    {FIELD(debugHookControl)},
    {FIELD(debugBreakpoint)},
    {FIELD(debugTrace)},
    {FIELD(debugDelayLoad)},
    {FIELD(debugSendPackage)},
    {FIELD(debugStubReceive)},
    {FIELD(debugDllMainHook)},
    {FIELD(debugHookCoordinator)},
    {FIELD(debugImportDescriptor)},
    {FIELD(debugDoAfterHook)},
    {FIELD(debugEnableBreakpoints)},
    {FIELD(debugLogComputerInfo)},
    {FIELD(debugResetLogFileAtStartup)},
    {FIELD(debugLastError)},
    {FIELD(debugSync)},
    {FIELD(debugReportIATFunctionsThatHaveBeenHooked)},
};

#undef FIELD

// The data-transfer ranges (inclusive, unsigned): an out-of-range value is replaced.
struct transferRange {
    DWORD SettingData::*value;
    DWORD lowest;
    DWORD highest;
    DWORD replacement;
};

// validateWorkerSettings.
const transferRange kWorkerRanges[] = {
    {&SettingData::uiReceiveWorkerQueueThreshold, 0, 1000000, 1000000},
    {&SettingData::uiReceiveWorkerQueueThresholdHysterisis, 1, 10000000, 10000},
    {&SettingData::countThreshold, 10, 10000, 1000},
    {&SettingData::processSleepThreshold, 0, 10000, 100},
    {&SettingData::workerTimeout, 0, 10000, 50},
    {&SettingData::dataFileSize, 50000, 100000000, 100000},
};

// validateSendSettings.
const transferRange kSendRanges[] = {
    {&SettingData::sendThresholdTimeout, 0, 20000, 10},
    {&SettingData::sendThreshold, 0, 1000000, 10000},
    {&SettingData::sendCountTimeout, 0, 20000, 10},
    {&SettingData::sendProcessQueueThreshold, 0, 100000, 1000},
};

template <size_t N> void clampToRanges(SettingData& settings, const transferRange (&ranges)[N])
{
    for (const auto& range : ranges) {
        DWORD& value = settings.*range.value;
        if (value < range.lowest || value > range.highest) {
            value = range.replacement;
        }
    }
}

stubString computerName()
{
    wchar_t name[16];
    name[0] = L'\0';
    DWORD size = 16;
    if (!GetComputerNameW(name, &size)) {
        name[0] = L'\0';
    }
    name[15] = L'\0';
    return stubString(name);
}

stubString iisWebRootOrEmpty()
{
    stubString root;
    getIisWebRoot(root);
    return root;
}

} // namespace

const wchar_t* const SettingData::builtInGlobalHookDlls[builtInGlobalHookDllCount] = {
    L"hmpalert.dll", L"imghook.dll", L"sugarsyncshellext.dll", L"sscbfsmntnt3.dll", L"pghook.dll",
};

SettingData::SettingData(bool resetSymbolSettings)
{
    settingsLoadStatus = 1;
    hostName = computerName();
    ipcType = 2;
    useHostName = true;
    ipAddress = 0;
    portNumber = 45340;
    resetToDefaults(true, true, resetSymbolSettings);
    setDefaultWorkerSettings();
    setDefaultSendSettings();
    setDefaultDelayedTransferSettings();
    resetApplicationsToMonitor();
    // Last construction step: the function hook information debug record.
    fhiDebugData.reset(getProductLogFilePath(L"", kProductDisplayName, kProductLogFileName));
}

SettingData::~SettingData()
{
    closeRegistryKeys(nullptr);
    clearApplicationsToMonitor();
}

// One line per value, in the order of the defaults' list.
void SettingData::resetToDefaults(bool themeColours, bool hookDllLists, bool symbolSettings)
{
    isGlobalSharedMemory = 0;
    nexorID = 0;
    enableDelayLoadedHooks = true;
    contextLinesBefore = 4;
    contextLinesAfter = 4;
    displayWholeFunction = false;
    numLinesBefore = 5;
    numLinesAfter = 5;
    tabSize = 4;
    editingStyle = 0;
    editInNewMsDevProcess = false;
    allowDiagnostics = true;
    if (themeColours) {
        sourceColour = twlUXThemeColours::getTextEditorSourceCodeColour();
        sourceAllocColour = twlUXThemeColours::getTextEditorSourceAllocColour();
        selectedColour = twlUXThemeColours::getTextEditorSelectionColour();
        unselectedColour = twlUXThemeColours::getTextEditorNoSelectionColour();
    }
    collectEnabled = true;
    feedbackWhilstInjecting = true;
    suppressPipeWarnings = false;
    terminatePipeWarnings = false;
    if (symbolSettings) {
        symbolSettingsData.reset(TRUE);
    }
    if (hookDllLists) {
        uiGlobalHookDLLs.removeAllStrings();
        uiGlobalHookDisallow.RemoveAll();
        addDefaultGlobalHookDlls();
    }
    unloadResidentGlobalHookDLLs = false;
    stubGlobalHookDLLs.removeAllStrings(); // whatever hookDllLists says: it is the stub's, not the user's
    stubProcessHandle = ~0ULL;
    stubProcessMainThreadHandle = ~0ULL;
    stubProcessMainThreadId = 0;
    stubStartLow = 0;
    stubStartHigh = 0;
    findFuncMatchCase = false;
    findFuncWholeFunction = false;
    findFuncName.Empty();
    guiTabDisplay.RemoveAll();
    dontDisplayTabWarning = false;
    dontDisplayTutorialTabWarning = false;
    iisDiskDirectory = iisWebRootOrEmpty();
    iisWebRoot = iisDiskDirectory;
    diskDirectory = getDataTransferFolder();
    iisIsapiDLL.Empty();
    iisProcess = L"$_TWL_ANY_IIS_$";
    iisUrl.Empty();
    iisWebBrowser.Empty();
    iisDontShowDebugInfoMissingAgain = false;
    iisDontShowNotLinkedToServiceAPIAgain = false;
    nativeServicesDontShowNotLinkedToServiceAPIAgain = false;
    visualStudioSettingsVsLinkerUsedDontShowAgain = false;
    stopIISWebDevelopmentServerWhenBrowserClosed = false;
    wdsServer.Empty();
    wdsWebBrowser.Empty();
    wdsPath.Empty();
    wdsVirtualPath = L"/";
    wdsURL.Empty();
    wdsPort = 49158;
    defaultCoInit = 2;
    dontReportCoInitErrors = 0;
    dataCollectionType = 2;
    dotNetType = 0;
    collectDotNetRuntimeData = false;
    symbolLoadPreferenceData.reset();
    uxTheme = 1;
    doNotInteractWithUser = 0;
    dontReportWrongArchitectureDLLs = 0;
    resetApplicationsToMonitor();
    debugLogFile.Empty();
    debugLogFile_WriteNewFile = 1;
    debugDataTransfer = 0;
    debugStartupOrder = 0;
    debugHookControl = 0;
    debugBreakpoint = 0;
    debugTrace = 0;
    debugDelayLoad = 0;
    debugSendPackage = 0;
    debugStubReceive = 0;
    debugDllMainHook = 0;
    debugHookCoordinator = 0;
    debugImportDescriptor = 0;
    debugDoAfterHook = 0;
    debugEnableBreakpoints = 0;
    debugLogComputerInfo = 0;
    debugResetLogFileAtStartup = 0;
    debugLastError = 0;
    debugSync = 0;
    debugReportIATFunctionsThatHaveBeenHooked = 0;
}

void SettingData::assign(const SettingData& other)
{
    if (&other == this) {
        return;
    }
    copyFields(*this, other, kCopyCommunication);
    copyFields(*this, other, kTransferAndEditor);
    symbolSettingsData = other.symbolSettingsData;
    copyFields(*this, other, kCopyListsAndStub);
    copyApplicationsToMonitor(other);
    copyFields(*this, other, kTabWarningsWebAndRuntime);
    symbolLoadPreferenceData = other.symbolLoadPreferenceData;
    copyFields(*this, other, kCopyThemeAndDebug);
}

void SettingData::validateWorkerSettings()
{
    clampToRanges(*this, kWorkerRanges);
}

void SettingData::validateSendSettings()
{
    clampToRanges(*this, kSendRanges);
}

void SettingData::setDefaultWorkerSettings()
{
    uiReceiveWorkerQueueThreshold = 1000000;
    uiReceiveWorkerQueueThresholdHysterisis = 10000;
    countThreshold = 1000;
    processSleepThreshold = 100;
    workerTimeout = 50;
    dataFileSize = 100000;
}

void SettingData::setDefaultSendSettings()
{
    sendThresholdTimeout = 10;
    sendThreshold = 10000;
    sendCountTimeout = 10;
    sendProcessQueueThreshold = 1000;
}

void SettingData::setDefaultDelayedTransferSettings()
{
    allowDelayedDataTransfer = false;
    autoAllowDelayedDataTransfer = true;
    uiReceiveThresholdForAutoDataTransferDelay = 500000;
}

DWORD SettingData::getColourSignature() const
{
    DWORD signature = sourceColour;
    signature = (signature * 2) ^ sourceAllocColour;
    signature = (signature * 2) ^ selectedColour;
    signature = (signature * 2) ^ unselectedColour;
    return signature * 2;
}

BOOL SettingData::dataCollectionIncludesNative() const
{
    return dataCollectionType == 0 || dataCollectionType == 2 ? TRUE : FALSE;
}

BOOL SettingData::dataCollectionIncludesDotNet() const
{
    return dataCollectionType == 1 || dataCollectionType == 2 ? TRUE : FALSE;
}

BOOL SettingData::dataCollectionIsMixed() const
{
    return dataCollectionType == 2 ? TRUE : FALSE;
}

BOOL SettingData::readFhiDebugSettings(readWriteSettings* reader)
{
    return readFhiDebugData(fhiDebugData, reader);
}

BOOL SettingData::writeFhiDebugSettings(const wchar_t* log, readWriteSettings* writer, BOOL saveDeveloperOptions,
                                        BOOL saveStandardOptions)
{
    return writeFhiDebugData(fhiDebugData, log, writer, saveDeveloperOptions, saveStandardOptions);
}

BOOL SettingData::loadSettings(readWriteSettings& reader)
{
    readFields(*this, reader, kLoadCommunication);
    readFields(*this, reader, kTransferAndEditor);
    symbolSettingsData.load(reader);
    loadHookDllLists(reader);
    readFields(*this, reader, kLoadStubAndFind);
    loadApplicationsToMonitor(reader);
    readFields(*this, reader, kTabWarningsWebAndRuntime);
    symbolLoadPreferenceData.load(reader);
    readFields(*this, reader, kLoadThemeAndLog);
    readFhiDebugSettings(&reader);
    readFields(*this, reader, kLoadDebug);
    validateWorkerSettings();
    validateSendSettings();
    return TRUE;
}

BOOL SettingData::saveSettings(const wchar_t* log, readWriteSettings& writer)
{
    bool ok = writeFields(*this, log, writer, kSaveCommunication);
    validateWorkerSettings();
    validateSendSettings();
    ok = writeFields(*this, log, writer, kSaveSharedMemory) && ok;
    ok = writeFields(*this, log, writer, kTransferAndEditor) && ok;
    ok = symbolSettingsData.save(log, writer) && ok;
    ok = writeFields(*this, log, writer, kSaveStubAndFind) && ok;
    ok = writeFields(*this, log, writer, kTabWarningsWebAndRuntime) && ok;
    ok = symbolLoadPreferenceData.save(log, writer) && ok;
    ok = writeFields(*this, log, writer, kSaveTheme) && ok;
    ok = saveApplicationsToMonitor(log, writer) && ok;
    return ok ? TRUE : FALSE;
}

void SettingData::clearHookDllLists()
{
    uiGlobalHookDLLs.removeAllStrings();
    uiGlobalHookDisallow.RemoveAll();
    stubGlobalHookDLLs.removeAllStrings();
}

BOOL SettingData::describeSettings(loadSaveDataTypeSet& set)
{
    return describeFields(*this, set, kDescribe) ? TRUE : FALSE;
}

BOOL SettingData::acceptsFileName(const wchar_t* name)
{
    (void)name;
    return TRUE;
}

BOOL SettingData::reservedOperation()
{
    return TRUE;
}
