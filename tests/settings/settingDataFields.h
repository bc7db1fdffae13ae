#pragma once
// Every field of a SettingData as a text, field by field in declaration order, so that two
// objects can be compared and a difference named. Lists, the symbol settings and the
// applications to monitor are rendered element by element.
#include "settings/SettingData.h"

#include <string>
#include <utility>
#include <vector>

namespace vxtest {

typedef std::vector<std::pair<std::string, std::wstring>> fieldTexts;

class fieldRenderer {
public:
    fieldTexts out;

    void add(const std::string& name, bool value) { out.emplace_back(name, value ? L"true" : L"false"); }
    void add(const std::string& name, int value) { out.emplace_back(name, std::to_wstring(value)); }
    void add(const std::string& name, DWORD value) { out.emplace_back(name, std::to_wstring(value)); }
    void add(const std::string& name, WORD value) { out.emplace_back(name, std::to_wstring(value)); }
    void add(const std::string& name, unsigned __int64 value) { out.emplace_back(name, std::to_wstring(value)); }
    void add(const std::string& name, const stubString& value) { out.emplace_back(name, value.c_str()); }
    void add(const std::string& name, const CPersistStubStringArray& list)
    {
        add(name + ".count", static_cast<DWORD>(list.GetCount()));
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            out.emplace_back(name + "[" + std::to_string(i) + "]", list.GetAt(i) ? list.GetAt(i)->c_str() : L"<null>");
    }
    void add(const std::string& name, const CStubVector<unsigned int>& list)
    {
        add(name + ".count", static_cast<DWORD>(list.GetCount()));
        for (unsigned int i = 0; i < list.GetCount(); ++i)
            add(name + "[" + std::to_string(i) + "]", static_cast<DWORD>(list.GetAt(i)));
    }
    void add(const std::string& name, const symbolLoadFlags& flags)
    {
        add(name + ".OperatingSystemPDB", flags.loadSymbolsForOperatingSystemPDB);
        add(name + ".PDB", flags.loadSymbolsForApplicationPDB);
        add(name + ".TDS", flags.loadSymbolsForApplicationTDS);
        add(name + ".DWARF", flags.loadSymbolsForApplicationDWARF);
        add(name + ".STABS", flags.loadSymbolsForApplicationSTABS);
        add(name + ".COFF", flags.loadSymbolsForApplicationCOFF);
        add(name + ".MAP", flags.loadSymbolsForApplicationMAP);
    }
    void add(const std::string& name, const symbolSettings& s)
    {
        add(name + ".pdbSearchPath", s.pdbSearchPath);
        add(name + ".allowModifyPDBSearchPath", s.allowModifyPDBSearchPath);
        add(name + ".symEnvVarChosen", s.symEnvVarChosen);
        add(name + ".symEnvVarNTSymbolPath", s.symEnvVarNTSymbolPath);
        add(name + ".symEnvVarAltSymbolPath", s.symEnvVarAltSymbolPath);
        add(name + ".symEnvVarAlternateSymbolPath", s.symEnvVarAlternateSymbolPath);
        add(name + ".symEnvVarSymCachePath", s.symEnvVarSymCachePath);
        for (int i = 0; i < 4; ++i) {
            const std::string e = name + ".server" + std::to_string(i);
            add(e + ".enable", s.symbolServers[i].enableSymbolServer);
            add(e + ".dll", s.symbolServers[i].symbolServerDLL);
            add(e + ".store", s.symbolServers[i].localSymbolStoreDirectory);
            add(e + ".server", s.symbolServers[i].symbolServer);
            add(e + ".exeDll", s.symbolServers[i].exeDllDirectory);
        }
        add(name + ".symbolServerLookupBehaviour", s.symbolServerLookupBehaviour);
        add(name + ".pathToSymChk", s.pathToSymChk);
        add(name + ".useSymbolServerProxy", s.useSymbolServerProxy);
        add(name + ".symbolServerProxyName", s.symbolServerProxyName);
        add(name + ".symbolServerProxyPort", s.symbolServerProxyPort);
        add(name + ".collectDbgHelpDebugMessages", s.collectDbgHelpDebugMessages);
        add(name + ".debugTwlDbgHelpSymbolReader", s.debugTwlDbgHelpSymbolReader);
        add(name + ".flags", s.symbolLoadPreferences);
    }
    void add(const std::string& name, const symbolLoadPreferenceInfo& p)
    {
        add(name + ".symbolLoadPreference", p.symbolLoadPreference);
        for (int i = 0; i < 4; ++i)
            add(name + ".custom" + std::to_string(i + 1), p.customFlags[i]);
    }
    void add(const std::string& name, const applicationToMonitor& a)
    {
        add(name + ".type", a.getProgramType());
        add(name + ".exe", a.getExe());
        add(name + ".dll", a.getDll());
    }
    void add(const std::string& name, const CStubVector<applicationToMonitorInfo*>& list)
    {
        add(name + ".count", static_cast<DWORD>(list.GetCount()));
        for (unsigned int i = 0; i < list.GetCount(); ++i) {
            const std::string r = name + "[" + std::to_string(i) + "]";
            const applicationToMonitorInfo* info = list.GetAt(i);
            if (info == nullptr) {
                out.emplace_back(r, L"<null>");
                continue;
            }
            add(r + ".type", info->getProgramType());
            add(r + ".exe", info->getExe());
            add(r + ".dll", info->getDll());
            add(r + ".default", info->getDefaultApplication());
            add(r + ".children", static_cast<DWORD>(info->getApplicationCount()));
            for (unsigned int c = 0; c < info->getApplicationCount(); ++c)
                add(r + ".child" + std::to_string(c), info->getApplication(c));
        }
    }
    void add(const std::string& name, const _fhiDebugData& record)
    {
        out.emplace_back(name + ".path", record.fhiDebugLogFileName);
        const int* switches = &record.fhiDebugDoDisassembly;
        for (int i = 0; i < 15; ++i)
            add(name + ".switch" + std::to_string(i), switches[i]);
    }
};

#define VX_FIELD(field) r.add(#field, s.field)

// Every field, in declaration order (the lock and the registry keys excepted).
inline fieldTexts everyField(const SettingData& s)
{
    fieldRenderer r;
    VX_FIELD(enableDelayLoadedHooks);
    VX_FIELD(uiReceiveWorkerQueueThreshold);
    VX_FIELD(uiReceiveWorkerQueueThresholdHysterisis);
    VX_FIELD(processSleepThreshold);
    VX_FIELD(countThreshold);
    VX_FIELD(workerTimeout);
    VX_FIELD(dataFileSize);
    VX_FIELD(sendThresholdTimeout);
    VX_FIELD(sendThreshold);
    VX_FIELD(sendCountTimeout);
    VX_FIELD(sendProcessQueueThreshold);
    VX_FIELD(allowDelayedDataTransfer);
    VX_FIELD(autoAllowDelayedDataTransfer);
    VX_FIELD(uiReceiveThresholdForAutoDataTransferDelay);
    VX_FIELD(nexorID);
    VX_FIELD(contextLinesBefore);
    VX_FIELD(contextLinesAfter);
    VX_FIELD(displayWholeFunction);
    VX_FIELD(numLinesBefore);
    VX_FIELD(numLinesAfter);
    VX_FIELD(tabSize);
    VX_FIELD(allowDiagnostics);
    VX_FIELD(editingStyle);
    VX_FIELD(editInNewMsDevProcess);
    VX_FIELD(sourceColour);
    VX_FIELD(sourceAllocColour);
    VX_FIELD(selectedColour);
    VX_FIELD(unselectedColour);
    VX_FIELD(collectEnabled);
    VX_FIELD(feedbackWhilstInjecting);
    VX_FIELD(suppressPipeWarnings);
    VX_FIELD(terminatePipeWarnings);
    VX_FIELD(stubProcessHandle);
    VX_FIELD(stubProcessMainThreadHandle);
    VX_FIELD(stubProcessMainThreadId);
    VX_FIELD(stubStartLow);
    VX_FIELD(stubStartHigh);
    VX_FIELD(symbolSettingsData);
    VX_FIELD(symbolLoadPreferenceData);
    VX_FIELD(stubGlobalHookDLLs);
    VX_FIELD(uiGlobalHookDLLs);
    VX_FIELD(uiGlobalHookDisallow);
    VX_FIELD(unloadResidentGlobalHookDLLs);
    VX_FIELD(findFuncMatchCase);
    VX_FIELD(findFuncWholeFunction);
    VX_FIELD(findFuncName);
    VX_FIELD(dontDisplayTabWarning);
    VX_FIELD(dontDisplayTutorialTabWarning);
    VX_FIELD(doNotInteractWithUser);
    VX_FIELD(dontReportWrongArchitectureDLLs);
    VX_FIELD(applicationsToMonitor);
    VX_FIELD(sourceCodePaths);
    VX_FIELD(sourceCode3rdPartyPaths);
    VX_FIELD(ipcType);
    VX_FIELD(hostName);
    VX_FIELD(useHostName);
    VX_FIELD(ipAddress);
    VX_FIELD(portNumber);
    VX_FIELD(iisDiskDirectory);
    VX_FIELD(diskDirectory);
    VX_FIELD(iisWebRoot);
    VX_FIELD(iisIsapiDLL);
    VX_FIELD(iisProcess);
    VX_FIELD(iisUrl);
    VX_FIELD(iisWebBrowser);
    VX_FIELD(iisDontShowDebugInfoMissingAgain);
    VX_FIELD(iisDontShowNotLinkedToServiceAPIAgain);
    VX_FIELD(nativeServicesDontShowNotLinkedToServiceAPIAgain);
    VX_FIELD(visualStudioSettingsVsLinkerUsedDontShowAgain);
    VX_FIELD(stopIISWebDevelopmentServerWhenBrowserClosed);
    VX_FIELD(wdsServer);
    VX_FIELD(wdsWebBrowser);
    VX_FIELD(wdsPath);
    VX_FIELD(wdsVirtualPath);
    VX_FIELD(wdsURL);
    VX_FIELD(wdsPort);
    VX_FIELD(defaultCoInit);
    VX_FIELD(dontReportCoInitErrors);
    VX_FIELD(dataCollectionType);
    VX_FIELD(dotNetType);
    VX_FIELD(collectDotNetRuntimeData);
    VX_FIELD(uxTheme);
    VX_FIELD(fhiDebugData);
    VX_FIELD(debugLogFile);
    VX_FIELD(debugLogFile_WriteNewFile);
    VX_FIELD(debugDataTransfer);
    VX_FIELD(debugStartupOrder);
    VX_FIELD(debugHookControl);
    VX_FIELD(debugBreakpoint);
    VX_FIELD(debugTrace);
    VX_FIELD(debugDelayLoad);
    VX_FIELD(debugSendPackage);
    VX_FIELD(debugStubReceive);
    VX_FIELD(debugDllMainHook);
    VX_FIELD(debugHookCoordinator);
    VX_FIELD(debugImportDescriptor);
    VX_FIELD(debugDoAfterHook);
    VX_FIELD(debugEnableBreakpoints);
    VX_FIELD(debugLogComputerInfo);
    VX_FIELD(debugResetLogFileAtStartup);
    VX_FIELD(debugLastError);
    VX_FIELD(debugSync);
    VX_FIELD(debugReportIATFunctionsThatHaveBeenHooked);
    VX_FIELD(guiTabDisplay);
    VX_FIELD(isGlobalSharedMemory);
    VX_FIELD(settingsLoadStatus);
    return r.out;
}

#undef VX_FIELD

// The names (prefixes of the rendered names) whose fields differ between a and b.
inline std::vector<std::string> differences(const fieldTexts& a, const fieldTexts& b)
{
    std::vector<std::string> names;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            names.push_back(a[i].first == b[i].first ? a[i].first : a[i].first + "/" + b[i].first);
    if (a.size() != b.size())
        names.push_back("<different number of rendered fields>");
    return names;
}

// True when the rendered name is `field` itself or one of its parts.
inline bool belongsTo(const std::string& rendered, const std::string& field)
{
    return rendered == field ||
           (rendered.size() > field.size() && rendered.compare(0, field.size(), field) == 0 &&
            (rendered[field.size()] == '.' || rendered[field.size()] == '['));
}

} // namespace vxtest
