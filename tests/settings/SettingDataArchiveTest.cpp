// The archive sections of the general and profiler layers: what a store writes, what comes
// back, what archives of every older version leave in the object, and bad versions.
//
// Old archives are built here byte by byte from the sections' element tables (version that
// brought each element, what an older file leaves), never by the code under test.
#include "settings/SettingDataPerformance.h"

#include "platform/support/uniqueHandle.h"
#include "settings/settingDataArchiveFixture.h"
#include "settings/settingDataArchiveSections.h"

#include <string>
#include <vector>

using vxtest::archiveBytes;
using vxtest::fieldTexts;
using vxtest::generalSection;
using vxtest::profilerSection;

namespace {

class SettingDataArchive : public vxtest::SettingDataArchiveTest {};

std::wstring text(const stubString& value)
{
    return value.c_str();
}

std::vector<std::wstring> texts(const CPersistStubStringArray& list)
{
    std::vector<std::wstring> out;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i) ? list.GetAt(i)->c_str() : L"<null>");
    return out;
}

std::vector<unsigned int> values(const CStubVector<unsigned int>& list)
{
    std::vector<unsigned int> out;
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i));
    return out;
}

DWORD dwordAt(const std::string& bytes, size_t at)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

const wchar_t kSandboxWebRoot[] = L"c:\\inetpub\\sandboxRoot";

// Values that no archive of any version holds, so that "unchanged" and "default" can be told
// from the file's values.
void setMarkers(SettingData& s)
{
    s.ipcType = 77;
    s.useHostName = true;
    s.hostName = L"markerHost";
    s.ipAddress = 0x01010101;
    s.portNumber = 1111;
    s.guiTabDisplay.RemoveAll();
    s.guiTabDisplay.Add(5);
    s.guiTabDisplay.Add(5);
    s.dontDisplayTabWarning = true;
    s.dontDisplayTutorialTabWarning = true;
    for (stubString* field : {&s.iisDiskDirectory, &s.diskDirectory, &s.iisWebRoot, &s.iisIsapiDLL, &s.iisProcess,
                              &s.iisUrl, &s.iisWebBrowser, &s.wdsServer, &s.wdsWebBrowser, &s.wdsPath,
                              &s.wdsVirtualPath, &s.wdsURL})
        *field = L"marker";
    for (bool* flag : {&s.iisDontShowDebugInfoMissingAgain, &s.iisDontShowNotLinkedToServiceAPIAgain,
                       &s.nativeServicesDontShowNotLinkedToServiceAPIAgain,
                       &s.visualStudioSettingsVsLinkerUsedDontShowAgain,
                       &s.stopIISWebDevelopmentServerWhenBrowserClosed, &s.collectDotNetRuntimeData})
        *flag = true;
    s.wdsPort = 1;
    s.defaultCoInit = 9;
    s.dontReportCoInitErrors = 5;
    s.dataCollectionType = 1;
    s.dotNetType = 9;
    s.symbolLoadPreferenceData.symbolLoadPreference = 13;
    s.symbolLoadPreferenceData.customFlags[1].loadSymbolsForApplicationMAP = false;
}

// What a general section of `version` (generalSection) leaves in an object that held the
// markers.
void expectLoadedAs(DWORD version, const SettingData& s)
{
    SCOPED_TRACE("version " + std::to_string(version));
    const bool v7 = version >= 7;
    EXPECT_EQ(v7 ? 5u : 77u, s.ipcType);
    EXPECT_EQ(!v7, s.useHostName);
    EXPECT_EQ(v7 ? L"fileHost" : L"markerHost", text(s.hostName));
    EXPECT_EQ(v7 ? 0x0A0B0C0Du : 0x01010101u, s.ipAddress);
    EXPECT_EQ(v7 ? 4242 : 1111, s.portNumber);
    // Elements of every version: the second copies win.
    EXPECT_EQ(500000u, s.uiReceiveWorkerQueueThreshold);
    EXPECT_EQ(60000u, s.dataFileSize);
    EXPECT_EQ(21u, s.sendThresholdTimeout);
    EXPECT_EQ(22u, s.sendThreshold);
    EXPECT_EQ(23u, s.sendCountTimeout);
    EXPECT_EQ(14u, s.sendProcessQueueThreshold);
    EXPECT_TRUE(s.allowDelayedDataTransfer);
    EXPECT_FALSE(s.autoAllowDelayedDataTransfer);
    EXPECT_EQ(222u, s.uiReceiveThresholdForAutoDataTransferDelay);
    EXPECT_EQ(6u, s.contextLinesBefore);
    EXPECT_EQ(2u, s.editingStyle);
    EXPECT_FALSE(s.allowDiagnostics);
    EXPECT_EQ(0x000A0B0Cu, s.unselectedColour);
    EXPECT_FALSE(s.feedbackWhilstInjecting);
    EXPECT_EQ(L"c:\\filePdb", text(s.symbolSettingsData.pdbSearchPath));
    EXPECT_EQ(3128u, s.symbolSettingsData.symbolServerProxyPort);
    EXPECT_EQ(L"https://fileSymbols3", text(s.symbolSettingsData.symbolServers[3].symbolServer));
    EXPECT_FALSE(s.symbolSettingsData.symbolLoadPreferences.loadSymbolsForApplicationPDB);
    // No built-in hook DLLs are added; the flags beyond the names are dropped.
    EXPECT_EQ((std::vector<std::wstring>{L"fileUi1.dll", L"fileUi2.dll"}), texts(s.uiGlobalHookDLLs));
    EXPECT_EQ((std::vector<unsigned int>{1, 0}), values(s.uiGlobalHookDisallow));
    EXPECT_EQ((std::vector<std::wstring>{L"fileStub.dll"}), texts(s.stubGlobalHookDLLs));
    EXPECT_EQ(0x5555666677778888ull, s.stubProcessMainThreadHandle);
    EXPECT_EQ(99u, s.stubProcessMainThreadId);
    EXPECT_FALSE(s.enableDelayLoadedHooks);
    EXPECT_EQ(L"fileFind", text(s.findFuncName));
    // Version 3 on.
    EXPECT_EQ(version >= 3 ? (std::vector<unsigned int>{0, 1, 0}) : (std::vector<unsigned int>{5, 5}),
              values(s.guiTabDisplay));
    EXPECT_EQ(version < 3, s.dontDisplayTabWarning);
    EXPECT_EQ(version < 3, s.dontDisplayTutorialTabWarning);
    // Version 4 on: the file's application replaces the object's; older files leave the
    // object's (the built-in test console entry).
    ASSERT_EQ(1u, s.applicationsToMonitor.GetCount());
    const applicationToMonitorInfo* app = s.applicationsToMonitor.GetAt(0);
    ASSERT_NE(nullptr, app);
    if (version >= 4) {
        EXPECT_EQ(L"c:\\fileApp.exe", text(app->getExe()));
        EXPECT_EQ(L"c:\\fileApp.dll", text(app->getDll()));
        EXPECT_EQ(4u, app->getProgramType());
        EXPECT_EQ(L"fileChild.exe", text(app->getDefaultApplication().getExe()));
        ASSERT_EQ(1u, app->getApplicationCount());
        EXPECT_EQ(L"fileChild.dll", text(app->getApplication(0).getDll()));
        EXPECT_EQ(1u, app->getApplication(0).getProgramType());
    } else {
        EXPECT_EQ(L"vstest.console.exe", text(app->getExe()));
    }
    // What older files lack gets the table's value.
    EXPECT_EQ(version >= 6 ? L"c:\\fileIisDisk" : L"", text(s.iisDiskDirectory));
    EXPECT_EQ(version >= 8 ? L"c:\\fileDisk" : L"", text(s.diskDirectory));
    EXPECT_EQ(version >= 9 ? L"c:\\fileWebRoot" : kSandboxWebRoot, text(s.iisWebRoot));
    EXPECT_EQ(version >= 9 ? L"fileIsapi.dll" : L"", text(s.iisIsapiDLL));
    EXPECT_EQ(version >= 9 ? L"fileW3wp.exe" : L"$_TWL_ANY_IIS_$", text(s.iisProcess));
    EXPECT_EQ(version >= 9, s.iisDontShowDebugInfoMissingAgain);
    EXPECT_EQ(version >= 19, s.iisDontShowNotLinkedToServiceAPIAgain);
    EXPECT_EQ(version >= 19, s.nativeServicesDontShowNotLinkedToServiceAPIAgain);
    EXPECT_EQ(version >= 19, s.visualStudioSettingsVsLinkerUsedDontShowAgain);
    EXPECT_EQ(version >= 19, s.stopIISWebDevelopmentServerWhenBrowserClosed);
    EXPECT_EQ(version >= 16 ? L"http://file/url" : L"", text(s.iisUrl));
    EXPECT_EQ(version >= 16 ? L"c:\\fileBrowser.exe" : L"", text(s.iisWebBrowser));
    const bool v17 = version >= 17;
    EXPECT_EQ(v17 ? L"c:\\fileWds.exe" : L"", text(s.wdsServer));
    EXPECT_EQ(v17 ? L"c:\\fileWdsBrowser.exe" : L"", text(s.wdsWebBrowser));
    EXPECT_EQ(v17 ? L"c:\\fileSite" : L"", text(s.wdsPath));
    EXPECT_EQ(v17 ? L"/fileSite" : L"/", text(s.wdsVirtualPath));
    EXPECT_EQ(v17 ? L"http://file:1/" : L"", text(s.wdsURL));
    EXPECT_EQ(v17 ? 1234 : 49158, s.wdsPort);
    EXPECT_EQ(v17 ? 0u : 2u, s.defaultCoInit);
    EXPECT_EQ(version >= 20 ? 1 : 0, s.dontReportCoInitErrors);
    EXPECT_EQ(version >= 21 ? 0u : 2u, s.dataCollectionType);
    EXPECT_EQ(version >= 23 ? 4u : 0u, s.dotNetType);
    EXPECT_EQ(version >= 24, s.collectDotNetRuntimeData);
    // Version 25 on: the symbol load preferences; older files reset them.
    const symbolLoadPreferenceInfo& p = s.symbolLoadPreferenceData;
    EXPECT_EQ(version >= 25 ? 11u : 1u, p.symbolLoadPreference);
    EXPECT_EQ(version < 25, p.customFlags[0].loadSymbolsForApplicationPDB);
    EXPECT_TRUE(p.customFlags[1].loadSymbolsForApplicationMAP); // the marker is gone either way
    EXPECT_EQ(version < 25, p.customFlags[3].loadSymbolsForApplicationMAP);
}

void setProfilerMarkers(SettingDataPerformance& s)
{
    s.displayExportConfirmationDialog = 7;
    s.performanceTypeLine = 7; // not a valid method: a load that validates replaces it
    s.askedForTimingPreferences = 0x12345601;
    s.collectDotNetFunctionTimes = true;
    s.collectDotNetLineTimes = true;
    s.collectorNames.addString(L"marker");
}

void expectProfilerLoadedAs(DWORD version, const SettingDataPerformance& s)
{
    SCOPED_TRACE("profiler version " + std::to_string(version));
    SettingDataPerformance defaults(false);
    defaults.setDefaultPerformanceType();
    EXPECT_EQ(0x101u, s.unvisitedColour);
    EXPECT_EQ(0x107u, s.resultsVisitedAllColour);
    EXPECT_EQ(version >= 2 ? 0 : 7, s.displayExportConfirmationDialog);
    EXPECT_TRUE(s.collectorsNormallyOn);
    EXPECT_EQ((std::vector<std::wstring>{L"fileCollector"}), texts(s.collectorNames));
    EXPECT_EQ((std::vector<unsigned int>{1}), values(s.collectorOnOff));
    EXPECT_EQ((std::vector<unsigned int>{0}), values(s.collectorEnable));
    EXPECT_EQ(L"c:\\fileCache", text(s.noMemoryMappedFileCacheDirectory));
    EXPECT_EQ(defaults.performanceType, s.performanceType);
    EXPECT_EQ(version >= 3 ? 6u : 7u, s.performanceTypeLine);
    EXPECT_EQ(version >= 3 ? 0x1234565Au : 0x12345601u, s.askedForTimingPreferences);
    EXPECT_EQ(250u, s.samplingInterval);
    EXPECT_EQ(L"fileThread", text(s.sampleThreadName));
    EXPECT_FALSE(s.collectFunctionTimes);
    EXPECT_TRUE(s.collectLineTimes);
    EXPECT_FALSE(s.collectDotNetFunctionTimes);
    EXPECT_EQ(version >= 4, s.collectDotNetLineTimes);
}

// The product's IIS web root in the sandbox's machine key.
void setSandboxWebRoot()
{
    HKEY opened = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\InetStp", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &opened, nullptr));
    uniqueKey key(opened);
    const DWORD bytes = static_cast<DWORD>((wcslen(kSandboxWebRoot) + 1) * sizeof(wchar_t));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), L"PathWWWRoot", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(kSandboxWebRoot), bytes));
}

const DWORD kSentinel = 0x5E5E5E5E;

// ---- tests ----------------------------------------------------------------------------------

TEST_F(SettingDataArchive, SectionsOfAFreshObjectStartWithTheirVersions)
{
    SettingDataPerformance fresh(false);
    const std::string general =
        vxtest::storeArchive(scratch, [&](CArchive& ar) { fresh.SettingData::storeToArchive(ar); });
    const std::string whole = stored(fresh);
    ASSERT_GT(whole.size(), general.size() + 4);
    EXPECT_EQ(32u, dwordAt(whole, 0));
    EXPECT_EQ(general, whole.substr(0, general.size()));
    EXPECT_EQ(4u, dwordAt(whole, general.size()));
}

TEST_F(SettingDataArchive, StoreThenLoadGivesBackEveryArchivedValueOfBothSections)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    const std::string bytes = stored(saved);

    SettingDataPerformance loaded(false);
    ASSERT_EQ(-1, load(loaded, bytes));
    vxtest::expectArchivedValuesEqual(saved, loaded);
    // The values were others than a fresh object's.
    SettingDataPerformance fresh(false);
    EXPECT_FALSE(vxtest::differences(vxtest::archivedFields(saved), vxtest::archivedFields(fresh)).empty());
    EXPECT_FALSE(vxtest::differences(vxtest::profilerFields(saved), vxtest::profilerFields(fresh)).empty());
    // Storing set the lookup behaviour to 3 in the object itself.
    EXPECT_EQ(3u, saved.symbolSettingsData.symbolServerLookupBehaviour);
}

TEST_F(SettingDataArchive, FieldsOutsideTheSectionsKeepWhatTheLoadingObjectHeld)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    saved.nexorID = 41;
    saved.uxTheme = 3;
    saved.debugTrace = 1;
    saved.memoryMappedFileNumberFunctions = 17;
    const std::string bytes = stored(saved);

    SettingDataPerformance loaded(false);
    loaded.nexorID = 5;
    loaded.uxTheme = 2;
    loaded.sourceCodePaths.addString(L"c:\\kept");
    loaded.memoryMappedFileNumberFunctions = 9;
    ASSERT_EQ(-1, load(loaded, bytes));
    EXPECT_EQ(5u, loaded.nexorID);
    EXPECT_EQ(2u, loaded.uxTheme);
    EXPECT_EQ(0, loaded.debugTrace);
    EXPECT_EQ((std::vector<std::wstring>{L"c:\\kept"}), texts(loaded.sourceCodePaths));
    EXPECT_EQ(9u, loaded.memoryMappedFileNumberFunctions);
}

TEST_F(SettingDataArchive, StoreValidatesTheTransferValuesBeforeWritingThemAndTrimsTheDisallowFlags)
{
    SettingData settings(false);
    settings.sendThreshold = 2000000;  // above its range: written as the replacement 10000
    settings.countThreshold = 5;       // below its range: 1000
    settings.uiGlobalHookDisallow.Add(1); // one flag more than there are names
    const std::string bytes = vxtest::storeArchive(scratch, [&](CArchive& ar) { settings.storeToArchive(ar); });
    EXPECT_EQ(10000u, settings.sendThreshold);
    EXPECT_EQ(1000u, settings.countThreshold);
    EXPECT_EQ(settings.uiGlobalHookDLLs.GetCount(), settings.uiGlobalHookDisallow.GetCount());

    SettingData loaded(false);
    ASSERT_EQ(-1, loadCause(scratch, bytes, [&](CArchive& ar) { loaded.loadFromArchive(ar); }));
    EXPECT_EQ(10000u, loaded.sendThreshold);
    EXPECT_EQ(1000u, loaded.countThreshold);
}

// Every version of the general section, the oldest to the newest, with what each element's
// version and older-file value say; a sentinel after the section shows it was read to its end.
TEST_F(SettingDataArchive, GeneralSectionOfEveryVersionLoadsWithTheValuesItsVersionGives)
{
    setSandboxWebRoot();
    for (DWORD version = 1; version <= 32; ++version) {
        SettingData settings(false);
        setMarkers(settings);
        DWORD after = 0;
        const std::string bytes = generalSection(version) + archiveBytes().dword(kSentinel).bytes();
        ASSERT_EQ(-1, loadCause(scratch, bytes, [&](CArchive& ar) {
                      settings.loadFromArchive(ar);
                      ar >> after;
                  }))
            << version;
        EXPECT_EQ(kSentinel, after) << version;
        expectLoadedAs(version, settings);
    }
}

// The versions named in the section's history, each by itself.
TEST_F(SettingDataArchive, GeneralSectionsOfTheNamedOldVersionsLoad)
{
    setSandboxWebRoot();
    for (DWORD version : {1u, 3u, 6u, 9u, 17u, 25u, 32u}) {
        SettingDataPerformance settings(false);
        setMarkers(settings);
        setProfilerMarkers(settings);
        ASSERT_EQ(-1, load(settings, generalSection(version) + profilerSection(4))) << version;
        expectLoadedAs(version, settings);
        expectProfilerLoadedAs(4, settings);
    }
}

TEST_F(SettingDataArchive, ProfilerSectionOfEveryVersionLoadsWithTheValuesItsVersionGives)
{
    for (DWORD version = 1; version <= 4; ++version) {
        SettingDataPerformance settings(false);
        setProfilerMarkers(settings);
        DWORD after = 0;
        const std::string bytes = generalSection(32) + profilerSection(version) + archiveBytes().dword(kSentinel).bytes();
        ASSERT_EQ(-1, loadCause(scratch, bytes, [&](CArchive& ar) {
                      settings.loadFromArchive(ar);
                      ar >> after;
                  }))
            << version;
        EXPECT_EQ(kSentinel, after) << version;
        expectProfilerLoadedAs(version, settings);
    }
}

// A store writes the newest sections byte for byte as the sections' tables give them.
TEST_F(SettingDataArchive, StoreWritesTheNewestSectionsByteForByte)
{
    setSandboxWebRoot();
    SettingDataPerformance settings(false);
    ASSERT_EQ(-1, load(settings, generalSection(32) + profilerSection(4)));
    const std::string expected = generalSection(32, true) + profilerSection(4, true, settings.performanceType);
    EXPECT_EQ(expected, stored(settings));
}

// A version outside the accepted range raises badSchema before any field of the section
// changes.
TEST_F(SettingDataArchive, SectionVersionsOutsideTheirRangeRaiseBadSchemaWithTheObjectUnchanged)
{
    struct Case {
        const char* what;
        bool general;
        DWORD version;
    } const cases[] = {
        {"general 0", true, 0},
        {"general one past the newest", true, 33},
        {"general all ones", true, 0xFFFFFFFF},
        {"profiler 0", false, 0},
        {"profiler one past the newest", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingDataPerformance settings(false);
        vxtest::setEveryArchivedValue(settings);
        const fieldTexts general = vxtest::everyField(settings);
        const fieldTexts profiler = vxtest::profilerFields(settings);
        std::string bytes = c.general ? archiveBytes().dword(c.version).bytes() + generalSection(32).substr(4)
                                      : generalSection(32) + archiveBytes().dword(c.version).bytes() +
                                            profilerSection(4).substr(4);
        EXPECT_EQ(CArchiveException::badSchema, load(settings, bytes));
        if (c.general) {
            EXPECT_TRUE(vxtest::differences(general, vxtest::everyField(settings)).empty());
        }
        EXPECT_TRUE(vxtest::differences(profiler, vxtest::profilerFields(settings)).empty());
    }
}

TEST_F(SettingDataArchive, LoadingFromAStoringArchiveAndStoringIntoALoadingOneRaiseTheirCauses)
{
    SettingDataPerformance settings(false);
    EXPECT_EQ(CArchiveException::writeOnly, vxtest::archiveCause([&] {
                  CFile file;
                  ASSERT_TRUE(file.Open(scratch.path(), CFile::modeCreate | CFile::modeWrite));
                  CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
                  settings.loadFromArchive(ar);
              }));
    ASSERT_TRUE(scratch.setBytes(std::string(16, '\0')));
    EXPECT_EQ(CArchiveException::readOnly, vxtest::archiveCause([&] {
                  CFile file;
                  ASSERT_TRUE(file.Open(scratch.path(), CFile::modeRead));
                  CArchive ar(&file, CArchive::load);
                  settings.storeToArchive(ar);
              }));
}

// A null record in the applications is not written, and the count says so: otherwise the
// reader would take the profiler section's bytes for the missing record.
TEST_F(SettingDataArchive, NullApplicationRecordsAreNeitherWrittenNorCounted)
{
    SettingDataPerformance saved(false);
    vxtest::setEveryArchivedValue(saved);
    saved.applicationsToMonitor.InsertAt(1, nullptr);
    saved.applicationsToMonitor.Add(nullptr);
    const std::string bytes = stored(saved);

    SettingDataPerformance loaded(false);
    ASSERT_EQ(-1, load(loaded, bytes));
    ASSERT_EQ(2u, loaded.applicationsToMonitor.GetCount());
    EXPECT_EQ(L"host.exe", text(loaded.applicationsToMonitor.GetAt(1)->getExe()));
    EXPECT_TRUE(vxtest::differences(vxtest::profilerFields(saved), vxtest::profilerFields(loaded)).empty());
}

// Reading an archive deletes the object's applications and appends every record read, without
// the completeness test of the registry load, then upgrades stored test console entries.
TEST_F(SettingDataArchive, ApplicationsAreReplacedByEveryRecordReadAndTestConsoleEntriesUpgraded)
{
    SettingData saved(false);
    saved.clearApplicationsToMonitor();
    auto* incomplete = new applicationToMonitorInfo;
    incomplete->setProgramType(4); // type 4 without a DLL is incomplete
    incomplete->setExe(L"c:\\app.exe");
    saved.applicationsToMonitor.Add(incomplete);
    auto* console = new applicationToMonitorInfo; // a stored entry with the old children only
    console->setExe(L"vstest.console.exe");
    for (const wchar_t* child :
         {L"TE.ProcessHost.Managed.exe", L"TE.ProcessHost.Managed.Clr20.exe", L"TE.ProcessHost.exe", L"dotnet.exe"})
        console->addApplicationByName(2, child, nullptr);
    saved.applicationsToMonitor.Add(console);
    const std::string bytes = vxtest::storeArchive(scratch, [&](CArchive& ar) { saved.storeToArchive(ar); });

    SettingData loaded(false); // holds the built-in entry
    ASSERT_EQ(-1, loadCause(scratch, bytes, [&](CArchive& ar) { loaded.loadFromArchive(ar); }));
    ASSERT_EQ(2u, loaded.applicationsToMonitor.GetCount());
    EXPECT_EQ(L"c:\\app.exe", text(loaded.applicationsToMonitor.GetAt(0)->getExe()));
    EXPECT_GT(loaded.applicationsToMonitor.GetAt(1)->getApplicationCount(), 4u) << "not upgraded";
}

// The hook DLL lists hold only what the file gives: the object's entries are dropped before
// each list is read, and a name count below 1 (read as a signed number) reads no names; the
// disallow flags beyond the names read are then trimmed, and the section reads on to its end.
TEST_F(SettingDataArchive, HookDllListsAreEmptiedBeforeTheyAreReadAndANameCountBelowOneReadsNothing)
{
    const std::string section = generalSection(32);
    const std::string names = archiveBytes().stringList({L"fileUi1.dll", L"fileUi2.dll"}).bytes();
    const size_t at = section.find(names);
    ASSERT_NE(std::string::npos, at);
    for (DWORD count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE("name count " + std::to_string(count));
        std::string bytes = section;
        bytes.replace(at, names.size(), archiveBytes().dword(count).bytes());
        bytes += archiveBytes().dword(kSentinel).bytes();
        SettingData settings(false);
        settings.uiGlobalHookDLLs.addString(L"marker.dll");
        settings.uiGlobalHookDisallow.Add(7);
        settings.stubGlobalHookDLLs.addString(L"markerStub.dll");
        DWORD after = 0;
        ASSERT_EQ(-1, loadCause(scratch, bytes, [&](CArchive& ar) {
                      settings.loadFromArchive(ar);
                      ar >> after;
                  }));
        EXPECT_EQ(kSentinel, after);
        EXPECT_TRUE(texts(settings.uiGlobalHookDLLs).empty());
        EXPECT_TRUE(values(settings.uiGlobalHookDisallow).empty());
        EXPECT_EQ((std::vector<std::wstring>{L"fileStub.dll"}), texts(settings.stubGlobalHookDLLs));
        EXPECT_EQ(L"fileFind", text(settings.findFuncName));
    }
}

} // namespace
