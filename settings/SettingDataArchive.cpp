// SettingData: the settings archive file and this layer's archive section.
//
// Each layer writes its own section after its base layer's section, and each section starts
// with its own version, so that files of every older version are read and what they lack gets
// the value given in the section's table.
#include "settings/SettingData.h"

#include "environment/iisWebRoot.h"
#include "location/productFolders.h"
#include "platform/framework/CArchive.h"
#include "platform/framework/CFile.h"
#include "platform/support/safeFileSave.h"
#include "platform/support/uniqueHandle.h"
#include "storage/archiveField.h"
#include "storage/settingFields.h"


namespace {

const DWORD kSectionVersion = 32;

void validateTransferSettings(SettingData& settings)
{
    settings.validateWorkerSettings();
    settings.validateSendSettings();
}

void trimGlobalHookDisallow(SettingData& settings)
{
    settings.trimGlobalHookDisallow();
}

void storeSymbolSettings(SettingData& settings, CArchive& ar)
{
    settings.symbolSettingsData.storeToArchive(ar);
}

void loadSymbolSettings(SettingData& settings, CArchive& ar)
{
    settings.symbolSettingsData.loadFromArchive(ar);
}

// DWORD count, then one record form per non-null record; the count is that of the records
// written, so that a reader never takes the bytes after the list for a record.
void storeApplicationsToMonitor(SettingData& settings, CArchive& ar)
{
    const CStubVector<applicationToMonitorInfo*>& records = settings.applicationsToMonitor;
    DWORD written = 0;
    for (unsigned int i = 0; i < records.GetCount(); ++i) {
        written += records.GetAt(i) != nullptr ? 1 : 0;
    }
    ar << written;
    for (unsigned int i = 0; i < records.GetCount(); ++i) {
        if (const applicationToMonitorInfo* record = records.GetAt(i)) {
            record->storeToArchive(ar);
        }
    }
}

// The object's records are deleted, every record read is appended (no completeness test),
// then the stored test console entries are brought up to date.
void loadApplicationsToMonitor(SettingData& settings, CArchive& ar)
{
    settings.clearApplicationsToMonitor();
    loadArchiveRecords<applicationToMonitorInfo>(ar, settings.applicationsToMonitor);
    settings.upgradeTestHostEntries();
}

void storeSymbolLoadPreferences(SettingData& settings, CArchive& ar)
{
    settings.symbolLoadPreferenceData.storeToArchive(ar);
}

void loadSymbolLoadPreferences(SettingData& settings, CArchive& ar)
{
    settings.symbolLoadPreferenceData.loadFromArchive(ar);
}

void resetSymbolLoadPreferences(SettingData& settings)
{
    settings.symbolLoadPreferenceData.reset();
}

void iisWebRootOfThisMachine(SettingData& settings)
{
    stubString root;
    getIisWebRoot(root);
    settings.iisWebRoot = root;
}

typedef archiveField<SettingData> element;
#define ELEMENT(name) SETTING_FIELD(SettingData, name)

// The section, in file order: the element, the lowest version whose files hold it, what an
// older file leaves. Elements of every version (from 1) are always read.
const element kSection[] = {
    {archiveVersion, kSectionVersion, 1},
    {L"transfer values validated", whenStoring, &validateTransferSettings},
    {ELEMENT(ipcType), 7, unchanged},
    {ELEMENT(useHostName), 7, unchanged},
    {ELEMENT(hostName), 7, unchanged},
    {ELEMENT(ipAddress), 7, unchanged},
    {ELEMENT(portNumber), 7, unchanged},
    {ELEMENT(uiReceiveWorkerQueueThreshold), 1, unchanged},
    {ELEMENT(uiReceiveWorkerQueueThresholdHysterisis), 1, unchanged},
    {ELEMENT(processSleepThreshold), 1, unchanged},
    {ELEMENT(countThreshold), 1, unchanged},
    {ELEMENT(workerTimeout), 1, unchanged},
    {ELEMENT(dataFileSize), 1, unchanged},
    {ELEMENT(sendThresholdTimeout), 1, unchanged},
    {ELEMENT(sendThreshold), 1, unchanged},
    {ELEMENT(sendCountTimeout), 1, unchanged},
    {ELEMENT(sendProcessQueueThreshold), 1, unchanged},
    {ELEMENT(allowDelayedDataTransfer), 1, unchanged},
    {ELEMENT(autoAllowDelayedDataTransfer), 1, unchanged},
    {ELEMENT(uiReceiveThresholdForAutoDataTransferDelay), 1, unchanged},
    {ELEMENT(sendThresholdTimeout), 1, unchanged}, // the second copies, which win
    {ELEMENT(sendThreshold), 1, unchanged},
    {ELEMENT(sendCountTimeout), 1, unchanged},
    {ELEMENT(allowDelayedDataTransfer), 1, unchanged},
    {ELEMENT(autoAllowDelayedDataTransfer), 1, unchanged},
    {ELEMENT(uiReceiveThresholdForAutoDataTransferDelay), 1, unchanged},
    {L"transfer values validated", whenLoading, &validateTransferSettings},
    {ELEMENT(contextLinesBefore), 1, unchanged},
    {ELEMENT(contextLinesAfter), 1, unchanged},
    {ELEMENT(displayWholeFunction), 1, unchanged},
    {ELEMENT(numLinesBefore), 1, unchanged},
    {ELEMENT(numLinesAfter), 1, unchanged},
    {ELEMENT(tabSize), 1, unchanged},
    {ELEMENT(editingStyle), 1, unchanged},
    {ELEMENT(editInNewMsDevProcess), 1, unchanged},
    {ELEMENT(allowDiagnostics), 1, unchanged},
    {ELEMENT(sourceColour), 1, unchanged},
    {ELEMENT(sourceAllocColour), 1, unchanged},
    {ELEMENT(selectedColour), 1, unchanged},
    {ELEMENT(unselectedColour), 1, unchanged},
    {ELEMENT(collectEnabled), 1, unchanged},
    {ELEMENT(feedbackWhilstInjecting), 1, unchanged},
    {L"symbol settings", archivePart, &storeSymbolSettings, &loadSymbolSettings, 1},
    {L"disallow flags trimmed", whenStoring, &trimGlobalHookDisallow},
    {ELEMENT(uiGlobalHookDLLs), 1, unchanged},
    {ELEMENT(uiGlobalHookDisallow), 1, unchanged},
    {L"disallow flags trimmed", whenLoading, &trimGlobalHookDisallow},
    {ELEMENT(stubGlobalHookDLLs), 1, unchanged},
    {ELEMENT(unloadResidentGlobalHookDLLs), 1, unchanged},
    {ELEMENT(stubProcessHandle), 1, unchanged},
    {ELEMENT(stubProcessMainThreadHandle), 1, unchanged},
    {ELEMENT(stubProcessMainThreadId), 1, unchanged},
    {ELEMENT(enableDelayLoadedHooks), 1, unchanged},
    {ELEMENT(findFuncMatchCase), 1, unchanged},
    {ELEMENT(findFuncWholeFunction), 1, unchanged},
    {ELEMENT(findFuncName), 1, unchanged},
    {ELEMENT(guiTabDisplay), 3, unchanged},
    {L"applications to monitor", archivePart, &storeApplicationsToMonitor, &loadApplicationsToMonitor, 4},
    {ELEMENT(dontDisplayTabWarning), 3, unchanged},
    {ELEMENT(dontDisplayTutorialTabWarning), 3, unchanged},
    {ELEMENT(iisDiskDirectory), 6, olderEmpty},
    {ELEMENT(diskDirectory), 8, olderEmpty},
    {ELEMENT(iisWebRoot), 9, &iisWebRootOfThisMachine},
    {ELEMENT(iisIsapiDLL), 9, olderEmpty},
    {ELEMENT(iisProcess), 9, olderText(L"$_TWL_ANY_IIS_$")},
    {ELEMENT(iisDontShowDebugInfoMissingAgain), 9, olderNumber(0)},
    {ELEMENT(iisDontShowNotLinkedToServiceAPIAgain), 19, olderNumber(0)},
    {ELEMENT(nativeServicesDontShowNotLinkedToServiceAPIAgain), 19, olderNumber(0)},
    {ELEMENT(visualStudioSettingsVsLinkerUsedDontShowAgain), 19, olderNumber(0)},
    {ELEMENT(stopIISWebDevelopmentServerWhenBrowserClosed), 19, olderNumber(0)},
    {ELEMENT(iisUrl), 16, olderEmpty},
    {ELEMENT(iisWebBrowser), 16, olderEmpty},
    {ELEMENT(wdsServer), 17, olderEmpty},
    {ELEMENT(wdsWebBrowser), 17, olderEmpty},
    {ELEMENT(wdsPath), 17, olderEmpty},
    {ELEMENT(wdsVirtualPath), 17, olderText(L"/")},
    {ELEMENT(wdsURL), 17, olderEmpty},
    {ELEMENT(wdsPort), 17, olderNumber(49158)},
    {ELEMENT(defaultCoInit), 17, olderNumber(2)},
    {ELEMENT(dontReportCoInitErrors), 20, olderNumber(0)},
    {ELEMENT(dataCollectionType), 21, olderNumber(2)},
    {ELEMENT(dotNetType), 23, olderNumber(0)},
    {ELEMENT(collectDotNetRuntimeData), 24, olderNumber(0)},
    {L"symbol load preferences", archivePart, &storeSymbolLoadPreferences, &loadSymbolLoadPreferences, 25,
     &resetSymbolLoadPreferences},
};

#undef ELEMENT

} // namespace

stubString SettingData::getArchiveFileName()
{
    stubString name = L"c:\\";
    name += kProductDisplayName;
    name += L".vxs_x64";
    name.Remove(L' ');
    return name;
}

BOOL SettingData::loadFromArchiveFile()
{
    return loadFromArchiveFileAt(getArchiveFileName());
}

BOOL SettingData::saveToArchiveFile()
{
    return saveToArchiveFileAt(getArchiveFileName());
}

BOOL SettingData::loadFromArchiveFileAt(const wchar_t* path)
{
    if (!path || !*path)
        return FALSE;
    // Opened here rather than by CFile::Open, whose sharing has no delete.
    uniqueKernelHandle handle(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        return FALSE;
    }
    CFile file(handle.get()); // uses the handle, does not close it
    CArchive ar(&file, CArchive::load, 4096);
    loadFromArchive(ar);
    ar.Close();
    return TRUE;
}

BOOL SettingData::saveToArchiveFileAt(const wchar_t* path)
{
    safeFileSave save;
    if (!save.open(path)) {
        return FALSE;
    }
    bool written = false;
    {
        CFile file(save.handle()); // uses the temporary file's handle, does not close it
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete, 4096);
        try {
            storeToArchive(ar);
            ar.Close();
            written = true;
        } catch (const CArchiveException&) {
            ar.Abort();
        }
    }
    if (!written) {
        save.abandon();
        return FALSE;
    }
    return save.commit() ? TRUE : FALSE;
}

void SettingData::loadFromArchive(CArchive& archive)
{
    loadArchiveElements(*this, archive, kSection);
}

void SettingData::storeToArchive(CArchive& archive)
{
    storeArchiveElements(*this, archive, kSection);
}
