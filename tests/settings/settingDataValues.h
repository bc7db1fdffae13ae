#pragma once
// Values of a SettingData away from their defaults, for the tests that store an object one way
// and read it back another.
#include "settings/SettingData.h"

#include <string>

namespace vxtest {

// Every value that saveSettings writes, set to a value other than its default and inside its
// range.
inline void setEverySavedValue(SettingData& s)
{
    s.ipcType = 3;
    s.hostName = L"builder-7";
    s.useHostName = false;
    s.ipAddress = 0x0A000001;
    s.portNumber = 1234;
    s.enableDelayLoadedHooks = false;
    s.isGlobalSharedMemory = 1;
    s.uiReceiveWorkerQueueThreshold = 999999;
    s.uiReceiveWorkerQueueThresholdHysterisis = 12345;
    s.countThreshold = 10;
    s.processSleepThreshold = 10000;
    s.workerTimeout = 0;
    s.dataFileSize = 50000;
    s.sendThresholdTimeout = 20000;
    s.sendThreshold = 1000000;
    s.sendCountTimeout = 0;
    s.sendProcessQueueThreshold = 100000;
    s.allowDelayedDataTransfer = true;
    s.autoAllowDelayedDataTransfer = false;
    s.uiReceiveThresholdForAutoDataTransferDelay = 123456;
    s.contextLinesBefore = 7;
    s.contextLinesAfter = 8;
    s.displayWholeFunction = true;
    s.numLinesBefore = 9;
    s.numLinesAfter = 10;
    s.tabSize = 8;
    s.editingStyle = 3;
    s.editInNewMsDevProcess = true;
    s.allowDiagnostics = false;
    s.sourceColour = 0x00112233;
    s.sourceAllocColour = 0x00445566;
    s.selectedColour = 0x00778899;
    s.unselectedColour = 0x00AABBCC;
    s.collectEnabled = false;
    s.feedbackWhilstInjecting = false;
    s.suppressPipeWarnings = true;
    s.terminatePipeWarnings = true;

    symbolSettings& y = s.symbolSettingsData;
    y.pdbSearchPath = L"c:\\pdb;d:\\pdb";
    y.allowModifyPDBSearchPath = 0;
    y.symEnvVarChosen = true;
    y.symEnvVarNTSymbolPath = true;
    y.symEnvVarAltSymbolPath = true;
    y.symEnvVarAlternateSymbolPath = true;
    y.symEnvVarSymCachePath = true;
    for (int i = 0; i < 4; ++i) {
        const std::wstring n = std::to_wstring(i);
        y.symbolServers[i].enableSymbolServer = i % 2 == 0;
        y.symbolServers[i].symbolServerDLL = (L"c:\\dbg" + n + L"\\symsrv.dll").c_str();
        y.symbolServers[i].localSymbolStoreDirectory = (L"c:\\store" + n).c_str();
        y.symbolServers[i].symbolServer = (L"https://symbols" + n + L".example").c_str();
        y.symbolServers[i].exeDllDirectory = (L"c:\\bin" + n).c_str();
    }
    y.symbolServerLookupBehaviour = 2;
    y.pathToSymChk = L"c:\\tools\\symchk.exe";
    y.useSymbolServerProxy = true;
    y.symbolServerProxyName = L"proxy.example";
    y.symbolServerProxyPort = 8080;
    y.collectDbgHelpDebugMessages = false;
    y.debugTwlDbgHelpSymbolReader = true;
    y.symbolLoadPreferences.loadSymbolsForOperatingSystemPDB = true;
    y.symbolLoadPreferences.loadSymbolsForApplicationCOFF = false;

    s.stubProcessHandle = 0x1122334455667788ull;
    s.stubProcessMainThreadHandle = 0x0102030405060708ull;
    s.stubProcessMainThreadId = 4321;
    s.unloadResidentGlobalHookDLLs = true;
    s.findFuncMatchCase = true;
    s.findFuncWholeFunction = true;
    s.findFuncName = L"main";
    s.dontDisplayTabWarning = true;
    s.dontDisplayTutorialTabWarning = true;
    s.iisDiskDirectory = L"c:\\inetpub\\disk";
    s.diskDirectory = L"c:\\transfer";
    s.iisWebRoot = L"c:\\inetpub\\wwwroot";
    s.iisIsapiDLL = L"isapi.dll";
    s.iisProcess = L"w3wp.exe";
    s.iisUrl = L"http://localhost/app";
    s.iisWebBrowser = L"c:\\browser.exe";
    s.iisDontShowDebugInfoMissingAgain = true;
    s.iisDontShowNotLinkedToServiceAPIAgain = true;
    s.nativeServicesDontShowNotLinkedToServiceAPIAgain = true;
    s.visualStudioSettingsVsLinkerUsedDontShowAgain = true;
    s.stopIISWebDevelopmentServerWhenBrowserClosed = true;
    s.wdsServer = L"c:\\wds.exe";
    s.wdsWebBrowser = L"c:\\other.exe";
    s.wdsPath = L"c:\\site";
    s.wdsVirtualPath = L"/site";
    s.wdsURL = L"http://localhost:8080/";
    s.wdsPort = 8080;
    s.defaultCoInit = 0;
    s.dontReportCoInitErrors = 1;
    s.dataCollectionType = 1;
    s.dotNetType = 3;
    s.collectDotNetRuntimeData = true;
    s.symbolLoadPreferenceData.symbolLoadPreference = 12;
    s.symbolLoadPreferenceData.customFlags[0].loadSymbolsForApplicationPDB = false;
    s.symbolLoadPreferenceData.customFlags[1].loadSymbolsForApplicationTDS = false;
    s.symbolLoadPreferenceData.customFlags[2].loadSymbolsForApplicationMAP = false;
    s.symbolLoadPreferenceData.customFlags[3].loadSymbolsForOperatingSystemPDB = true;
    s.uxTheme = 2;
    s.doNotInteractWithUser = 1;
    s.dontReportWrongArchitectureDLLs = 1;

    // Two applications of their own instead of the built-in one; the first with a path longer
    // than any fixed buffer.
    s.clearApplicationsToMonitor();
    auto* first = new applicationToMonitorInfo;
    first->setProgramType(4);
    first->setExe((L"c:\\" + std::wstring(1200, L'a') + L"\\dotnet.exe").c_str());
    first->setDll(L"c:\\app\\service.dll");
    first->addApplicationByName(0, L"worker.exe", L"worker.dll");
    first->addApplicationByName(0, L"helper.exe", nullptr);
    first->setDefaultApplication(L"worker.exe", L"worker.dll");
    s.applicationsToMonitor.Add(first);
    auto* second = new applicationToMonitorInfo;
    second->setProgramType(2);
    second->setExe(L"host.exe");
    second->setDefaultApplication(getNoDefaultApplicationText(), nullptr);
    s.applicationsToMonitor.Add(second);
}

} // namespace vxtest
