#include "settings/SettingData.h"

#include "platform/theme/twlUXThemeColours.h"
#include "settings/settingDataFixture.h"
#include "support/ScratchFolder.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using vxtest::text;

class SettingDataDefaults : public vxtest::SettingDataTest {};

std::wstring shown(bool value)
{
    return value ? L"1" : L"0";
}
std::wstring shown(int value)
{
    return std::to_wstring(value);
}
std::wstring shown(DWORD value)
{
    return std::to_wstring(value);
}
std::wstring shown(WORD value)
{
    return std::to_wstring(value);
}
std::wstring shown(unsigned __int64 value)
{
    return std::to_wstring(value);
}
std::wstring shown(const stubString& value)
{
    return value.c_str();
}
std::wstring shown(const wchar_t* value)
{
    return value;
}

struct defaultRow {
    const char* field;
    std::function<std::wstring(const SettingData&)> actual;
    std::wstring expected;
};

#define DEFAULT(field, expected) {#field, [](const SettingData& s) { return shown(s.field); }, shown(expected)}

std::wstring computerName()
{
    wchar_t name[16] = L"";
    DWORD size = 16;
    GetComputerNameW(name, &size);
    return name;
}

// Every scalar and string field of the field table, in declaration order, with its default.
std::vector<defaultRow> defaultsTable(const std::wstring& dataTransferFolder)
{
    return {
        DEFAULT(enableDelayLoadedHooks, true),
        DEFAULT(uiReceiveWorkerQueueThreshold, DWORD(1000000)),
        DEFAULT(uiReceiveWorkerQueueThresholdHysterisis, DWORD(10000)),
        DEFAULT(processSleepThreshold, DWORD(100)),
        DEFAULT(countThreshold, DWORD(1000)),
        DEFAULT(workerTimeout, DWORD(50)),
        DEFAULT(dataFileSize, DWORD(100000)),
        DEFAULT(sendThresholdTimeout, DWORD(10)),
        DEFAULT(sendThreshold, DWORD(10000)),
        DEFAULT(sendCountTimeout, DWORD(10)),
        DEFAULT(sendProcessQueueThreshold, DWORD(1000)),
        DEFAULT(allowDelayedDataTransfer, false),
        DEFAULT(autoAllowDelayedDataTransfer, true),
        DEFAULT(uiReceiveThresholdForAutoDataTransferDelay, DWORD(500000)),
        DEFAULT(nexorID, DWORD(0)),
        DEFAULT(contextLinesBefore, DWORD(4)),
        DEFAULT(contextLinesAfter, DWORD(4)),
        DEFAULT(displayWholeFunction, false),
        DEFAULT(numLinesBefore, DWORD(5)),
        DEFAULT(numLinesAfter, DWORD(5)),
        DEFAULT(tabSize, DWORD(4)),
        DEFAULT(allowDiagnostics, true),
        DEFAULT(editingStyle, DWORD(0)),
        DEFAULT(editInNewMsDevProcess, false),
        DEFAULT(sourceColour, DWORD(twlUXThemeColours::getTextEditorSourceCodeColour())),
        DEFAULT(sourceAllocColour, DWORD(twlUXThemeColours::getTextEditorSourceAllocColour())),
        DEFAULT(selectedColour, DWORD(twlUXThemeColours::getTextEditorSelectionColour())),
        DEFAULT(unselectedColour, DWORD(twlUXThemeColours::getTextEditorNoSelectionColour())),
        DEFAULT(collectEnabled, true),
        DEFAULT(feedbackWhilstInjecting, true),
        DEFAULT(suppressPipeWarnings, false),
        DEFAULT(terminatePipeWarnings, false),
        DEFAULT(stubProcessHandle, ~0ULL),
        DEFAULT(stubProcessMainThreadHandle, ~0ULL),
        DEFAULT(stubProcessMainThreadId, DWORD(0)),
        DEFAULT(stubStartLow, DWORD(0)),
        DEFAULT(stubStartHigh, DWORD(0)),
        DEFAULT(unloadResidentGlobalHookDLLs, false),
        DEFAULT(findFuncMatchCase, false),
        DEFAULT(findFuncWholeFunction, false),
        DEFAULT(findFuncName, L""),
        DEFAULT(dontDisplayTabWarning, false),
        DEFAULT(dontDisplayTutorialTabWarning, false),
        DEFAULT(doNotInteractWithUser, 0),
        DEFAULT(dontReportWrongArchitectureDLLs, 0),
        DEFAULT(ipcType, DWORD(2)),
        DEFAULT(hostName, computerName().c_str()),
        DEFAULT(useHostName, true),
        DEFAULT(ipAddress, DWORD(0)),
        DEFAULT(portNumber, WORD(45340)),
        DEFAULT(iisDiskDirectory, L""), // no IIS web root in the sandbox
        DEFAULT(diskDirectory, dataTransferFolder.c_str()),
        DEFAULT(iisWebRoot, L""),
        DEFAULT(iisIsapiDLL, L""),
        DEFAULT(iisProcess, L"$_TWL_ANY_IIS_$"),
        DEFAULT(iisUrl, L""),
        DEFAULT(iisWebBrowser, L""),
        DEFAULT(iisDontShowDebugInfoMissingAgain, false),
        DEFAULT(iisDontShowNotLinkedToServiceAPIAgain, false),
        DEFAULT(nativeServicesDontShowNotLinkedToServiceAPIAgain, false),
        DEFAULT(visualStudioSettingsVsLinkerUsedDontShowAgain, false),
        DEFAULT(stopIISWebDevelopmentServerWhenBrowserClosed, false),
        DEFAULT(wdsServer, L""),
        DEFAULT(wdsWebBrowser, L""),
        DEFAULT(wdsPath, L""),
        DEFAULT(wdsVirtualPath, L"/"),
        DEFAULT(wdsURL, L""),
        DEFAULT(wdsPort, WORD(49158)),
        DEFAULT(defaultCoInit, DWORD(2)),
        DEFAULT(dontReportCoInitErrors, 0),
        DEFAULT(dataCollectionType, DWORD(2)),
        DEFAULT(dotNetType, DWORD(0)),
        DEFAULT(collectDotNetRuntimeData, false),
        DEFAULT(uxTheme, DWORD(1)),
        DEFAULT(debugLogFile, L""),
        DEFAULT(debugLogFile_WriteNewFile, 1),
        DEFAULT(debugDataTransfer, DWORD(0)),
        DEFAULT(debugStartupOrder, 0),
        DEFAULT(debugHookControl, 0),
        DEFAULT(debugBreakpoint, 0),
        DEFAULT(debugTrace, 0),
        DEFAULT(debugDelayLoad, 0),
        DEFAULT(debugSendPackage, 0),
        DEFAULT(debugStubReceive, 0),
        DEFAULT(debugDllMainHook, 0),
        DEFAULT(debugHookCoordinator, 0),
        DEFAULT(debugImportDescriptor, 0),
        DEFAULT(debugDoAfterHook, 0),
        DEFAULT(debugEnableBreakpoints, 0),
        DEFAULT(debugLogComputerInfo, 0),
        DEFAULT(debugResetLogFileAtStartup, 0),
        DEFAULT(debugLastError, 0),
        DEFAULT(debugSync, 0),
        DEFAULT(debugReportIATFunctionsThatHaveBeenHooked, 0),
        DEFAULT(isGlobalSharedMemory, 0),
        DEFAULT(settingsLoadStatus, DWORD(1)),
    };
}

std::vector<std::wstring> strings(const CPersistStubStringArray& list)
{
    std::vector<std::wstring> out;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i) ? list.GetAt(i)->c_str() : L"<null>");
    return out;
}

std::vector<unsigned int> numbers(const CStubVector<unsigned int>& list)
{
    std::vector<unsigned int> out;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i));
    return out;
}

const std::vector<std::wstring> kBuiltInDlls = {L"hmpalert.dll", L"imghook.dll", L"sugarsyncshellext.dll",
                                                L"sscbfsmntnt3.dll", L"pghook.dll"};

} // namespace

TEST_F(SettingDataDefaults, FreshObjectHoldsTheDefaultOfEveryField)
{
    SettingData settings(false);
    for (const auto& row : defaultsTable(dataTransferFolderPath()))
        EXPECT_EQ(row.expected, row.actual(settings)) << row.field;
}

TEST_F(SettingDataDefaults, FreshObjectHasTheFiveBuiltInHookDllsEachDisallowedAndEmptyOtherLists)
{
    SettingData settings(false);
    EXPECT_EQ(kBuiltInDlls, strings(settings.uiGlobalHookDLLs));
    EXPECT_EQ(std::vector<unsigned int>(5, 1), numbers(settings.uiGlobalHookDisallow));
    EXPECT_EQ(0u, settings.stubGlobalHookDLLs.GetCount());
    EXPECT_EQ(0u, settings.guiTabDisplay.GetCount());
    EXPECT_EQ(0u, settings.sourceCodePaths.GetCount());
    EXPECT_EQ(0u, settings.sourceCode3rdPartyPaths.GetCount());
    for (HKEY key : settings.registryKeys)
        EXPECT_EQ(nullptr, key);
}

TEST_F(SettingDataDefaults, FreshObjectMonitorsTheTestConsoleWithItsNineChildren)
{
    SettingData settings(false);
    ASSERT_EQ(1u, settings.applicationsToMonitor.GetCount());
    const applicationToMonitorInfo* entry = settings.applicationsToMonitor.GetAt(0);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(2u, entry->getProgramType());
    EXPECT_EQ(L"vstest.console.exe", text(entry->getExe()));
    EXPECT_EQ(L"", text(entry->getDll()));
    const std::vector<std::wstring> children = {
        L"TE.ProcessHost.Managed.exe",         L"TE.ProcessHost.Managed.Clr20.exe",
        L"TE.ProcessHost.exe",                 L"vstest.executionengine.exe",
        L"vstest.executionengine.clr20.exe",   L"vstest.executionengine.x86.clr20.exe",
        L"vstest.executionengine.x86.exe",     L"dotnet.exe",
        L"testhost.exe",
    };
    ASSERT_EQ(children.size(), entry->getApplicationCount());
    for (unsigned int i = 0; i < children.size(); ++i) {
        const applicationToMonitor child = entry->getApplication(i);
        EXPECT_EQ(children[i], text(child.getExe())) << i;
        EXPECT_EQ(L"", text(child.getDll())) << i;
        EXPECT_EQ(2u, child.getProgramType()) << i;
    }
    const applicationToMonitor defaultApplication = entry->getDefaultApplication();
    EXPECT_EQ(L"testhost.exe", text(defaultApplication.getExe()));
    EXPECT_EQ(L"", text(defaultApplication.getDll()));
    EXPECT_FALSE(entry->isIncomplete());
}

TEST_F(SettingDataDefaults, FreshObjectCreatesTheDataTransferFolder)
{
    SettingData settings(false);
    EXPECT_TRUE(vxtest::folderExists(dataTransferFolderPath()));
    // Taking the default again makes the folder again.
    vxtest::removeFolderTree(dataTransferFolderPath());
    settings.resetToDefaults(false, false, false);
    EXPECT_TRUE(vxtest::folderExists(dataTransferFolderPath()));
}

TEST_F(SettingDataDefaults, SymbolSettingsAreResetOnlyWhenAsked)
{
    // Without a debug help library choice the reset with discovery leaves the symbol server DLL
    // path empty too; what shows the reset is a value changed before it.
    SettingData asked(true);
    EXPECT_EQ(L"", text(asked.symbolSettingsData.symbolServers[0].symbolServerDLL));
    SettingData notAsked(false);
    EXPECT_EQ(L"", text(notAsked.symbolSettingsData.symbolServers[0].symbolServerDLL));
    asked.symbolSettingsData.pdbSearchPath = L"c:\\pdb";
    asked.resetToDefaults(false, false, false);
    EXPECT_EQ(L"c:\\pdb", text(asked.symbolSettingsData.pdbSearchPath));
    asked.resetToDefaults(false, false, true);
    EXPECT_EQ(L"", text(asked.symbolSettingsData.pdbSearchPath));
    // Both hold the constructed defaults otherwise.
    EXPECT_EQ(3u, notAsked.symbolSettingsData.symbolServerLookupBehaviour);
    EXPECT_EQ(1u, notAsked.symbolLoadPreferenceData.symbolLoadPreference);
}
